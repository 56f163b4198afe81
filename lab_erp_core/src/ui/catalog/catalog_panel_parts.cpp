/*
 * Makes the small widgets the catalogue panels are assembled from, styled with the theme's colours
 * and fonts. Each function returns a new widget without a parent, so the caller must place it in a
 * parent's layout or delete it, and connects the signals it needs.
 */
#include "ui/catalog/catalog_panel_parts.h"

#include "theme/erp_hairline.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace CatalogPanelParts {

QLineEdit *searchBox(const QString &hint, const QString &objectName) {
  auto *edit = new QLineEdit;
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  // The placeholder disappears once something is typed, so the hint also names the box for screen
  // readers.
  edit->setAccessibleName(hint);
  edit->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  edit->setClearButtonEnabled(true);
  return edit;
}

QWidget *divider() { return new ErpHairline(erpColor(ErpColor::border)); }

QPushButton *addButton(const QString &text, const QColor &fill, const QString &objectName) {
  auto *button = new QPushButton(ErpIcons::glyph(ErpGlyph::add, erpColor(ErpColor::white)), text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  button->setFont(ErpTheme::font(12.5, 700));
  button->setIconSize(QSize(16, 16));
  button->setFixedHeight(34);
  ErpTheme::setButtonKind(button, ErpButtonKind::filled);
  ErpTheme::setButtonColors(button, fill, erpColor(ErpColor::white));
  return button;
}

QWidget *emptyText(const QString &text, const QString &objectName) {
  auto *box = new QWidget;
  box->setObjectName(objectName);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(24, 40, 24, 40);
  auto *label = new ErpTextLabel(text, ErpText::emptyState);
  // The suffix keeps box and label apart for lookups by name: "x" names the box, "xText" its
  // label.
  label->setObjectName(objectName + QStringLiteral("Text"));
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label, 0, Qt::AlignCenter);
  return box;
}

} // namespace CatalogPanelParts
