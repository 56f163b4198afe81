/*
 * Builds the WhatsApp dispatch dialog and carries a send from button press to closing notice. The
 * facts live in a MessagingDispatchState: the fields write the user's edits into it, and its
 * changed signal runs refresh(), which copies the PDF status and the phone error back onto the
 * widgets. The first show starts the PDF, and the two send buttons run dispatch(), which waits for
 * the state's outcome. A refused hand-over leaves the dialog open with an error notice, while a
 * successful one closes it and puts the notice on the page it was opened from.
 */
#include "ui/reports/messaging_dispatch_dialog.h"

#include "services/async_util.h"
#include "services/print/print_service.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_whatsapp_icon.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_dialog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kBodyWidth = 520;

// Auto-default is off because a push button in a dialog can otherwise be pressed by Enter, for
// instance while the user is still typing the phone number.
QPushButton *smallButton(const QString &text, ErpGlyph glyph, QWidget *parent, const QString &name) {
  auto *button = new QPushButton(ErpIcons::glyph(glyph), text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(30);
  button->setFont(ErpTheme::font(12, 600));
  ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
  ErpTheme::setButtonColors(button, erpColor(ErpColor::white), erpColor(ErpColor::successText));
  return button;
}
} // namespace

// The order of the steps matters: the state first, then the body that reads it, then the buttons,
// and last a refresh() that needs the finished widgets.
MessagingDispatchDialog::MessagingDispatchDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                                                 MessagingDispatchSeams seams)
    : ErpRecordDialog(from, QStringLiteral("Send Report via WhatsApp"),
                      ErpWhatsAppIcon::logoIcon(erpColor(ErpColor::whatsapp))) {
  setObjectName(QStringLiteral("messagingDispatchDialog"));
  // Made before setBody(), since buildBody() takes the patient strip, the phone text and the
  // message from it. The report and the seams are moved in here and must not be read from the
  // parameters afterwards.
  m_state = new MessagingDispatchState(store, std::move(report), std::move(seams), this);
  // Steps that end after the dialog has gone change nothing.
  m_state->setShownCheck([this] { return isVisible(); });
  // refresh() uses the body's widgets without null checks, so it may run only once setBody() has
  // built them. Naming the dialog as the context ends the connection when the dialog is destroyed.
  connect(m_state, &MessagingDispatchState::changed, this, [this] { refresh(); });
  addTitleCloseButton()->setObjectName(QStringLiteral("dispatchClose"));
  setBody(buildBody(), kBodyWidth);

  addCancelButton()->setObjectName(QStringLiteral("dispatchCancel"));
  // The click handler cannot wait for a coroutine, so dispatch() is started detached and looks
  // after the dialog's lifetime itself. The argument false chooses the app, true the web client.
  QPushButton *app =
      addActionButton(QStringLiteral("Open in WhatsApp App"), ErpWhatsAppIcon::logoIcon(erpColor(ErpColor::whatsapp)),
                      erpColor(ErpColor::white), [this] { Async::startDetached(dispatch(false)); });
  app->setObjectName(QStringLiteral("dispatchApp"));
  ErpTheme::setButtonKind(app, ErpButtonKind::outlined);
  ErpTheme::setButtonColors(app, erpColor(ErpColor::white), erpColor(ErpColor::whatsapp));
  QPushButton *web =
      addActionButton(QStringLiteral("Send via WhatsApp Web"), ErpWhatsAppIcon::logoIcon(erpColor(ErpColor::white)),
                      erpColor(ErpColor::whatsapp), [this] { Async::startDetached(dispatch(true)); });
  web->setObjectName(QStringLiteral("dispatchWeb"));
  // The web button is the starting point for the keyboard, and as focus proxy it also receives the
  // focus when the dialog itself is given it.
  web->setFocus();
  setFocusProxy(web);
  // The PDF labels and the phone error were built with empty text, so this first call gives them
  // their content, colours and visibility.
  refresh();
}

// Qt already answers true to isVisible() while it delivers the show event, so the state's shown
// check passes even for a PDF that is finished within startPreparingPdf(). The refresh()
// afterwards draws whatever that call has set.
void MessagingDispatchDialog::showEvent(QShowEvent *event) {
  ErpRecordDialog::showEvent(event);
  m_state->startPreparingPdf(); // once: later shows find it started
  refresh();
}

