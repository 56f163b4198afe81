/*
 * Carries a colour from the caller to the style: it is kept as a dynamic property on the action
 * and copied into the entry's palette whenever the menu fills a style option.
 */
#include "theme/erp_menu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
const char *const kActionColor = "erpActionColor";
}

void ErpMenu::setActionColor(QAction *action, const QColor &color) { action->setProperty(kActionColor, color); }

QColor ErpMenu::actionColor(const QAction *action) { return action->property(kActionColor).value<QColor>(); }

void ErpMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const {
  QMenu::initStyleOption(option, action);
  const QColor color = actionColor(action);
  // Without the property the colour is invalid.
  if (!color.isValid() || !action->isEnabled()) return;
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    option->palette.setColor(role, color);
  }
}
