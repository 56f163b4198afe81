/*
 * Carries a patient's details into the dialog's editable texts and back out as a request body.
 * Seeding from a patient also sets the id, which switches the title and button to their editing
 * words. The referral is held twice, once as the text to send and once as the drop-down's choice.
 */
#include "pages/patients/patient_form_state.h"

namespace {
const QString kSelfReferral = QStringLiteral("Self");
}

PatientFormState PatientFormState::forPatient(const std::optional<PatientModel> &patient) {
  PatientFormState s;
  // With no patient the member defaults stand and patientId stays empty, so the form registers.
  if (!patient) return s;
  s.patientId = patient->id;
  s.uhid = patient->patientId;
  s.name = patient->name;
  s.phone = patient->phone.value_or(QString());
  s.email = patient->email.value_or(QString());
  s.age = QString::number(patient->age);
  s.address = patient->address.value_or(QString());
  s.ageUnit = patient->ageUnit;
  s.gender = patient->gender;
  // Kept as stored, spaces included, since body() trims it; only a missing referral becomes "Self"
  // here.
  s.referredByText = patient->referredBy.value_or(kSelfReferral);
  const QString shown = patient->referredBy.value_or(QString()).trimmed();
  // A blank stored referral shows as "Self", and body() sends "Self" for it as well, so the two
  // agree.
  s.referralChoice = shown.isEmpty() ? kSelfReferral : shown;
  return s;
}

const QStringList &PatientFormState::ageUnits() {
  static const QStringList units{QStringLiteral("Years"), QStringLiteral("Months"), QStringLiteral("Days")};
  return units;
}

const QStringList &PatientFormState::genders() {
  static const QStringList genders{QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")};
  return genders;
}

QString PatientFormState::title() const {
  return isEditing() ? QStringLiteral("Edit Patient (") + uhid + QLatin1Char(')')
                     : QStringLiteral("New Patient Registration");
}

QString PatientFormState::saveText() const {
  return isEditing() ? QStringLiteral("Update") : QStringLiteral("Register Patient");
}

void PatientFormState::setReferral(const QString &value) {
  referralChoice = value;
  referredByText = value;
}

QList<ReferralChoice> PatientFormState::referralChoices(const QList<ReferralDoctorModel> &doctors) const {
  return ReferralChoices::build(doctors, referralChoice);
}

QString PatientFormState::shownReferral(const QList<ReferralChoice> &choices) const {
  return ReferralChoices::selected(choices, referralChoice.trimmed());
}

Json PatientFormState::body() const {
  bool whole = false;
  // `whole` turns false for blank text, "4.5" or a number too large for qint64, and the age then
  // goes as 30 with the unit still as chosen.
  const qint64 typedAge = age.trimmed().toLongLong(&whole);
  const QString referral = referredByText.trimmed();
  Json j = Json::object();
  j["name"] = jsonText(name.trimmed());
  j["phone"] = jsonText(phone.trimmed());
  j["email"] = jsonText(email.trimmed());
  j["age"] = whole ? typedAge : qint64(30);
  j["age_unit"] = jsonText(ageUnit);
  j["gender"] = jsonText(gender);
  j["referred_by"] = jsonText(referral.isEmpty() ? kSelfReferral : referral);
  j["address"] = jsonText(address.trimmed());
  return j;
}
