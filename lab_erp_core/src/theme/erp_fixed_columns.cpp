/*
 * Builds table rows out of plain widgets instead of a grid. The heading goes through the same
 * row() and cell() as data rows do, so equal column definitions put titles and values at the same
 * x positions. row() hands its layout back through `line`, and the caller fills it. The widgets
 * returned have no parent yet, so the caller must place them.
 */
#include "theme/erp_fixed_columns.h"

#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// A row with a hairline under it.
class HairlineRow : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), erpColor(ErpColor::fill));
  }
};
} // namespace

namespace ErpFixedColumns {

QWidget *headingRow(const QList<ErpFixedColumn> &columns, const QString &objectName) {
  QHBoxLayout *line = nullptr;
  QWidget *heading = row(objectName, 40, &line);
  // A plain QWidget paints its palette's Window colour only with this flag on.
  heading->setAutoFillBackground(true);
  QPalette palette = heading->palette();
  palette.setColor(QPalette::Window, erpColor(ErpColor::fillSubtle));
  heading->setPalette(palette);
  for (const ErpFixedColumn &c : columns) {
    auto *label = new ErpTextLabel(c.title.toUpper(), ErpText::columnHeading.withWeight(800));
    label->setAlignment(c.align | Qt::AlignVCenter);
    line->addWidget(cell(c, label));
  }
  line->addStretch(1);
  heading->setFixedHeight(40);
  return heading;
}

QWidget *row(const QString &objectName, int minHeight, QHBoxLayout **line) {
  auto *box = new HairlineRow;
  box->setObjectName(objectName);
  box->setMinimumHeight(minHeight);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(kSidePad, 6, kSidePad, 6);
  layout->setSpacing(kGap);
  *line = layout;
  return box;
}

QWidget *cell(const ErpFixedColumn &column, QWidget *content) {
  auto *box = new QWidget;
  box->setFixedWidth(column.width);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, column.align | Qt::AlignVCenter);
  return box;
}

int tableWidth(const QList<ErpFixedColumn> &columns) {
  // Gaps lie only between columns, hence one fewer than the columns: two columns of 120 give 2 *
  // 16 + 16 * 1 + 240 = 288.
  int width = 2 * kSidePad + kGap * (int(columns.size()) - 1);
  for (const ErpFixedColumn &c : columns) width += c.width;
  return width;
}

} // namespace ErpFixedColumns
