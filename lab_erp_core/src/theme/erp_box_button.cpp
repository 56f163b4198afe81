#include "theme/erp_box_button.h"

#include "theme/erp_box_paint.h"
#include "theme/erp_colors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {
// A box button reads as a button whose press clicks it, also when it is
// checkable (a sidebar page entry marks the current page as checked): the
// default reading of a checkable button offers only "toggle", which flips
// the mark and leaves the click, and so the page switch, undone.
class BoxButtonAccessible : public QAccessibleWidget {
public:
  explicit BoxButtonAccessible(ErpBoxButton *button) : QAccessibleWidget(button, QAccessible::Button) {}
  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) s = button()->text().remove(QLatin1Char('&'));
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = button()->isCheckable();
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
  }
  QStringList actionNames() const override {
    return button()->isEnabled() ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
  }
  void doAction(const QString &name) override {
    if (name == QAccessibleActionInterface::pressAction() && button()->isEnabled()) button()->click();
  }

private:
  ErpBoxButton *button() const { return static_cast<ErpBoxButton *>(widget()); }
};

QAccessibleInterface *boxButtonAccessible(const QString &className, QObject *object) {
  if (className == QLatin1String("ErpBoxButton") && object && object->isWidgetType())
    return new BoxButtonAccessible(static_cast<ErpBoxButton *>(object));
  return nullptr;
}
} // namespace

ErpBoxButton::ErpBoxButton(const ErpBoxLook &look, QWidget *parent) : QPushButton(parent), m_look(look) {
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(boxButtonAccessible);
    return true;
  }();
  Q_UNUSED(accessibleInstalled);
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
  QBrush fill(hovered ? m_look.hoverFill : m_look.fill);
  if (!m_look.gradient.isEmpty() && !hovered) {
    QLinearGradient g(box.topLeft(), box.topRight());
    for (int i = 0; i < m_look.gradient.size(); ++i) {
      g.setColorAt(m_look.gradient.size() == 1 ? 0 : double(i) / (m_look.gradient.size() - 1), m_look.gradient[i]);
    }
    fill = QBrush(g);
  }
  // A 1 px border centred on the box's edge: its outer edge is the widget's.
  if (border)
    paintBorderedBox(p, QRectF(rect()), radius + 0.5, fill, m_look.border, 1);
  else
    paintBorderedBox(p, box, radius, fill, Qt::transparent, 0);
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(erpColor(ErpColor::primary), 2));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1), qMax(0.0, radius - 1));
  }
}