// Stacks the patient strip, the PDF box, the phone number and the message from top to bottom.
// Phone and message text are read from the state once, here; refresh() does not write them back,
// so a later change made to them in the state alone would not appear in the fields.
QWidget *MessagingDispatchDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 8);
  column->setSpacing(12);

  auto *strip = new ErpCardFrame(body);
  strip->setRadius(8);
  strip->setFill(erpColor(ErpColor::fillSubtle));
  strip->setBorder(erpColor(ErpColor::border));
  auto *stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(12, 8, 12, 8);
  stripRow->setSpacing(8);
  stripRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::person), 16, erpColor(ErpColor::textMuted), strip), 0,
                      Qt::AlignTop);
  auto *stripText = new ErpTextLabel(m_state->patientStrip(), ErpText::bodyStrong, strip);
  stripText->setObjectName(QStringLiteral("dispatchPatient"));
  // A long name takes a second line rather than cutting the report number.
  stripText->setWordWrap(true);
  stripRow->addWidget(stripText, 1);
  column->addWidget(strip);

  column->addWidget(buildPdfBox(body));

  // The number, with a phone mark before it and a clear mark while it holds text.
  auto *phoneColumn = new QWidget(body);
  auto *phoneLines = new QVBoxLayout(phoneColumn);
  phoneLines->setContentsMargins(0, 0, 0, 0);
  phoneLines->setSpacing(4);
  m_phone = new QLineEdit(phoneColumn);
  m_phone->setObjectName(QStringLiteral("dispatchPhone"));
  m_phone->setPlaceholderText(QStringLiteral("e.g. 9876543210"));
  // This is a hint for input methods such as on-screen keyboards, not a filter on the text, so
  // whatever is typed still reaches editPhone().
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_phone->setMinimumHeight(40);
  m_phone->setText(m_state->phoneText);
  m_phone->addAction(ErpIcons::glyph(ErpGlyph::phone, erpColor(ErpColor::textMuted)), QLineEdit::LeadingPosition);
  QAction *clear =
      m_phone->addAction(ErpIcons::glyph(ErpGlyph::close, erpColor(ErpColor::textMuted)), QLineEdit::TrailingPosition);
  // refresh() finds this action again by its object name, so the two strings must stay the same.
  clear->setObjectName(QStringLiteral("dispatchPhoneClear"));
  clear->setToolTip(QStringLiteral("Clear"));
  // QLineEdit::clear() does not emit textEdited, so the state has to be told of the empty number
  // here. Without that call it would keep the old number behind an empty field.
  connect(clear, &QAction::triggered, this, [this] {
    m_phone->clear();
    m_state->editPhone(QString());
  });
  // textEdited reports changes made by the user and stays silent for setText(), so filling the
  // field from the state does not come back as an edit.
  connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->editPhone(text); });
  auto *field = new ErpLabeledField(QStringLiteral("Mobile / WhatsApp Number"), true, m_phone, phoneColumn);
  phoneLines->addWidget(field);
  m_phoneError = new ErpTextLabel(QString(), ErpText::caption.withColor(ErpColor::error), phoneColumn);
  m_phoneError->setObjectName(QStringLiteral("dispatchPhoneError"));
  m_phoneError->setWordWrap(true);
  phoneLines->addWidget(m_phoneError);
  column->addWidget(phoneColumn);

  auto *messageHead = new QHBoxLayout;
  messageHead->setSpacing(8);
  messageHead->addWidget(new ErpTextLabel(QStringLiteral("Message Preview & Link"), ErpText::label, body), 1);
  auto *copy = new QPushButton(QStringLiteral("Copy Message"), body);
  copy->setObjectName(QStringLiteral("dispatchCopyMessage"));
  copy->setAutoDefault(false);
  copy->setFlat(true);
  copy->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(copy, ErpButtonKind::text);
  connect(copy, &QPushButton::clicked, this, [this] { copyMessage(); });
  messageHead->addWidget(copy);
  column->addLayout(messageHead);
  m_message = new ErpMultilineField(QString(), QStringLiteral("Enter message to send on WhatsApp..."), 5, body);
  m_message->setObjectName(QStringLiteral("dispatchMessage"));
  m_message->edit()->setAccessibleName(QStringLiteral("Message Preview & Link"));
  m_message->setText(m_state->messageText);
  // The text goes straight into the state's field without a refresh(), because nothing refresh()
  // draws is taken from the message widget.
  connect(m_message, &ErpMultilineField::edited, this, [this](const QString &text) { m_state->messageText = text; });
  column->addWidget(m_message);
  return body;
}

