/*
 * Shows one notice at a time as a rounded bar over the bottom of a window. The static show looks
 * up the host and passes the notice to showNotice, which fills the child widgets, starts the
 * timer, stores the notice and places the bar. The stored notice also marks the bar as active: the
 * filter on the window reacts only while it is set, and the timer, the close button and the action
 * all clear it through dismiss.
 */
#include "theme/erp_notice_host.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QEvent>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int kBottomGap = 24;
constexpr int kMaxWidth = 720;
constexpr int kSideGap = 16;
constexpr QRgb kActionBlue = 0xFF93C5FD; // light blue that reads on the dark fill
} // namespace

ErpNoticeHost::ErpNoticeHost(QWidget *window) : QWidget(window), m_window(window) {
  setObjectName(QStringLiteral("erpNoticeHost"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(10);
  m_icon = new ErpIconView(QIcon(), 18, Qt::white, this);
  row->addWidget(m_icon, 0, Qt::AlignVCenter);
  // Plain text that wraps: a notice may carry a long file path.
  m_text = new QLabel(this);
  m_text->setObjectName(QStringLiteral("erpNoticeText"));
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setFont(ErpTheme::font(13, 600));
  QPalette textPalette = m_text->palette();
  textPalette.setColor(QPalette::WindowText, erpColor(ErpColor::white));
  m_text->setPalette(textPalette);
  m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(m_text, 1);
  m_action = new QPushButton(this);
  m_action->setObjectName(QStringLiteral("erpNoticeAction"));
  m_action->setFlat(true);
  m_action->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(m_action, ErpButtonKind::text);
  QPalette actionPalette = m_action->palette();
  actionPalette.setColor(QPalette::ButtonText, erpColor(kActionBlue));
  m_action->setPalette(actionPalette);
  m_action->setFont(ErpTheme::font(13, 800));
  row->addWidget(m_action, 0, Qt::AlignVCenter);
  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("erpNoticeClose"));
  m_close->setIcon(ErpIcons::glyph(ErpGlyph::close, Qt::white));
  m_close->setToolTip(QStringLiteral("Dismiss"));
  m_close->setAccessibleName(QStringLiteral("Dismiss"));
  m_close->setAutoRaise(true);
  m_close->setCursor(Qt::PointingHandCursor);
  row->addWidget(m_close, 0, Qt::AlignVCenter);
  m_timer = new QTimer(this);
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, &ErpNoticeHost::dismiss);
  connect(m_action, &QPushButton::clicked, this, &ErpNoticeHost::runAction);
  connect(m_close, &QToolButton::clicked, this, &ErpNoticeHost::dismiss);
  // No layout of the window holds the bar, so it has to watch the window's size itself.
  if (m_window) m_window->installEventFilter(this);
  hide();
}

ErpNoticeHost *ErpNoticeHost::find(QWidget *from) {
  if (!from) return nullptr;
  QWidget *window = from->window();
  // A host created without a parent is its own window, and findChild searches only below the
  // window.
  if (auto *host = qobject_cast<ErpNoticeHost *>(window)) return host;
  return window->findChild<ErpNoticeHost *>(QStringLiteral("erpNoticeHost"));
}

bool ErpNoticeHost::show(QWidget *from, ErpNotice notice) {
  ErpNoticeHost *host = find(from);
  if (!host) return false;
  host->showNotice(std::move(notice));
  return true;
}

void ErpNoticeHost::showNotice(ErpNotice notice) {
  // Otherwise the previous notice's countdown would close a new one that has no duration.
  m_timer->stop();
  m_text->setText(notice.text);
  m_icon->setIcon(notice.icon);
  m_icon->setVisible(!notice.icon.isNull());
  // An empty action text counts as none: the button stays hidden even if a callback is set.
  const bool hasAction = notice.actionText.has_value() && !notice.actionText->isEmpty();
  m_action->setText(hasAction ? *notice.actionText : QString());
  m_action->setVisible(hasAction);
  // An invalid QVariant removes the property, so the last notice's colour does not carry over.
  m_action->setProperty("erpText", notice.actionColor ? QVariant(*notice.actionColor) : QVariant());
  m_action->update();
  if (notice.duration) m_timer->start(*notice.duration);
  // Moved only after the fields above have been read; from here on `notice` must not be used.
  m_notice = std::move(notice);
  // Needs the new text in place, as the height depends on how it wraps.
  place();
  // Qualified because the static show of this class hides the inherited one.
  QWidget::show();
  raise();
  update();
}

void ErpNoticeHost::dismiss() {
  m_timer->stop();
  m_notice.reset();
  hide();
}

QString ErpNoticeHost::noticeText() const { return m_notice ? m_notice->text : QString(); }

void ErpNoticeHost::runAction() {
  if (!m_notice) return;
  // Copied first, since dismiss destroys the stored callback. Dismissing before the call lets the
  // action show a new notice without having it closed again.
  std::function<void()> action = m_notice->action;
  dismiss();
  if (action) action();
}

bool ErpNoticeHost::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::Resize && m_notice) place();
  // A child added to the window later is stacked above the bar and would cover it.
  if (watched == m_window && event->type() == QEvent::ChildAdded && m_notice) raise();
  return QWidget::eventFilter(watched, event);
}

void ErpNoticeHost::place() {
  if (!m_window) return;
  const int available = m_window->width() - 2 * kSideGap;
  // A window 1000 px wide gives 720 at x = 140, and one of 400 gives 368 at x = 16. Below 232 the
  // minimum of 200 wins over the side gaps.
  const int w = qMax(200, qMin(kMaxWidth, available));
  // The wrapped text makes the height depend on the width, so the layout is asked for this exact
  // width.
  const int h = qMax(48, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height());
  setGeometry((m_window->width() - w) / 2, m_window->height() - h - kBottomGap, w, h);
}

void ErpNoticeHost::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The fill comes from the stored notice; the area outside the rounded corners stays transparent.
  p.setBrush(m_notice ? m_notice->color : erpColor(ErpColor::text));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
}
