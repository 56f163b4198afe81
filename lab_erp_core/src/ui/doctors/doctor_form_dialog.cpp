/*
 * Builds the form for one doctor and carries its save through to the store. The state object is
 * the single source of truth: the editors are filled from it once, then write each edit back, and
 * refresh derives visibility and enabled state from it. Saving runs as a coroutine that marks the
 * state as saving, waits for the store, and accepts the dialog only on success. The dialog can be
 * destroyed during that wait, so nothing of it may be touched afterwards before a liveness check.
 * The show function wraps this and turns the outcome into the saved name.
 */
#include "ui/doctors/doctor_form_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_icons.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_segmented_control.h"
#include "theme/erp_text_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFormBodyWidth = 540;

// Fixed texts before and after what is typed ("₹ " 50 "/ test"): labels
// inside the line edit, with the text kept clear of them.
class FieldAffixes : public QObject {
public:
  // The line edit is the parent of this object and of both labels, so they go away with it and
  // callers need not keep a pointer.
  FieldAffixes(QLineEdit *edit, const QString &prefix, const QString &suffix) : QObject(edit), m_edit(edit) {
    const QColor muted = erpColor(ErpColor::textMuted);
    if (!prefix.isEmpty()) m_prefix = new ErpTextLabel(prefix, 13, 600, muted, edit);
    if (!suffix.isEmpty()) m_suffix = new ErpTextLabel(suffix, 13, 600, muted, edit);
    edit->setProperty("erpKeepTextMargins", true);
    // The text margin grows with the label's own width, so typed text never runs under it. A side
    // without a label gets a plain 8.
    const int left = m_prefix ? m_prefix->sizeHint().width() + 10 : 8;
    const int right = m_suffix ? m_suffix->sizeHint().width() + 12 : 8;
    edit->setTextMargins(left, 10, right, 10);
    edit->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The suffix hangs on the right edge and has to move whenever the width changes. The event is
    // only observed and still reaches the line edit.
    if (watched == m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return QObject::eventFilter(watched, event);
  }

private:
  void place() {
    const int h = m_edit->height();
    if (m_prefix) m_prefix->setGeometry(12, 0, m_prefix->sizeHint().width(), h);
    if (m_suffix) {
      const int w = m_suffix->sizeHint().width();
      m_suffix->setGeometry(m_edit->width() - w - 12, 0, w, h);
    }
  }

  QLineEdit *m_edit;
  ErpTextLabel *m_prefix = nullptr;
  ErpTextLabel *m_suffix = nullptr;
};

ErpTextField *textField(const QString &label, const QString &hint, const QString &objectName, QWidget *parent) {
  auto *field = new ErpTextField(label, hint, parent);
  field->setObjectName(objectName);
  // The inner editor gets its own name derived from the field's: "doctorName" holds
  // "doctorNameEdit".
  field->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  return field;
}

QHBoxLayout *row(QVBoxLayout *column) {
  auto *line = new QHBoxLayout;
  line->setSpacing(12);
  column->addLayout(line);
  return line;
}

} // namespace

// The base class gets an empty title because m_state does not exist yet while the base is being
// constructed; the real title is set in the body.
DoctorFormDialog::DoctorFormDialog(ErpStore &store, std::optional<ReferralDoctorModel> doctor, QWidget *from)
    : ErpRecordDialog(from, QString(), {}, TitleLook::blueBar), m_store(store),
      m_state(DoctorFormDialogState::forDoctor(doctor)) {
  setObjectName(QStringLiteral("doctorFormDialog"));
  setTitle(m_state.title(), ErpIcons::glyph(m_state.isEditing() ? ErpGlyph::edit : ErpGlyph::personAdd));
  setBody(buildBody(), kFormBodyWidth);
  m_cancel = addCancelButton();
  m_cancel->setObjectName(QStringLiteral("doctorCancel"));
  m_save =
      addActionButton(m_state.saveText(), ErpIcons::glyph(ErpGlyph::check, Qt::white), erpColor(ErpColor::primary), {});
  m_save->setObjectName(QStringLiteral("doctorSave"));
  // Clicks reach submit through this object, which lets refresh block them while a save is
  // running.
  m_saveRun = SingleRun::attach(m_save, [this] { return submit(); });
  m_save->setIconSize(QSize(16, 16));
  m_saveRing = new ErpButtonBusyRing(m_save, Qt::white, 14);
  // Has to come last: it uses the type switch, the cancel button, the run and the ring, all
  // created above.
  refresh();
}

