#include "theme/erp_barrier_dialog.h"

#include "theme/erp_colors.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr double kCardRadius = 14;
constexpr int kEdge = 16;
} // namespace

ErpBarrierDialog::ErpBarrierDialog(QWidget *from) : QDialog(from->window()), m_host(from->window()) {
  // A child layer: Qt::SubWindow keeps Tab and Shift+Tab inside the dialog.
  setWindowFlags(Qt::SubWindow);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Dialog"));
  m_card = new ErpCardFrame(this);
  m_card->setObjectName(QStringLiteral("barrierCard"));
  m_card->setRadius(kCardRadius);
  m_card->setFill(erpColor(ErpColor::white));
  m_card->setShadow(ErpBoxShadow{withAlphaFraction(erpColor(ErpColor::black), 0.22), 12, 36});
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
  grid->addWidget(m_card, 0, 0, Qt::AlignCenter);
  coverHost();
  m_host->installEventFilter(this);
  // Owned by the window, so it can cover all of it, but ended with `from`:
  // deleting it resumes whoever awaits it. At once, not later: a deferred
  // delete waits for an event loop to return, and until then the waiter
  // would stay suspended.
  if (from != m_host) connect(from, &QObject::destroyed, this, [this] { delete this; });
  hide();
}

void ErpBarrierDialog::dismiss() { done(Dismissed); }

void ErpBarrierDialog::done(int result) {
  if (m_finished) return;
  m_finished = true;
  QDialog::done(result);
}

bool ErpBarrierDialog::isShownOver(const QWidget *window) {
  if (!window) return false;
  for (const ErpBarrierDialog *dialog : window->findChildren<ErpBarrierDialog *>(Qt::FindDirectChildrenOnly)) {
    if (dialog->isVisible()) return true;
  }
  return false;
}

void ErpBarrierDialog::coverHost() {
  if (m_host) setGeometry(m_host->rect());
}

bool ErpBarrierDialog::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_host && event->type() == QEvent::Resize) coverHost();
  // A widget added to the window later would come above the layer.
  if (watched == m_host && event->type() == QEvent::ChildAdded && isVisible()) raise();
  return QDialog::eventFilter(watched, event);
}

void ErpBarrierDialog::showEvent(QShowEvent *event) {
  coverHost();
  raise();
  QWidget *focus = QApplication::focusWidget();
  if (focus && !isAncestorOf(focus) && focus != this) m_focusBefore = focus;
  QDialog::showEvent(event);
  // Keys go to the dialog from the start: its first focusable control, or
  // the layer itself so Escape works.
  focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) {
    setFocus(Qt::OtherFocusReason);
    focusNextChild();
  }
}

void ErpBarrierDialog::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  if (m_focusBefore && m_focusBefore->isVisible()) m_focusBefore->setFocus(Qt::OtherFocusReason);
  m_focusBefore = nullptr;
}

void ErpBarrierDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    dismiss();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ErpBarrierDialog::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && !m_card->boxRect().translated(m_card->pos()).contains(event->position())) {
    dismiss();
    return;
  }
  QDialog::mousePressEvent(event);
}

void ErpBarrierDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), erpColor(ErpColor::barrier));
}
