#pragma once
// DoctorFormDialogState: what the add-or-edit referral doctor dialog holds
// while it is open, and the request body it hands to ErpStore::saveDoctor.
#include "models/doctor_records.h"
#include "models/json.h"

#include <QString>
#include <optional>

struct DoctorFormDialogState {
  static inline const QString kPercentage = QStringLiteral("percentage");
  static inline const QString kFixedPerTest = QStringLiteral("fixed_per_test");

  QString name;
  QString specialization;
  QString clinic;
  QString commissionType = kPercentage;
  QString pct = QStringLiteral("15");
  QString fixedRate = QStringLiteral("50");
  QString phone;
  QString email;
  QString upi;
  bool isActive = true;
  bool saving = false;
  // The edited doctor's id; none while adding.
  std::optional<qint64> doctorId;

  // Filled from the doctor being edited, or the defaults of a new doctor.
  static DoctorFormDialogState forDoctor(const std::optional<ReferralDoctorModel> &doctor);

  bool isEditing() const { return doctorId.has_value(); }
  bool isFixed() const { return commissionType == kFixedPerTest; }
  QString title() const;
  QString saveText() const;
  QString trimmedName() const { return name.trimmed(); }

  // The ten keys in order; none while the trimmed name is blank (nothing is
  // sent then). A rate that is not a finite number goes out as 0.
  std::optional<Json> body() const;
  // A typed rate as sent: the trimmed text read as a finite number, else 0.
  static double rateValue(const QString &text);

  bool operator==(const DoctorFormDialogState &) const = default;
};