QWidget *DoctorFormDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(16);

  QHBoxLayout *first = row(column);
  m_name = textField(QStringLiteral("Doctor Full Name *"), QStringLiteral("e.g. Dr. Ananya Sharma, MBBS, MD"),
                     QStringLiteral("doctorName"), body);
  m_specialization = textField(QStringLiteral("Specialization"), QStringLiteral("e.g. Cardiologist"),
                               QStringLiteral("doctorSpecialization"), body);
  first->addWidget(m_name, 7);
  first->addWidget(m_specialization, 5);

  QHBoxLayout *second = row(column);
  m_clinic =
      textField(QStringLiteral("Clinic or Hospital Name"), QStringLiteral("e.g. City Care Clinic / Sunrise Hospital"),
                QStringLiteral("doctorClinic"), body);
  // Level with the rate field beside it, the two boxes of the row on one
  // line under the type switch (at the top it stood off the switch's edge).
  second->addWidget(m_clinic, 6, Qt::AlignBottom);
  auto *commission = new QVBoxLayout;
  commission->setSpacing(10);
  m_type = new ErpSegmentedControl(
      {{DoctorFormDialogState::kPercentage, QStringLiteral("% Percentage")},
       {DoctorFormDialogState::kFixedPerTest, QStringLiteral("₹ Fixed / Test")}},
      m_state.commissionType,
      [this](const QString &key) {
        // The state is changed before refresh, which reads the type from it. Switching only swaps
        // the visible field; the text typed into the other one stays in the state.
        m_state.commissionType = key;
        refresh();
      },
      32, body);
  m_type->setObjectName(QStringLiteral("doctorCommissionType"));
  m_type->segment(DoctorFormDialogState::kPercentage)->setObjectName(QStringLiteral("doctorTypePercentage"));
  m_type->segment(DoctorFormDialogState::kFixedPerTest)->setObjectName(QStringLiteral("doctorTypeFixed"));
  commission->addWidget(m_type);
  m_pct = textField(QStringLiteral("Commission Rate (%) *"), QStringLiteral("15"), QStringLiteral("doctorPct"), body);
  new FieldAffixes(m_pct->edit(), QString(), QStringLiteral("%"));
  m_fixedRate = textField(QStringLiteral("Fixed Rate / Test (₹) *"), QStringLiteral("50"),
                          QStringLiteral("doctorFixedRate"), body);
  new FieldAffixes(m_fixedRate->edit(), QStringLiteral("₹ "), QStringLiteral("/ test"));
  // Both rate fields sit in the same column, and refresh shows one of them at a time.
  for (ErpTextField *rate : {m_pct, m_fixedRate}) {
    rate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    commission->addWidget(rate);
  }
  second->addLayout(commission, 6);

  QHBoxLayout *third = row(column);
  m_phone = textField(QStringLiteral("Phone Number"), QStringLiteral("e.g. 98765 43210"), QStringLiteral("doctorPhone"),
                      body);
  m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_email = textField(QStringLiteral("Email Address"), QStringLiteral("e.g. dr.ananya@clinic.in"),
                      QStringLiteral("doctorEmail"), body);
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  third->addWidget(m_phone, 1);
  third->addWidget(m_email, 1);

  m_upi = new ErpMultilineField(QStringLiteral("Bank Account / UPI Details for Payouts"),
                                QStringLiteral("e.g. ananya@okaxis, or A/C 123456789012 · IFSC HDFC0001234"), 2, body);
  m_upi->setObjectName(QStringLiteral("doctorUpi"));
  m_upi->edit()->setObjectName(QStringLiteral("doctorUpiEdit"));
  column->addWidget(m_upi);

  // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
  m_active = new QCheckBox(QStringLiteral("Active && Selectable in Patient Order Bookings"), body);
  m_active->setObjectName(QStringLiteral("doctorActive"));
  column->addWidget(m_active, 0, Qt::AlignLeft);

  // Seeded once; from here on the editors write into the state.
  m_name->setText(m_state.name);
  m_specialization->setText(m_state.specialization);
  m_clinic->setText(m_state.clinic);
  m_pct->setText(m_state.pct);
  m_fixedRate->setText(m_state.fixedRate);
  m_phone->setText(m_state.phone);
  m_email->setText(m_state.email);
  m_upi->setText(m_state.upi);
  m_active->setChecked(m_state.isActive);
  // Ties one text field to one string of the state through a member pointer. textEdited fires for
  // the user's typing but not for setText, so a later setText on a field would have to update the
  // state itself.
  auto bind = [this](ErpTextField *field, QString DoctorFormDialogState::*member) {
    connect(field->edit(), &QLineEdit::textEdited, this,
            [this, member](const QString &text) { m_state.*member = text; });
  };
  bind(m_name, &DoctorFormDialogState::name);
  bind(m_specialization, &DoctorFormDialogState::specialization);
  bind(m_clinic, &DoctorFormDialogState::clinic);
  bind(m_pct, &DoctorFormDialogState::pct);
  bind(m_fixedRate, &DoctorFormDialogState::fixedRate);
  bind(m_phone, &DoctorFormDialogState::phone);
  bind(m_email, &DoctorFormDialogState::email);
  connect(m_upi, &ErpMultilineField::edited, this, [this](const QString &text) { m_state.upi = text; });
  // Unlike textEdited, toggled also fires for changes made in code, so it is connected after the
  // box has been seeded.
  connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_state.isActive = on; });
  return body;
}

