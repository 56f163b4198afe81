#include "theme/erp_box_button.h"

#include "theme/erp_colors.h"

#include <QEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>

ErpBoxButton::ErpBoxButton(const ErpBoxLook &look, QWidget *parent) : QPushButton(parent), m_look(look) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void ErpBoxButton::setLook(const ErpBoxLook &look) {
  if (look == m_look) return;
  m_look = look;
  update();
}

QSize ErpBoxButton::sizeHint() const { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }

QSize ErpBoxButton::minimumSizeHint() const {
  return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
}

bool ErpBoxButton::event(QEvent *event) {
  // Content added by the owner never takes the button's clicks.
  if (event->type() == QEvent::ChildPolished || event->type() == QEvent::LayoutRequest) {
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return QPushButton::event(event);
}

void ErpBoxButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool border = m_look.border.alpha() > 0;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = m_look.pill ? box.height() / 2 : m_look.radius;
  const bool hovered = underMouse() && isEnabled() && m_look.hoverFill.isValid();
  if (!m_look.gradient.isEmpty() && !hovered) {
    QLinearGradient g(box.topLeft(), box.topRight());
    for (int i = 0; i < m_look.gradient.size(); ++i) {
      g.setColorAt(m_look.gradient.size() == 1 ? 0 : double(i) / (m_look.gradient.size() - 1), m_look.gradient[i]);
    }
    p.setBrush(g);
  } else {
    p.setBrush(hovered ? m_look.hoverFill : m_look.fill);
  }
  p.setPen(border ? QPen(m_look.border, 1) : Qt::NoPen);
  p.drawRoundedRect(box, radius, radius);
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(erpColor(ErpColor::primary), 2));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1), qMax(0.0, radius - 1));
  }
}
