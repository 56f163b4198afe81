/*
 * Lays out a label and a value on one line and rewrites them in place, so a statement can be
 * updated without new widgets. The getters read back from the labels themselves, which hold the
 * only copy of the text and colour.
 */
#include "ui/expenses/pnl_row_view.h"

#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>

PnlRowView::PnlRowView(QWidget *parent) : QWidget(parent) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(4, 12, 4, 12);
  row->setSpacing(16);
  m_label = new ErpTextLabel(QString(), 13.5, 600, erpColor(ErpColor::text), this);
  m_label->setObjectName(QStringLiteral("pnlLabel"));
  m_value = new ErpTextLabel(QString(), 14, 700, erpColor(ErpColor::text), this);
  m_value->setObjectName(QStringLiteral("pnlValue"));
  m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(m_label, 1);
  row->addWidget(m_value, 0);
}

void PnlRowView::set(const QString &label, const QString &value, const QColor &valueColor, bool emphasised) {
  // Fonts change only when the flag flips: the label goes from 13.5 at weight 600 to 15.5 at 800.
  if (emphasised != m_emphasised) {
    m_emphasised = emphasised;
    m_label->setFont(ErpTheme::font(emphasised ? 15.5 : 13.5, emphasised ? 800 : 600));
    m_value->setFont(ErpTheme::font(emphasised ? 18 : 14, 800));
  }
  m_label->setText(label);
  m_value->setText(value);
  m_value->setColor(valueColor);
}

QString PnlRowView::label() const { return m_label->text(); }
QString PnlRowView::value() const { return m_value->text(); }
QColor PnlRowView::valueColor() const { return m_value->color(); }
