#include "ui/catalog/catalog_table_cells.h"

#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace CatalogTableCells {

QWidget *cell(int width, QWidget *content, Qt::Alignment align) {
  auto *box = new QWidget;
  if (width > 0)
    box->setFixedWidth(width);
  else
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A stretching cell gives its content the whole width (a wrapped name
  // would otherwise keep to its label's guess of a width); the content
  // aligns its own text.
  layout->addWidget(content, width > 0 ? 0 : 1, width > 0 ? align | Qt::AlignVCenter : Qt::AlignVCenter);
  return box;
}

ErpTextLabel *heading(const QString &text, Qt::Alignment align) {
  auto *label = new ErpTextLabel(text, ErpText::columnHeading);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

} // namespace CatalogTableCells

CatalogTableRow::CatalogTableRow(QWidget *parent, bool headingRow) : QWidget(parent), m_heading(headingRow) {}

void CatalogTableRow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), erpColor(m_heading ? ErpColor::fillSubtle : ErpColor::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), erpColor(ErpColor::border));
}
