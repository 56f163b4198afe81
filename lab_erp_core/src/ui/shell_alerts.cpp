// The shell's feedback: store alerts as modal dialogs one at a time (the
// newest waiting alert replaces an older one), the error banner, the
// notifications bell with its "Active Lab Alerts" dialog, and the help dialog.
#include "ui/shell_screen.h"

#include "config/build_settings.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace {

QColor argb(quint32 v) { return QColor::fromRgba(v); }

struct AlertLook {
  QColor color;
  QColor circle;
  ErpGlyph glyph;
};

AlertLook alertLook(const ErpAlertEvent &alert) {
  if (alert.isError) return {argb(0xFFDC2626), argb(0xFFFEE2E2), ErpGlyph::error};
  if (alert.isWarning) return {argb(0xFFD97706), argb(0xFFFEF3C7), ErpGlyph::warning};
  return {argb(0xFF059669), argb(0xFFD1FAE5), ErpGlyph::checkCircle};
}

QLabel *wrappedText(const QString &text, double px, int weight, const QColor &color) {
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(ErpTheme::font(px, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

QLabel *selectableText(const QString &text) {
  QLabel *label = wrappedText(text, 13, 500, argb(0xFF334155));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

// The alert dialog: a dimmed barrier over the whole window with the white
// card in its middle. Being modal, it receives every click on the window, so
// a click on the barrier (outside the card) closes it, as Escape does.
class AlertBarrierDialog : public QDialog {
public:
  explicit AlertBarrierDialog(QWidget *shell) : QDialog(shell), m_host(shell->window()) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("alertCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_card->setStyleSheet(QStringLiteral("#alertCard{background:white;border-radius:14px;}"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(m_card, 0, 0, Qt::AlignCenter);
    coverHost();
    m_host->installEventFilter(this);
  }
  QWidget *card() const { return m_card; }
  // Finishes once: the drain awaits `finished` through a queued call, and a
  // second emission before that call runs would reach a finished waiter.
  void done(int result) override {
    if (m_finished) return;
    m_finished = true;
    QDialog::done(result);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) coverHost();
    return QDialog::eventFilter(watched, event);
  }
  void mousePressEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint())) {
      reject();
      return;
    }
    QDialog::mousePressEvent(event);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
  }

private:
  void coverHost() {
    if (!m_host) return;
    setGeometry(QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size()));
  }

  QPointer<QWidget> m_host;
  QWidget *m_card;
  bool m_finished = false;
};

} // namespace

// ---- Alert dialogs --------------------------------------------------------------

void ErpShellScreen::onStoreAlertChanged() {
  const QList<ErpAlertEvent> held = m_store.takeHeldAlerts();
  m_heldAlerts += held;
  const std::optional<ErpAlertEvent> &alert = m_store.lastAlert();
  const bool fresh = alert && alert->id > m_lastAlertId;
  if (fresh) {
    m_lastAlertId = alert->id;
    m_pendingAlert = *alert;
  }
  if (!fresh && held.isEmpty()) return;
  if (m_alertDialogOpen) return; // the running drain takes it up
  QTimer::singleShot(0, this, [this] {
    if (m_alive && isVisible()) Async::startDetached(drainAlertQueue());
  });
}

QCoro::Task<> ErpShellScreen::drainAlertQueue() {
  QPointer<ErpShellScreen> self(this);
  while (self && m_alive && isVisible()) {
    if ((!m_pendingAlert && m_heldAlerts.isEmpty()) || m_alertDialogOpen) co_return;
    // Held warnings each once, before the newest alert.
    const ErpAlertEvent alert = m_heldAlerts.isEmpty() ? *m_pendingAlert : m_heldAlerts.takeFirst();
    if (alert.id == (m_pendingAlert ? m_pendingAlert->id : -1)) m_pendingAlert.reset();
    m_alertDialogOpen = true;
    QCoro::Task<> shown = showGlobalAlertDialog(alert);
    co_await std::move(shown);
    if (!self || !m_alive) co_return;
    m_alertDialogOpen = false;
  }
}

