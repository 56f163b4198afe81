// The shell's feedback: store alerts as modal dialogs one at a time (the
// newest waiting alert replaces an older one), the error banner, the
// notifications bell with its "Active Lab Alerts" dialog, and the help dialog.
#include "ui/shell_screen.h"

#include "config/build_settings.h"
#include "pages/shell/shell_texts.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_barrier_dialog.h"
#include "theme/erp_components.h"
#include "theme/erp_box_button.h"
#include "theme/erp_hairline.h"
#include "theme/erp_wrapped_label.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_dialog.h"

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

namespace {

// The icon's colour, the paler fill of the circle behind it and the glyph, chosen together. The OK
// button of the alert dialog takes `color` too.
struct AlertLook {
  QColor color;
  QColor circle;
  ErpGlyph glyph;
};

// The error flag is tested first, so an alert marked both as error and as warning looks like an
// error. An alert with neither flag gets the success look.
AlertLook alertLook(const ErpAlertEvent &alert) {
  if (alert.isError) return {erpColor(ErpColor::error), erpColor(ErpColor::errorSoft), ErpGlyph::error};
  if (alert.isWarning) return {erpColor(ErpColor::warning), erpColor(ErpColor::warningSoft), ErpGlyph::warning};
  return {erpColor(ErpColor::success), erpColor(ErpColor::successSoft), ErpGlyph::checkCircle};
}

// Makes text the user can select with the mouse or the keyboard, so the contact lines of the help
// dialog can be copied.
QLabel *selectableText(const QString &text) {
  auto *label = new ErpWrappedLabel(text, ErpText::bodyStrong);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

// The round tinted badge behind the alert's icon.
class AlertCircle : public QWidget {
public:
  // The margins of 12 on both sides leave 56 - 24 = 32 for the icon, the size
  // showGlobalAlertDialog asks for. Changing one of these numbers means changing the others.
  AlertCircle(const QColor &fill, QWidget *icon) : m_fill(fill) {
    setFixedSize(56, 56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(icon);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    // The widget is fixed to a square, so the ellipse that fills its rectangle is a circle.
    p.drawEllipse(QRectF(rect()));
  }

private:
  QColor m_fill;
};

// A dialog's closing row: "Close" on the right, ending the dialog as rejected.
QWidget *closeRow(ErpBarrierDialog *dialog) {
  // The button's reject role makes the box emit rejected, which is wired to the dialog. The row
  // has no parent yet; the layout it is added to adopts it.
  auto *buttons = new QDialogButtonBox;
  QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("dialogClose"));
  ErpTheme::setButtonKind(close, ErpButtonKind::text);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

} // namespace

// ---- Alert dialogs --------------------------------------------------------------

void ErpShellScreen::onStoreAlertChanged() {
  // Runs from the constructor and on each change of the store. The held alerts are taken out first
  // and appended to the shell's own list, because an early return below must not lose them.
  const QList<ErpAlertEvent> held = m_store.takeHeldAlerts();
  m_heldAlerts += held;
  const std::optional<ErpAlertEvent> &alert = m_store.lastAlert();
  // Ids are compared because the store still reports the same last alert on later, unrelated
  // changes. With 7 already seen, an alert 7 is old and an alert 8 is fresh.
  const bool fresh = alert && alert->id > m_lastAlertId;
  if (fresh) {
    m_lastAlertId = alert->id;
    // There is one waiting slot, so a fresh alert overwrites one not yet shown. Held alerts are
    // kept in a list and don't replace each other.
    m_pendingAlert = *alert;
  }
  if (!fresh && held.isEmpty()) return;
  if (m_alertDialogOpen) return; // the running drain takes it up
  // The dialog is opened from the event loop, not from inside the store's signal. The shell may be
  // hidden or closing by then, so both are tested again; the timer's context object drops the call
  // if the shell is destroyed.
  QTimer::singleShot(0, this, [this] {
    if (m_alive && isVisible()) Async::startDetached(drainAlertQueue());
  });
}

// Shows the waiting alerts one after another, suspending while each dialog is open. Alerts that
// arrive meanwhile are queued by onStoreAlertChanged and found on the next pass of the loop.
QCoro::Task<> ErpShellScreen::drainAlertQueue() {
  // The coroutine can outlive the shell, so this pointer is tested before members are read after a
  // wait. m_alive covers the time inside the destructor, when the pointer isn't cleared yet.
  QPointer<ErpShellScreen> self(this);
  while (self && m_alive && isVisible()) {
    // Two store changes in a row can start two drains. The second finds the dialog flag set and
    // ends, which keeps one alert on screen at a time.
    if ((!m_pendingAlert && m_heldAlerts.isEmpty()) || m_alertDialogOpen) co_return;
    // Held warnings each once, before the newest alert.
    const ErpAlertEvent alert = m_heldAlerts.isEmpty() ? *m_pendingAlert : m_heldAlerts.takeFirst();
    // The same alert can be both held and pending, and must then be shown once. With 4 and 5 held
    // and 5 pending, the first pass shows 4, the second shows 5 and clears the pending slot, and
    // the third finds nothing left.
    if (alert.id == (m_pendingAlert ? m_pendingAlert->id : -1)) m_pendingAlert.reset();
    // Set before the dialog is created and cleared after it has closed, so onStoreAlertChanged
    // starts no second drain in between.
    m_alertDialogOpen = true;
    QCoro::Task<> shown = showGlobalAlertDialog(alert);
    co_await std::move(shown);
    if (!self || !m_alive) co_return;
    m_alertDialogOpen = false;
  }
}

// The alert is passed by value so that the coroutine holds its own copy while it is suspended,
// whatever happens to the caller's.
QCoro::Task<> ErpShellScreen::showGlobalAlertDialog(ErpAlertEvent alert) {
  const AlertLook look = alertLook(alert);
  auto *dialog = new ErpBarrierDialog(this);
  dialog->setObjectName(QStringLiteral("erp-global-alert-%1").arg(alert.id));
  dialog->setWindowTitle(alert.title);
  dialog->setAccessibleName(alert.title);
  QWidget *card = dialog->card();
  card->setObjectName(QStringLiteral("alertCard"));
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);

  auto *icon = new ErpIconView(ErpIcons::glyph(look.glyph), 32, look.color);
  icon->setObjectName(QStringLiteral("alertIcon"));
  auto *circle = new AlertCircle(look.circle, icon);
  circle->setObjectName(QStringLiteral("alertCircle"));
  column->addWidget(circle, 0, Qt::AlignHCenter);
  column->addSpacing(14);

  auto *title = new ErpWrappedLabel(alert.title, ErpText::alertTitle);
  title->setObjectName(QStringLiteral("alertTitle"));
  title->setAlignment(Qt::AlignCenter);
  // The title and the message share one fixed width, so the two centred blocks line up whatever
  // the length of their text.
  title->setFixedWidth(380);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto *message = new ErpWrappedLabel(alert.message, ErpText::message);
  message->setObjectName(QStringLiteral("alertMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setFixedWidth(380);
  column->addWidget(message, 0, Qt::AlignHCenter);
  column->addSpacing(18);

  auto *ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("alertOk"));
  // As the default button, OK answers the Enter key in the dialog.
  ok->setDefault(true);
  ok->setMinimumHeight(40);
  ok->setFont(ErpTheme::font(14, 700));
  ErpTheme::setButtonKind(ok, ErpButtonKind::filled);
  ErpTheme::setButtonColors(ok, look.color, Qt::white);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  column->addWidget(ok);

  // Where the user was: the focus goes back there once the alert is closed,
  // not to the frame, so the field being filled in is still the one typed in.
  const QPointer<QWidget> focusedBefore = QApplication::focusWidget();
  // Taken before the wait, like the pointer to the focused widget: either object may be destroyed
  // while the alert is open.
  QPointer<ErpShellScreen> self(this);
  // A QCoro task starts running at the call, not at the co_await. awaitDialog has therefore begun
  // when the next line puts the focus on OK, and the wait comes after both.
  QCoro::Task<int> shown = awaitDialog(dialog);
  ok->setFocus(Qt::OtherFocusReason);
  co_await std::move(shown);
  // Nothing is restored when the shell or the earlier widget is gone, or when no widget had the
  // focus before.
  if (!self || !focusedBefore || focusedBefore == ok) co_return;
  // Set also while the window is not active yet: it takes the focus when it is.
  if (focusedBefore->isVisible() && focusedBefore->isEnabled()) focusedBefore->setFocus(Qt::OtherFocusReason);
}

// ---- Error banner ---------------------------------------------------------------

void ErpShellScreen::refreshBanner() {
  // The banner follows the presence of a message, not its text: an error that is present but empty
  // still shows it. With no error, the old text is cleared as well.
  const std::optional<QString> &message = m_store.errorMessage();
  m_banner->setVisible(message.has_value());
  m_bannerText->setText(message.value_or(QString()));
}

// ---- Notifications ----------------------------------------------------------------

int ErpShellScreen::notificationBadge() const { return shellNotificationBadge(m_store.dashboard()); }

// Reads both counts once, when the bell is pressed, and builds the rows from them. An open dialog
// keeps those numbers until it is closed and opened again.
void ErpShellScreen::showNotificationsMenu() {
  const qint64 pending = m_store.dashboard().pendingReportsCount;
  const qint64 lowStock = m_store.dashboard().lowStockCount;
  auto *dialog = new ErpBarrierDialog(this);
  dialog->setObjectName(QStringLiteral("erp-notifications"));
  dialog->setWindowTitle(QStringLiteral("Active Lab Alerts"));
  dialog->setAccessibleName(QStringLiteral("Active Lab Alerts"));
  auto *column = new QVBoxLayout(dialog->card());
  column->setContentsMargins(20, 18, 20, 14);
  column->setSpacing(8);
  column->addWidget(new ErpTextLabel(QStringLiteral("Active Lab Alerts"), ErpText::dialogTitle));

  // Adds one clickable row. The lambda captures by reference and is used only within this
  // function, while the click handler it connects outlives the call and so captures its values by
  // copy.
  auto addLink = [&](ErpGlyph glyph, QRgb tint, const QString &text, ShellPage page) {
    auto *link = new ErpBoxButton({Qt::transparent, erpColor(ErpColor::fill), {}, Qt::transparent, 6});
    link->setObjectName(QStringLiteral("notificationLink"));
    link->setText(text);
    link->setAccessibleName(text);
    auto *row = new QHBoxLayout(link);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(8);
    row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 18, erpColor(tint)));
    row->addWidget(new ErpTextLabel(text, ErpText::menuItem), 1);
    QPointer<ErpShellScreen> self(this);
    connect(link, &QPushButton::clicked, dialog, [self, dialog, page] {
      // The dialog is accepted before navigateTo runs, since that method closes whatever dialogs
      // it still finds open. The shell is tested after the accept, in case it has gone by then.
      dialog->accept();
      if (self) self->navigateTo(page);
    });
    column->addWidget(link);
  };
  if (pending > 0) {
    addLink(ErpGlyph::report, ErpColor::primary,
            QString::number(pending) + QStringLiteral(" Diagnostic report(s) pending results"), ShellPage::reports);
  }
  if (lowStock > 0) {
    addLink(ErpGlyph::warning, ErpColor::warning,
            QString::number(lowStock) + QStringLiteral(" Low reagent stock alert(s)"), ShellPage::inventory);
  }
  // This line replaces the links and never stands beside them. With 3 pending reports and no low
  // stock there is just the reports link; with 0 and 0 there is just this line.
  if (pending <= 0 && lowStock <= 0) {
    auto *row = new QHBoxLayout;
    row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::checkCircle), 18, erpColor(ErpColor::success)));
    auto *text = new ErpTextLabel(QStringLiteral("All lab operations are up to date"), ErpText::bodyStrong);
    text->setObjectName(QStringLiteral("notificationsClear"));
    row->addWidget(text, 1);
    column->addLayout(row);
  }
  column->addWidget(closeRow(dialog));
  dialog->card()->setMinimumWidth(360);
  // The bell's slot can't wait, so the task runs detached and the method returns while the dialog
  // is still open.
  Async::startDetached(awaitDialog(dialog));
}

