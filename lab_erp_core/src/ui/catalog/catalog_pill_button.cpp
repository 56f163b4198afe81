/*
 * Lets a StatusPill act as a button: the child pill shows the label and colour, while this widget
 * takes the clicks and paints only a focus outline. The button's size hint and the pill's centred
 * place both follow from the pill's own size hint.
 */
#include "ui/catalog/catalog_pill_button.h"

#include "theme/erp_colors.h"
#include "theme/status_pill.h"

#include <QPainter>

CatalogPillButton::CatalogPillButton(QWidget *parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  m_pill = new StatusPill(QString(), erpColor(ErpColor::textMuted), this);
  // Clicks go to the button, not the label inside it.
  m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CatalogPillButton::setStatus(const QString &label, const QColor &color) {
  if (m_pill->text() == label && m_pill->pillColor() == color) return;
  m_pill->setStatus(label, color);
  setAccessibleName(label);
  updateGeometry();
  // Fits the pill at once, since no resize event comes if the button's own size stays the same.
  m_pill->resize(m_pill->sizeHint());
}

QSize CatalogPillButton::sizeHint() const { return m_pill->sizeHint() + QSize(4, 4); }

void CatalogPillButton::resizeEvent(QResizeEvent *event) {
  QAbstractButton::resizeEvent(event);
  const QSize pill = m_pill->sizeHint();
  m_pill->setGeometry((width() - pill.width()) / 2, (height() - pill.height()) / 2, pill.width(), pill.height());
}

void CatalogPillButton::paintEvent(QPaintEvent *) {
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(erpColor(ErpColor::primary), 1.5));
  p.setBrush(Qt::NoBrush);
  // An inset of half the 1.5 px pen keeps the whole stroke inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
}
