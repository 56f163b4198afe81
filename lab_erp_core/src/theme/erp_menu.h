#pragma once
// A pop-up menu whose entries may have a colour of their own (a red "Sign
// out"), set on the action; the style draws the rest as usual.
#include <QMenu>

class ErpMenu final : public QMenu {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpMenu)
public:
  using QMenu::QMenu;

  // The text and icon colour of `action`'s entry while it is not highlighted.
  static void setActionColor(QAction *action, const QColor &color);
  static QColor actionColor(const QAction *action);

protected:
  void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