// ---- Help -------------------------------------------------------------------------

void ErpShellScreen::showHelpDialog() {
  auto *dialog = new ErpBarrierDialog(this);
  dialog->setObjectName(QStringLiteral("erp-help"));
  dialog->setWindowTitle(QStringLiteral("QOR Diagnostic Support & Shortcuts"));
  dialog->setAccessibleName(QStringLiteral("QOR Diagnostic Support & Shortcuts"));
  auto *column = new QVBoxLayout(dialog->card());
  column->setContentsMargins(22, 20, 22, 14);
  column->setSpacing(0);

  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::headset), 22, erpColor(ErpHue::violet700)));
  titleRow->addWidget(new ErpTextLabel(QStringLiteral("QOR Diagnostic Support & Shortcuts"), ErpText::dialogTitle), 1);
  column->addLayout(titleRow);
  column->addSpacing(14);

  auto *content = new QWidget;
  // This fixed width decides how the shortcut cells below are broken into rows.
  content->setFixedWidth(440);
  auto *body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(new ErpWrappedLabel(QStringLiteral("Need help with billing, NABL report formatting or thermal "
                                                     "barcode printing? Our support desk is here for you."),
                                      ErpText::body));
  body->addSpacing(12);
  auto *phoneRow = new QHBoxLayout;
  phoneRow->setSpacing(6);
  phoneRow->addWidget(new ErpWhatsAppIcon(15, erpColor(ErpColor::whatsapp)));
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
  body->addWidget(new ErpHairline(erpColor(ErpColor::border)));
  body->addSpacing(12);
  auto *keysRow = new QHBoxLayout;
  keysRow->setSpacing(6);
  keysRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::keyboard), 16, erpColor(ErpColor::primary)));
  keysRow->addWidget(
      new ErpTextLabel(QStringLiteral("Page Navigation Shortcuts (Alt or Shift / F1 - F12)"), ErpText::sectionTitle),
      1);
  body->addLayout(keysRow);
  body->addSpacing(8);

  auto *box = new ErpCardFrame;
  box->setObjectName(QStringLiteral("helpShortcuts"));
  box->setRadius(8);
  box->setFill(erpColor(ErpColor::fill));
  auto *flow = new ErpFlowLayout(12, 6, box);
  flow->setContentsMargins(10, 10, 10, 10);
  // Cells follow the page table, the order the sidebar uses too. The flow's margins leave 440 - 20
  // = 420, where two cells of 190 fit with a gap and three would need at least 570, so the list
  // runs in two columns.
  for (int i = 0; i < kShellPageCount; ++i) {
    const ShellPage page = *shellPageAt(i);
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("helpShortcutCell"));
    cell->setFixedWidth(190);
    auto *cellRow = new QHBoxLayout(cell);
    cellRow->setContentsMargins(0, 0, 0, 0);
    cellRow->setSpacing(6);
    auto *chip = new ErpPillLabel(shellPageShortcutLabel(page), 10, 700, erpColor(ErpColor::primary), Qt::white, 4,
                                  QMarginsF(5, 1, 5, 1));
    QFont mono = chip->font();
    // The families are tried in order, so the key chip takes the first monospaced font the system
    // has.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    chip->setFont(mono);
    chip->setObjectName(QStringLiteral("helpShortcutKey"));
    cellRow->addWidget(chip);
    auto *label = new ErpTextLabel(shellPageLabel(page), {11.5, 600, ErpColor::textSecondary});
    label->setObjectName(QStringLiteral("helpShortcutLabel"));
    cellRow->addWidget(label, 1);
    flow->addWidget(cell);
  }
  body->addWidget(box);
  column->addWidget(content);
  column->addSpacing(12);

  column->addWidget(closeRow(dialog));
  Async::startDetached(awaitDialog(dialog));
}
