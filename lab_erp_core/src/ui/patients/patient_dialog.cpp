/*
 * Builds a form whose fields write each edit straight into one PatientFormState, so state() can be
 * read at any time and nothing has to be gathered on closing. The referral selector works
 * differently: its items come from the store's doctors, and refresh() brings them up to date after
 * a store change. The body must exist before the gate and the first refresh(), because refresh()
 * uses m_referral without a check. Adding a doctor runs as a coroutine that can outlive the
 * dialog, so it looks at a guarded pointer after each wait.
 */
#include "ui/patients/patient_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_theme.h"
#include "ui/doctors/doctor_form_dialog.h"
#include "ui/page_kit/refresh_gate.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// `target` is held as a plain pointer and has to stay valid while the field can be edited; the
// callers pass members of m_state, which lives as long as the dialog.
ErpTextField *textField(const QString &label, QString *target, const QString &objectName) {
  auto *field = new ErpTextField(label);
  field->setObjectName(objectName);
  field->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  field->setText(*target);
  // textEdited comes from the user's typing only, so the setText() above does not write back into
  // the target.
  QObject::connect(field->edit(), &QLineEdit::textEdited, field, [target](const QString &text) { *target = text; });
  return field;
}

// A drop-down over fixed texts that writes the choice into `*target`.
ErpDropdown<QString> *choice(const QString &label, const QStringList &values, QString *target,
                             const QString &objectName) {
  std::vector<ErpDropdownItem<QString>> items;
  for (const QString &v : values) items.push_back({v, v, {}});
  // The selector shows what its owner passes back, so the callback does both.
  auto shown = std::make_shared<ErpDropdown<QString> *>(nullptr);
  // The callback needs the dropdown's address before the constructor has returned it, so it reads
  // it from a shared cell filled right afterwards. Until then the cell is null, and the callback
  // must not run.
  auto *dropdown = new ErpDropdown<QString>(*target, label, std::move(items), [target, shown](const QString &v) {
    *target = v;
    (*shown)->setValue(v);
  });
  *shown = dropdown;
  dropdown->setObjectName(objectName);
  return dropdown;
}
} // namespace

PatientDialog::PatientDialog(ErpStore &store, std::optional<PatientModel> patient, QWidget *from)
    : ErpRecordDialog(from, QString()), m_store(store), m_state(PatientFormState::forPatient(patient)) {
  setObjectName(QStringLiteral("patientDialog"));
  setTitle(m_state.title());
  setBody(buildBody(), 480);
  addCancelButton()->setObjectName(QStringLiteral("patientCancel"));
  addSaveButton(m_state.saveText(), {}, erpColor(ErpColor::success))->setObjectName(QStringLiteral("patientSave"));
  // From here on a store change redraws the referral selector alone; the other fields keep what
  // the user has typed.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  refresh();
}

QWidget *PatientDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(16);
  column->addWidget(textField(QStringLiteral("Full Name *"), &m_state.name, QStringLiteral("patientFormName")));

  auto *contactRow = new QHBoxLayout;
  contactRow->setSpacing(12);
  contactRow->addWidget(
      textField(QStringLiteral("Mobile / WhatsApp *"), &m_state.phone, QStringLiteral("patientFormPhone")), 1);
  contactRow->addWidget(textField(QStringLiteral("Email"), &m_state.email, QStringLiteral("patientFormEmail")), 1);
  column->addLayout(contactRow);

  auto *ageRow = new QHBoxLayout;
  ageRow->setSpacing(12);
  ErpTextField *age = textField(QStringLiteral("Age *"), &m_state.age, QStringLiteral("patientFormAge"));
  // This is a hint for on-screen keyboards; it does not stop other characters from reaching
  // m_state.age.
  age->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
  ageRow->addWidget(age, 1);
  ageRow->addWidget(
      choice(QStringLiteral("Unit"), PatientFormState::ageUnits(), &m_state.ageUnit, QStringLiteral("patientFormUnit")),
      1);
  ageRow->addWidget(choice(QStringLiteral("Gender *"), PatientFormState::genders(), &m_state.gender,
                           QStringLiteral("patientFormGender")),
                    1);
  column->addLayout(ageRow);

  auto *referralRow = new QHBoxLayout;
  referralRow->setSpacing(8);
  // Starts without items, which refresh() supplies. A choice goes through setReferral() and a
  // refresh, so the selector shows what shownReferral() makes of it.
  m_referral = new ErpDropdown<QString>(
      m_state.referralChoice, QStringLiteral("Referred By *"), {},
      [this](const QString &v) {
        m_state.setReferral(v);
        refresh();
      },
      [](const ErpDropdownItem<QString> &item) { return ReferralChoices::closedText(item.value); });
  m_referral->setObjectName(QStringLiteral("patientFormReferral"));
  referralRow->addWidget(m_referral, 1);
  auto *add = new QPushButton(ErpIcons::glyph(ErpGlyph::personAdd, erpColor(ErpColor::primary)), QStringLiteral("Add"));
  add->setObjectName(QStringLiteral("patientFormAddDoctor"));
  add->setToolTip(QStringLiteral("Add New Referral Doctor (Alt+6)"));
  add->setAccessibleName(add->toolTip());
  add->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(add, ErpButtonKind::outlined);
  ErpTheme::setButtonColors(add, erpColor(ErpColor::primaryTint), erpColor(ErpColor::primary));
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(addReferralDoctor()); });
  referralRow->addWidget(add);
  column->addLayout(referralRow);

  column->addWidget(textField(QStringLiteral("Address"), &m_state.address, QStringLiteral("patientFormAddress")));
  return body;
}

void PatientDialog::refresh() {
  const QList<ReferralChoice> choices = m_state.referralChoices(m_store.doctors());
  // Store changes that leave the choices alone do not rebuild the items. m_choicesDrawn lets the
  // first pass through, since an empty first list would equal the empty m_drawnChoices.
  if (!m_choicesDrawn || choices != m_drawnChoices) {
    m_choicesDrawn = true;
    m_drawnChoices = choices;
    std::vector<ErpDropdownItem<QString>> items;
    for (const ReferralChoice &c : choices) {
      QString text = c.text;
      if (c.badge) text += QStringLiteral("   ") + *c.badge;
      items.push_back({c.value, text,
                       c.isSelf ? ErpIcons::glyph(ErpGlyph::person, erpColor(ErpColor::success))
                                : ErpIcons::glyph(ErpGlyph::medicalCase, erpColor(ErpColor::primary))});
    }
    m_referral->setItems(std::move(items));
  }
  // Set on each pass and after the items, because the choice can change while the list stays the
  // same.
  m_referral->setValue(m_state.shownReferral(choices));
}

QCoro::Task<> PatientDialog::addReferralDoctor() {
  QPointer<PatientDialog> self(this);
  QCoro::Task<std::optional<QString>> shown = showDoctorFormDialog(this, m_store, std::nullopt);
  const std::optional<QString> name = co_await std::move(shown);
  // A dialog that is gone or hidden, a cancelled form and an empty name all end here, before any
  // member is touched.
  if (!self || !self->isVisible() || !name || name->isEmpty()) co_return;
  QCoro::Task<> reload = m_store.fetchDoctors();
  co_await std::move(reload);
  if (!self || !self->isVisible()) co_return;
  // Listed by name even when the reloaded list does not hold the doctor.
  m_state.setReferral(*name);
  // Choosing a doctor is not a store change, so the gate would not report it.
  refresh();
}