QCoro::Task<> ErpShellScreen::showGlobalAlertDialog(ErpAlertEvent alert) {
  const AlertLook look = alertLook(alert);
  auto *dialog = new AlertBarrierDialog(this);
  dialog->setObjectName(QStringLiteral("erp-global-alert-%1").arg(alert.id));
  dialog->setWindowTitle(alert.title);
  QWidget *card = dialog->card();
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);

  auto *circle = new QWidget;
  circle->setObjectName(QStringLiteral("alertCircle"));
  circle->setFixedSize(56, 56);
  circle->setAttribute(Qt::WA_StyledBackground, true);
  circle->setStyleSheet(QStringLiteral("#alertCircle{background:%1;border-radius:28px;}").arg(look.circle.name()));
  auto *circleRow = new QHBoxLayout(circle);
  circleRow->setContentsMargins(12, 12, 12, 12);
  auto *icon = new ErpIconView(ErpIcons::glyph(look.glyph), 32, look.color);
  icon->setObjectName(QStringLiteral("alertIcon"));
  circleRow->addWidget(icon);
  column->addWidget(circle, 0, Qt::AlignHCenter);
  column->addSpacing(14);

  QLabel *title = wrappedText(alert.title, 18, 800, argb(0xFF0F172A));
  title->setObjectName(QStringLiteral("alertTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setFixedWidth(380);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  QLabel *message = wrappedText(alert.message, 13.5, 400, argb(0xFF334155));
  message->setObjectName(QStringLiteral("alertMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setFixedWidth(380);
  column->addWidget(message, 0, Qt::AlignHCenter);
  column->addSpacing(18);

  auto *ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("alertOk"));
  ok->setDefault(true);
  ok->setMinimumHeight(40);
  ok->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                   "font-weight:700;font-size:14px;}")
                        .arg(look.color.name()));
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  column->addWidget(ok);

  dialog->open();
  ok->setFocus(Qt::OtherFocusReason);
  co_await qCoro(dialog, &QDialog::finished);
  dialog->deleteLater();
}

// ---- Error banner ---------------------------------------------------------------

void ErpShellScreen::refreshBanner() {
  const std::optional<QString> &message = m_store.errorMessage();
  m_banner->setVisible(message.has_value());
  m_bannerText->setText(message.value_or(QString()));
}

// ---- Notifications ----------------------------------------------------------------

int ErpShellScreen::notificationBadge() const {
  const DashboardData &d = m_store.dashboard();
  return (d.pendingReportsCount > 0 ? 1 : 0) + (d.lowStockCount > 0 ? 1 : 0);
}

void ErpShellScreen::showNotificationsMenu() {
  const qint64 pending = m_store.dashboard().pendingReportsCount;
  const qint64 lowStock = m_store.dashboard().lowStockCount;
  auto *dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("erp-notifications"));
  dialog->setWindowTitle(QStringLiteral("Active Lab Alerts"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  auto *column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 18, 20, 14);
  column->setSpacing(8);
  column->addWidget(new ErpTextLabel(QStringLiteral("Active Lab Alerts"), 16, 800, argb(0xFF0F172A)));

  auto addLink = [&](ErpGlyph glyph, const QColor &color, const QString &text, int page) {
    auto *link = new QPushButton(ErpIcons::glyph(glyph, color), text);
    link->setObjectName(QStringLiteral("notificationLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;"
                                       "padding:8px 4px;font-size:13px;font-weight:600;color:#0F172A;}"
                                       "QPushButton:hover{background:#F1F5F9;}"));
    QPointer<ErpShellScreen> self(this);
    connect(link, &QPushButton::clicked, dialog, [self, dialog, page] {
      dialog->close();
      if (self) self->navigateTo(page);
    });
    column->addWidget(link);
  };
  if (pending > 0) {
    addLink(ErpGlyph::report, argb(0xFF0066FF), QString::number(pending) + QStringLiteral(" Diagnostic report(s) pending results"), 3);
  }
  if (lowStock > 0) {
    addLink(ErpGlyph::warning, argb(0xFFD97706), QString::number(lowStock) + QStringLiteral(" Low reagent stock alert(s)"), 10);
  }
  if (pending <= 0 && lowStock <= 0) {
    auto *row = new QHBoxLayout;
    row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::checkCircle), 18, argb(0xFF059669)));
    auto *text = new ErpTextLabel(QStringLiteral("All lab operations are up to date"), 13, 500, argb(0xFF334155));
    text->setObjectName(QStringLiteral("notificationsClear"));
    row->addWidget(text, 1);
    column->addLayout(row);
  }
  auto *buttons = new QDialogButtonBox;
  QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  ErpTheme::setButtonKind(close, ErpButtonKind::text);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  dialog->setMinimumWidth(360);
  dialog->open();
}

