#pragma once
// The patient dialog's values while it is open: the typed texts, the unit,
// the gender and the referral, seeded from the patient being edited (or the
// registration defaults), and the request body ErpStore::savePatient sends.
#include "models/doctor_records.h"
#include "models/json.h"
#include "models/patient_records.h"
#include "pages/entry/referral_choices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PatientFormState {
  QString name;
  QString phone;
  QString email;
  QString age = QStringLiteral("30");
  QString address;
  QString ageUnit = QStringLiteral("Years");
  QString gender = QStringLiteral("Male");
  // What is sent, and what the drop-down shows; they change together.
  QString referredByText = QStringLiteral("Self");
  QString referralChoice = QStringLiteral("Self");
  // The patient being edited: its id and UHID; none when registering.
  std::optional<qint64> patientId;
  QString uhid;

  static PatientFormState forPatient(const std::optional<PatientModel> &patient);
  static const QStringList &ageUnits();
  static const QStringList &genders();

  bool isEditing() const { return patientId.has_value(); }
  QString title() const;
  QString saveText() const;
  void setReferral(const QString &value);
  // The drop-down's items and the one shown as chosen.
  QList<ReferralChoice> referralChoices(const QList<ReferralDoctorModel> &doctors) const;
  QString shownReferral(const QList<ReferralChoice> &choices) const;
  // False while the trimmed name is blank: then nothing is sent.
  bool canSave() const { return !name.trimmed().isEmpty(); }
  // name, phone, email, age, age_unit, gender, referred_by, address; every
  // key always present. An age that is not a whole number goes as 30.
  Json body() const;

  bool operator==(const PatientFormState &) const = default;
};
