/*
 * Pays out commission through a form built around one state object. Edits are written to m_state,
 * and refresh() then carries the resulting messages, colours and button permissions back to the
 * widgets. Submitting asks the state for a payment, passes it to the store and closes the dialog
 * on success. The same dialog serves a single commission and a doctor's total; the state's kind
 * selects accent, icon and store call. The coroutines at the end build the state from a model and
 * await the dialog's result.
 */
#include "ui/doctors/disburse_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_text_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kBodyWidth = 440;

// Any kind other than singleCommission is treated as a doctor's payout, both for the colours and
// for the store call in submit().
bool isSingle(const DisburseDialogState &s) { return s.kind == DisburseDialogState::Kind::singleCommission; }
QRgb accent(const DisburseDialogState &s) { return isSingle(s) ? ErpColor::success : ErpColor::primary; }

// Without a session there is no lab to ask, so the rupee sign is used.
QString currencyOf(const ErpStore &store) {
  return store.session() ? store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

QPushButton *splitButton(const QString &text, const QString &objectName) {
  auto *button = new QPushButton(text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  // Push buttons in a QDialog are auto-default. Left that way, Enter in the amount field could
  // press "50%" and replace the typed amount.
  button->setAutoDefault(false);
  button->setFixedHeight(42);
  ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
  return button;
}
} // namespace

DisburseDialog::DisburseDialog(ErpStore &store, DisburseDialogState state, QWidget *from)
    : ErpRecordDialog(from, QString(), {}, TitleLook::blueBar), m_store(store), m_state(std::move(state)) {
  setObjectName(QStringLiteral("disburseDialog"));
  setTitle(m_state.title, ErpIcons::glyph(isSingle(m_state) ? ErpGlyph::money : ErpGlyph::wallet));
  setTitleBarColor(erpColor(accent(m_state)));
  setBody(buildBody(), kBodyWidth);
  m_cancel = addCancelButton();
  m_cancel->setObjectName(QStringLiteral("disburseCancel"));
  m_submit = addActionButton(m_state.submitText, ErpIcons::glyph(ErpGlyph::checkCircle, Qt::white),
                             erpColor(accent(m_state)), {});
  m_submit->setObjectName(QStringLiteral("disburseSubmit"));
  // One payout per press, however often it is pressed while the store works.
  m_submitRun = SingleRun::attach(m_submit, [this] { return submit(); });
  m_submit->setIconSize(QSize(16, 16));
  m_submitRing = new ErpButtonBusyRing(m_submit, Qt::white, 14);
  // Has to come last: refresh() uses the labels and the dropdown made in buildBody() as well as
  // the cancel button, the submit run and the busy ring created just above.
  refresh();
}

// Read from the state once, while the dialog is being built. refresh() does not touch this card,
// so its figures stay as they were on opening while the amount is edited.
QWidget *DisburseDialog::buildSummary() {
  auto *box = new ErpCardFrame;
  box->setObjectName(QStringLiteral("disburseSummary"));
  box->setRadius(10);
  box->setFill(erpColor(isSingle(m_state) ? ErpColor::successFaint : ErpColor::primaryTint));
  box->setBorder(erpColor(isSingle(m_state) ? ErpColor::successBorder : ErpColor::primaryBorder));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto *first = new ErpTextLabel(m_state.firstLine, 12.5, 800, erpColor(ErpColor::text), nullptr, 0.3);
  first->setObjectName(QStringLiteral("disburseFirstLine"));
  first->setToolTip(m_state.firstLine);
  column->addWidget(first);
  if (m_state.secondLine) {
    auto *second = new ErpTextLabel(*m_state.secondLine, ErpText::caption);
    second->setObjectName(QStringLiteral("disburseSecondLine"));
    // A long patient name takes a second line rather than an ellipsis.
    second->setWordWrap(true);
    column->addWidget(second);
  }
  auto *figures = new QHBoxLayout;
  figures->setSpacing(12);
  // Colours go by position: the first figure in the text colour, the second in the success colour,
  // the third in the error colour. The state may therefore supply three figures at most, and
  // reordering them there changes what is shown in red.
  const QRgb figureColors[] = {ErpColor::text, ErpColor::success, ErpColor::error};
  for (int i = 0; i < m_state.figures.size(); ++i) {
    auto *cellBox = new QVBoxLayout;
    cellBox->setSpacing(2);
    cellBox->addWidget(new ErpTextLabel(m_state.figures[i].caption, ErpText::tileLabel));
    auto *value = new ErpTextLabel(m_state.figures[i].value, 16, 800, erpColor(figureColors[i]));
    value->setObjectName(QStringLiteral("disburseFigure%1").arg(i));
    cellBox->addWidget(value);
    // Equal stretch gives the figures columns of the same width, however long their values are.
    figures->addLayout(cellBox, 1);
  }
  column->addSpacing(4);
  column->addLayout(figures);

  if (!m_state.previousPayments.isEmpty()) {
    auto *history = new ErpCardFrame;
    history->setObjectName(QStringLiteral("disbursePrevious"));
    history->setRadius(8);
    history->setFill(erpColor(ErpColor::white));
    history->setBorder(erpColor(ErpColor::border));
    auto *lines = new QVBoxLayout(history);
    lines->setContentsMargins(10, 8, 10, 8);
    lines->setSpacing(4);
    lines->addWidget(new ErpTextLabel(QStringLiteral("PREVIOUS PAYMENTS:"), ErpText::tileLabel));
    for (const DisbursePreviousPayment &p : m_state.previousPayments) {
      auto *line = new QHBoxLayout;
      auto *when = new ErpTextLabel(p.when, ErpText::caption);
      when->setObjectName(QStringLiteral("disbursePreviousWhen"));
      // The stretch goes to the date, which pushes the amounts to the right edge.
      line->addWidget(when, 1);
      auto *amount = new ErpTextLabel(p.amount, 11.5, 700, erpColor(ErpColor::success));
      amount->setObjectName(QStringLiteral("disbursePreviousAmount"));
      line->addWidget(amount);
      lines->addLayout(line);
    }
    column->addSpacing(4);
    column->addWidget(history);
  }
  if (m_state.savedPayoutInfo) {
    auto *info = new ErpTextLabel(*m_state.savedPayoutInfo, ErpText::caption.withColor(ErpColor::textSecondary));
    info->setObjectName(QStringLiteral("disburseSavedInfo"));
    info->setToolTip(*m_state.savedPayoutInfo);
    column->addSpacing(2);
    column->addWidget(info);
  }
  return box;
}

// Creates the input widgets and links them to m_state. The error and remaining labels stay blank
// here; the constructor's refresh() gives them their first text and visibility.
QWidget *DisburseDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(buildSummary());

  auto *amountRow = new QHBoxLayout;
  amountRow->setSpacing(8);
  m_amount = new ErpTextField(m_state.amountLabel, QStringLiteral("0.00"), body);
  m_amount->setObjectName(QStringLiteral("disburseAmount"));
  m_amount->edit()->setObjectName(QStringLiteral("disburseAmountEdit"));
  // A hint for on-screen keyboards only. It rejects no input, so whatever is typed reaches
  // m_state.amountText and is judged there.
  m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_amount->setText(m_state.amountText);
  // textEdited fires for typing but not for setText, so an amount written by setSplit() does not
  // come back through this handler.
  connect(m_amount->edit(), &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.amountText = text;
    refresh();
  });
  amountRow->addWidget(m_amount, 1);
  QPushButton *half = splitButton(QStringLiteral("50%"), QStringLiteral("disburseHalf"));
  connect(half, &QPushButton::clicked, this, [this] { setSplit(0.5); });
  QPushButton *full = splitButton(QStringLiteral("Full"), QStringLiteral("disburseFull"));
  connect(full, &QPushButton::clicked, this, [this] { setSplit(1.0); });
  // Level with the field's box, below its floating label.
  amountRow->addWidget(half, 0, Qt::AlignBottom);
  amountRow->addWidget(full, 0, Qt::AlignBottom);
  auto *amountBlock = new QVBoxLayout;
  amountBlock->setSpacing(4);
  amountBlock->addLayout(amountRow);
  m_limitError = new ErpTextLabel(QString(), 11.5, 600, erpColor(ErpColor::error));
  m_limitError->setObjectName(QStringLiteral("disburseLimitError"));
  m_limitError->setWordWrap(true);
  amountBlock->addWidget(m_limitError);
  m_remaining = new ErpTextLabel(QString(), 12, 700, erpColor(ErpColor::warningStrong));
  m_remaining->setObjectName(QStringLiteral("disburseRemaining"));
  amountBlock->addWidget(m_remaining);
  column->addLayout(amountBlock);

  std::vector<ErpDropdownItem<QString>> modes;
  // The mode's name serves as both the stored value and the visible label, so the text the user
  // picks is the text kept in the state.
  for (const QString &mode : m_state.paymentModes) modes.push_back({mode, mode});
  m_mode =
      new ErpDropdown<QString>(m_state.paymentMode, QStringLiteral("Payment Mode"), modes, [this](const QString &mode) {
        m_state.paymentMode = mode;
        refresh();
      });
  m_mode->setObjectName(QStringLiteral("disburseMode"));
  column->addWidget(m_mode);

  m_reference = new ErpTextField(QStringLiteral("Payment Reference"), m_state.referenceHint, body);
  m_reference->setObjectName(QStringLiteral("disburseReference"));
  m_reference->edit()->setObjectName(QStringLiteral("disburseReferenceEdit"));
  // Reference and notes are stored without a refresh(), unlike the amount and the mode: typing in
  // them leaves the messages and buttons as they are.
  connect(m_reference->edit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_state.reference = text; });
  column->addWidget(m_reference);

  m_notes = new ErpMultilineField(QStringLiteral("Notes / Memo"), m_state.notesHint, 2, body);
  m_notes->setObjectName(QStringLiteral("disburseNotes"));
  m_notes->edit()->setObjectName(QStringLiteral("disburseNotesEdit"));
  connect(m_notes, &ErpMultilineField::edited, this, [this](const QString &text) { m_state.notes = text; });
  column->addWidget(m_notes);
  return body;
}