// Builds the box with empty texts; refresh() supplies the wording, the fill and the border, and
// decides whether the buttons show. It must therefore run before the first refresh().
QWidget *MessagingDispatchDialog::buildPdfBox(QWidget *parent) {
  m_pdfBox = new ErpCardFrame(parent);
  m_pdfBox->setObjectName(QStringLiteral("dispatchPdfBox"));
  m_pdfBox->setRadius(8);
  auto *row = new QHBoxLayout(m_pdfBox);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  m_pdfIcon = new ErpIconView(ErpIcons::glyph(ErpGlyph::report), 20, erpColor(ErpColor::success), m_pdfBox);
  row->addWidget(m_pdfIcon, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(3);
  m_pdfTitle = new ErpTextLabel(QString(), ErpText::bodyStrong.withWeight(700), m_pdfBox);
  m_pdfTitle->setObjectName(QStringLiteral("dispatchPdfTitle"));
  m_pdfTitle->setWordWrap(true); // also the reason a download failed
  texts->addWidget(m_pdfTitle);
  m_pdfSubtitle = new ErpTextLabel(QString(), ErpText::caption, m_pdfBox);
  m_pdfSubtitle->setObjectName(QStringLiteral("dispatchPdfSubtitle"));
  m_pdfSubtitle->setWordWrap(true);
  texts->addWidget(m_pdfSubtitle);
  // The two buttons share one holder widget, so a single setVisible() hides them together with
  // their top margin.
  m_pdfButtons = new QWidget(m_pdfBox);
  auto *buttons = new QHBoxLayout(m_pdfButtons);
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(8);
  QPushButton *open =
      smallButton(QStringLiteral("Open PDF"), ErpGlyph::eye, m_pdfButtons, QStringLiteral("dispatchOpenPdf"));
  // The file is looked up at the moment of the press, since it may not exist yet when the box is
  // built. The check keeps an empty optional from being dereferenced.
  connect(open, &QPushButton::clicked, this, [this] {
    if (m_state->pdfFile) Async::startDetached(DesktopPrintService::openTarget(*m_state->pdfFile));
  });
  QPushButton *folder =
      smallButton(QStringLiteral("Folder"), ErpGlyph::box, m_pdfButtons, QStringLiteral("dispatchRevealPdf"));
  connect(folder, &QPushButton::clicked, this, [this] {
    if (m_state->pdfFile) Async::startDetached(DesktopPrintService::revealInExplorer(*m_state->pdfFile));
  });
  buttons->addWidget(open);
  buttons->addWidget(folder);
  buttons->addStretch(1);
  texts->addWidget(m_pdfButtons);
  row->addLayout(texts, 1);
  return m_pdfBox;
}

// Redraws everything that depends on the state and changes nothing in it, so it may be called at
// any time after the body exists and as often as needed.
void MessagingDispatchDialog::refresh() {
  const MessagingDispatchState &s = *m_state;
  // An error outranks a file. With neither, the box has the success colours and no buttons; with a
  // file and no error the buttons appear; with an error the box turns to the error colours and the
  // buttons stay hidden even if a file is set.
  const bool failed = s.pdfError.has_value();
  m_pdfBox->setFill(erpColor(failed ? ErpColor::errorTint : ErpColor::successTint));
  m_pdfBox->setBorder(erpColor(failed ? ErpColor::errorBorder : ErpColor::successBorder));
  m_pdfIcon->setIcon(ErpIcons::glyph(failed ? ErpGlyph::warning : ErpGlyph::report));
  m_pdfIcon->setColor(erpColor(failed ? ErpColor::error : ErpColor::success));
  m_pdfTitle->setText(s.pdfTitle());
  m_pdfTitle->setColor(erpColor(failed ? ErpColor::error : ErpColor::successText));
  const std::optional<QString> subtitle = s.pdfSubtitle();
  m_pdfSubtitle->setText(subtitle.value_or(QString()));
  // A missing subtitle hides the label instead of leaving it empty, so the layout keeps no blank
  // line for it.
  m_pdfSubtitle->setVisible(subtitle.has_value());
  m_pdfButtons->setVisible(s.pdfFile.has_value() && !failed);
  m_phoneError->setText(s.phoneError.value_or(QString()));
  m_phoneError->setVisible(s.phoneError.has_value());
  // The clear mark shows only while the field holds text.
  for (QAction *action : m_phone->actions())
    if (action->objectName() == QLatin1String("dispatchPhoneClear")) action->setVisible(!m_phone->text().isEmpty());
}

// Runs one dispatch through the state and tells the user how it ended. The checks after the wait
// go from hardest to softest: is the dialog destroyed, is there an outcome, is the dialog still
// shown, was the chat opened.
QCoro::Task<> MessagingDispatchDialog::dispatch(bool web) {
  // A second press while one dispatch waits for the PDF would open the chat twice.
  if (m_dispatching) co_return;
  // The dialog can be destroyed while the coroutine is suspended, and then no member may be
  // touched. The guarded pointer turns null in that case, which a plain this cannot show.
  QPointer<MessagingDispatchDialog> self(this);
  m_dispatching = true;
  QCoro::Task<std::optional<MessagingDispatchOutcome>> running = m_state->dispatch(web);
  const std::optional<MessagingDispatchOutcome> outcome = co_await std::move(running);
  if (!self) co_return;
  // Cleared only after the self check, because writing the flag into a destroyed dialog would be
  // undefined. It comes before the other exits so that the buttons work again after a refusal or a
  // missing outcome.
  m_dispatching = false;
  // Without an outcome there is nothing to announce and the dialog stays as it is. A hidden dialog
  // has been closed during the wait, so it must not be finished a second time.
  if (!outcome || !isVisible()) co_return;
  if (!outcome->opened) {
    // Nothing was handed over: the dialog stays, with the message to copy.
    ErpNotice refused{outcome->notice};
    refused.duration = std::chrono::milliseconds(10000);
    refused.color = erpColor(ErpColor::error);
    ErpNoticeHost::show(this, std::move(refused));
    co_return;
  }
  // The page is fetched before done(), while the dialog is certain to exist; from here on the
  // coroutine uses only its own locals. The guarded pointer also covers a page that goes away as
  // the dialog closes.
  QPointer<QWidget> page(from());
  done(QDialog::Accepted);
  if (!page) co_return;
  ErpNotice notice{outcome->notice};
  notice.duration = std::chrono::milliseconds(6000);
  notice.icon = ErpWhatsAppIcon::logoIcon(erpColor(ErpColor::white));
  notice.color = erpColor(ErpColor::whatsapp);
  if (outcome->file) {
    // Long enough to reach "Open PDF", and gone before it covers later pages.
    notice.duration = std::chrono::milliseconds(15000);
    notice.actionText = QStringLiteral("Open PDF");
    notice.actionColor = erpColor(ErpColor::white);
    // The path is copied into the action because the notice can be pressed long after this
    // coroutine and its outcome have ended.
    notice.action = [file = *outcome->file] { Async::startDetached(DesktopPrintService::openTarget(file)); };
  }
  ErpNoticeHost::show(page, std::move(notice));
}

// Takes the text from messageToSend() rather than from the field, so what is copied follows the
// state's own rules. Setting it replaces whatever the clipboard held before.
void MessagingDispatchDialog::copyMessage() {
  QGuiApplication::clipboard()->setText(m_state->messageToSend());
  ErpNotice notice{QStringLiteral("Report message & link copied to clipboard!")};
  notice.duration = std::chrono::milliseconds(3000);
  notice.color = erpColor(ErpColor::whatsapp);
  ErpNoticeHost::show(this, std::move(notice));
}

// The dialog's result code is dropped, since dispatch() has already told the user what happened.
// The report and the seams are moved on, and `store` is held by reference, so it must outlive the
// dialog.
QCoro::Task<> showMessagingDispatchDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                                          MessagingDispatchSeams seams) {
  auto *dialog = new MessagingDispatchDialog(from, store, std::move(report), std::move(seams));
  QCoro::Task<int> shown = awaitDialog(dialog);
  co_await std::move(shown);
}
