/*
 * Copies a referral doctor into editable form texts and turns those texts back into a JSON body.
 * forDoctor() fills the fields, the user edits them, and body() trims, parses and checks them.
 * Whether a doctor is being edited decides the title and button text, not the body, which carries
 * no id.
 */
#include "pages/doctors/doctor_form_dialog_state.h"

#include "models/number_text.h"

DoctorFormDialogState DoctorFormDialogState::forDoctor(const std::optional<ReferralDoctorModel> &doctor) {
  DoctorFormDialogState s;
  // A new doctor keeps the field defaults.
  if (!doctor) return s;
  s.doctorId = doctor->id;
  s.name = doctor->name;
  s.specialization = doctor->specialization.value_or(QString());
  s.clinic = doctor->clinicHospitalName.value_or(QString());
  s.commissionType = doctor->commissionType;
  s.pct = NumberText::plain(doctor->commissionPercentage);
  // A stored rate of 0 shows as "50", a starting value should the user switch to a fixed rate.
  s.fixedRate = doctor->fixedRatePerTest > 0 ? NumberText::plain(doctor->fixedRatePerTest) : QStringLiteral("50");
  s.phone = doctor->phone.value_or(QString());
  s.email = doctor->email.value_or(QString());
  s.upi = doctor->bankUpiDetails.value_or(QString());
  s.isActive = doctor->isActive;
  return s;
}

QString DoctorFormDialogState::title() const {
  return isEditing() ? QStringLiteral("Edit Referral Doctor") : QStringLiteral("Add New Referral Doctor");
}

QString DoctorFormDialogState::saveText() const {
  return isEditing() ? QStringLiteral("Update Doctor") : QStringLiteral("Save Doctor");
}

// Text that is not a finite number counts as 0.
double DoctorFormDialogState::rateValue(const QString &text) { return NumberText::parseFinite(text).value_or(0.0); }

std::optional<Json> DoctorFormDialogState::body() const {
  const QString trimmed = trimmedName();
  if (trimmed.isEmpty()) return std::nullopt;
  const bool fixed = isFixed();
  Json body = Json::object();
  body["name"] = trimmed.toStdString();
  body["specialization"] = specialization.trimmed().toStdString();
  body["clinic_hospital_name"] = clinic.trimmed().toStdString();
  body["commission_type"] = commissionType.toStdString();
  // Only the rate of the chosen type is sent; the other goes out as 0, whatever its field still
  // holds.
  body["commission_percentage"] = fixed ? 0.0 : rateValue(pct);
  body["fixed_rate_per_test"] = fixed ? rateValue(fixedRate) : 0.0;
  body["phone"] = phone.trimmed().toStdString();
  body["email"] = email.trimmed().toStdString();
  body["bank_upi_details"] = upi.trimmed().toStdString();
  body["is_active"] = isActive;
  return body;
}
