#pragma once
// The "Referred By" selector's choices: "Self", the active doctors by trimmed
// name without repeats, then the current referral when it is not listed yet
// (a referral from a patient record or an inactive doctor stays selectable).
#include "models/doctor_records.h"

#include <QList>
#include <QString>
#include <optional>

struct ReferralChoice {
  QString value;                // what is stored and sent
  QString text;                 // the open list's line
  bool isSelf = false;          // drawn with the person icon, else the medical one
  std::optional<QString> badge; // commission label of the matching doctor
  bool badgeFixed = false;      // green for a fixed rate, amber for a percentage

  bool operator==(const ReferralChoice &) const = default;
};

class ReferralChoices {
public:
  ReferralChoices() = delete;

  static QList<ReferralChoice> build(const QList<ReferralDoctorModel> &doctors, const QString &referredBy);
  // `referredBy` when it is one of the choices, else "Self".
  static QString selected(const QList<ReferralChoice> &choices, const QString &referredBy);
  // The closed selector's text.
  static QString closedText(const QString &value);
};