// Copies from the state to the widgets, never the other way, and can be called after any change.
// It leaves the amount field alone, since rewriting the text during typing would move the cursor;
// code that changes the amount itself must also update the field, as setSplit() does.
void DisburseDialog::refresh() {
  const std::optional<QString> error = m_state.limitError();
  m_limitError->setText(error.value_or(QString()));
  m_limitError->setVisible(error.has_value());
  const std::optional<QString> remaining = m_state.remainingText();
  m_remaining->setText(remaining.value_or(QString()));
  // The line turns from the warning colour to the success colour when the entered amount settles
  // what is owed.
  m_remaining->setColor(erpColor(m_state.settles() ? ErpColor::success : ErpColor::warningStrong));
  m_remaining->setVisible(remaining.has_value());
  // The dropdown is set from the state even when the change came from its own callback, so the two
  // cannot drift apart.
  m_mode->setValue(m_state.paymentMode);
  m_cancel->setEnabled(m_state.cancelEnabled());
  m_submitRun->setAllowed(m_state.submitEnabled());
  m_submitRing->setBusy(m_state.saving, ErpIcons::glyph(ErpGlyph::checkCircle, Qt::white));
}

// Called with 0.5 or 1.0. The state works out the amount and its text; the field is then written
// by hand before refresh() updates the messages that depend on it.
void DisburseDialog::setSplit(double fraction) {
  m_state.setSplit(fraction);
  m_amount->setText(m_state.amountText);
  refresh();
}

