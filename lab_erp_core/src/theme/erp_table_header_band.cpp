/*
 * Places one label per title in a row with stretch factors and paints a flat fill behind them.
 */
#include "theme/erp_table_header_band.h"

#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"

#include <QHBoxLayout>
#include <QPainter>

ErpTableHeaderBand::ErpTableHeaderBand(const QStringList &titles, const QList<int> &shares, bool lastRight,
                                       QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("erpTableHeaderBand"));
  auto *line = new QHBoxLayout(this);
  line->setContentsMargins(16, 11, 16, 11);
  line->setSpacing(12);
  for (qsizetype i = 0; i < titles.size(); ++i) {
    auto *title = new ErpTextLabel(titles[i], ErpText::columnHeading, this);
    // With the text width ignored, the shares alone set the column widths, so a long title cannot
    // push the others out of line.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (lastRight && i == titles.size() - 1) title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A title without a matching share gets a stretch of 1.
    line->addWidget(title, i < shares.size() ? shares[i] : 1);
  }
}

void ErpTableHeaderBand::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), erpColor(ErpColor::fillSubtle));
}