// ---- Help -------------------------------------------------------------------------

void ErpShellScreen::showHelpDialog() {
  auto *dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("erp-help"));
  dialog->setWindowTitle(QStringLiteral("QOR Diagnostic Support & Shortcuts"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  auto *column = new QVBoxLayout(dialog);
  column->setContentsMargins(22, 20, 22, 14);
  column->setSpacing(0);

  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::headset), 22, argb(0xFF6D28D9)));
  titleRow->addWidget(new ErpTextLabel(QStringLiteral("QOR Diagnostic Support & Shortcuts"), 16, 800,
                                       argb(0xFF0F172A)), 1);
  column->addLayout(titleRow);
  column->addSpacing(14);

  auto *content = new QWidget;
  content->setFixedWidth(440);
  auto *body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(wrappedText(QStringLiteral("Need help with billing, NABL report formatting or thermal barcode "
                                             "printing? Our support desk is here for you."),
                              13, 400, argb(0xFF334155)));
  body->addSpacing(12);
  auto *phoneRow = new QHBoxLayout;
  phoneRow->setSpacing(6);
  phoneRow->addWidget(new ErpWhatsAppIcon(15, argb(0xFF16A34A)));
  QLabel *phone = selectableText(QStringLiteral("WhatsApp Desk: ") + BuildSettings::supportPhone());
  phone->setObjectName(QStringLiteral("helpPhone"));
  phoneRow->addWidget(phone, 1);
  body->addLayout(phoneRow);
  body->addSpacing(4);
  QLabel *email = selectableText(QStringLiteral("Support Email: ") + BuildSettings::supportEmail());
  email->setObjectName(QStringLiteral("helpEmail"));
  body->addWidget(email);
  body->addSpacing(4);
  QLabel *portal = selectableText(QStringLiteral("Portal: ") + BuildSettings::defaultBaseUrl());
  portal->setObjectName(QStringLiteral("helpPortal"));
  body->addWidget(portal);
  body->addSpacing(16);
  auto *divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
  body->addWidget(divider);
  body->addSpacing(12);
  auto *keysRow = new QHBoxLayout;
  keysRow->setSpacing(6);
  keysRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::keyboard), 16, argb(0xFF0066FF)));
  keysRow->addWidget(new ErpTextLabel(QStringLiteral("Page Navigation Shortcuts (Alt or Shift / F1 - F12)"), 13,
                                      700, argb(0xFF0F172A)), 1);
  body->addLayout(keysRow);
  body->addSpacing(8);

  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("helpShortcuts"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(QStringLiteral("#helpShortcuts{background:#F1F5F9;border-radius:8px;}"));
  auto *flow = new ErpFlowLayout(12, 6, box);
  flow->setContentsMargins(10, 10, 10, 10);
  for (const PageEntry &entry : pageTable()) {
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("helpShortcutCell"));
    cell->setFixedWidth(190);
    auto *cellRow = new QHBoxLayout(cell);
    cellRow->setContentsMargins(0, 0, 0, 0);
    cellRow->setSpacing(6);
    auto *chip = new ErpPillLabel(entry.shortcutLabel, 10, 700, argb(0xFF0066FF), Qt::white, 4, QMarginsF(5, 1, 5, 1));
    QFont mono = chip->font();
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    chip->setFont(mono);
    chip->setObjectName(QStringLiteral("helpShortcutKey"));
    cellRow->addWidget(chip);
    auto *label = new ErpTextLabel(entry.label, 11.5, 600, argb(0xFF334155));
    label->setObjectName(QStringLiteral("helpShortcutLabel"));
    cellRow->addWidget(label, 1);
    flow->addWidget(cell);
  }
  body->addWidget(box);
  column->addWidget(content);
  column->addSpacing(12);

  auto *buttons = new QDialogButtonBox;
  QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  ErpTheme::setButtonKind(close, ErpButtonKind::text);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  dialog->open();
}