// Safe to call repeatedly: it only copies state into widgets. Whoever changes the commission type
// or the saving flag must call it afterwards.
void DoctorFormDialog::refresh() {
  m_type->setSelectedKey(m_state.commissionType);
  const bool fixed = m_state.isFixed();
  m_pct->setVisible(!fixed);
  m_fixedRate->setVisible(fixed);
  m_cancel->setEnabled(!m_state.saving);
  m_saveRun->setAllowed(!m_state.saving);
  m_saveRing->setBusy(m_state.saving, ErpIcons::glyph(ErpGlyph::check, Qt::white));
}

QCoro::Task<> DoctorFormDialog::submit() {
  // The button is already blocked while saving, but submit is public and can be called directly,
  // so it checks for itself.
  if (m_state.saving) co_return;
  const std::optional<Json> body = m_state.body();
  if (!body) co_return; // a blank name: the asterisk is the only hint
  // Copied before the wait, because refresh leaves the text fields enabled and the user may go on
  // typing. The name reported is thus the one that belongs to the body sent.
  const QString name = m_state.trimmedName();
  // Created before the coroutine suspends, so it can tell afterwards whether the dialog was
  // destroyed meanwhile.
  PageAlive self(this);
  m_state.saving = true;
  refresh();
  // The body is a local of this coroutine and stays alive until the store has finished.
  QCoro::Task<bool> call = m_store.saveDoctor(*body, m_state.doctorId);
  const bool saved = co_await std::move(call);
  // Dismissed meanwhile: the save has ended in the store; nothing more here.
  if (!self) co_return;
  // Cleared for success and refusal alike, so after a refusal both buttons work again and the user
  // can retry.
  m_state.saving = false;
  refresh();
  if (!saved) co_return;
  // Set before accept, because accepting ends the wait in showDoctorFormDialog, which then reads
  // it.
  m_savedName = name;
  accept();
}

QCoro::Task<std::optional<QString>> showDoctorFormDialog(QWidget *from, ErpStore &store,
                                                         std::optional<ReferralDoctorModel> doctor) {
  auto *dialog = new DoctorFormDialog(store, std::move(doctor), from);
  // awaitDialog deletes the dialog only after this coroutine has resumed.
  QPointer<DoctorFormDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> saved = co_await std::move(shown);
  // Cancelled (false) and dismissed (no value) both end up as none. The guard covers a dialog that
  // was destroyed together with its page.
  if (!saved.value_or(false) || !guard) co_return std::nullopt;
  co_return guard->savedName();
}