QCoro::Task<> DisburseDialog::submit() {
  // Taken before saving is set, because the state gives no payment while a save is running. The
  // value lives in the coroutine's frame, so its strings stay valid until the store call has
  // ended.
  const std::optional<DisbursePayment> payment = m_state.payment();
  if (!payment) co_return; // nothing to pay, over the limit or already saving: no message
  // Created before the first suspension so that it can tell afterwards whether the dialog still
  // exists. No member may be touched after the co_await until it has been tested.
  PageAlive self(this);
  m_state.saving = true;
  refresh();
  // Only the chosen branch is evaluated, so one payout is started. Both calls take the same five
  // values; what differs is whether the id is used for one commission or for a doctor.
  QCoro::Task<bool> call = isSingle(m_state)
                               ? m_store.disburseSingleCommission(payment->id, payment->amount, payment->paymentMode,
                                                                  payment->paymentReference, payment->notes)
                               : m_store.disburseDoctorCommission(payment->id, payment->amount, payment->paymentMode,
                                                                  payment->paymentReference, payment->notes);
  const bool taken = co_await std::move(call);
  // Dismissed meanwhile: the payment has ended in the store; nothing more here.
  if (!self) co_return;
  // Reset on success and on failure alike, so the form becomes usable again if it stays open.
  m_state.saving = false;
  refresh();
  // When the store answers false the dialog stays open with amount, mode, reference and notes as
  // entered, ready for another try.
  if (taken) accept();
}

namespace {
QCoro::Task<std::optional<bool>> showDisburse(QWidget *from, ErpStore &store, DisburseDialogState state) {
  auto *dialog = new DisburseDialog(store, std::move(state), from);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_return co_await std::move(shown);
}
} // namespace

// The commission is taken by value, so the coroutine keeps its own copy while suspended. The store
// is held by reference and must outlive the returned task. The currency symbol is read once, on
// opening.
QCoro::Task<std::optional<bool>> showSingleCommissionDisburseDialog(QWidget *from, ErpStore &store,
                                                                    DoctorCommissionModel commission) {
  QCoro::Task<std::optional<bool>> shown =
      showDisburse(from, store, DisburseDialogState::forCommission(commission, currencyOf(store)));
  co_return co_await std::move(shown);
}

// Differs from the function above only in the model and in the factory that builds the state;
// everything after that runs through the same dialog.
QCoro::Task<std::optional<bool>> showDoctorAggregateDisburseDialog(QWidget *from, ErpStore &store,
                                                                   ReferralDoctorModel doctor) {
  QCoro::Task<std::optional<bool>> shown =
      showDisburse(from, store, DisburseDialogState::forDoctor(doctor, currencyOf(store)));
  co_return co_await std::move(shown);
}
