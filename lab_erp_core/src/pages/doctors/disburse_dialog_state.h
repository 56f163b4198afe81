#pragma once
// DisburseDialogState: the two commission payout dialogs, one commission
// (`forCommission`) or a doctor's whole unpaid balance (`forDoctor`). They
// share the amount rules and payment fields and differ in their texts, the
// order of the payment modes and the unpaid balance U: the commission's
// unpaid part, never below 0, or the doctor's pending payout as the server
// keeps it.
#include "models/doctor_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct DisburseFigure {
  QString caption;
  QString value;
  bool operator==(const DisburseFigure &) const = default;
};

struct DisbursePreviousPayment {
  QString when; // paid_at • mode
  QString amount;
  bool operator==(const DisbursePreviousPayment &) const = default;
};

// What the dialog hands to the store.
struct DisbursePayment {
  qint64 id = 0; // the commission's or the doctor's
  double amount = 0;
  QString paymentMode;
  QString paymentReference; // sent also when empty
  QString notes;            // the store leaves an empty text out
  bool operator==(const DisbursePayment &) const = default;
};

struct DisburseDialogState {
  enum class Kind { singleCommission, doctorAggregate };

  static DisburseDialogState forCommission(const DoctorCommissionModel &commission, const QString &currency);
  static DisburseDialogState forDoctor(const ReferralDoctorModel &doctor, const QString &currency);

  Kind kind = Kind::singleCommission;
  qint64 targetId = 0;
  QString currency;
  double unpaid = 0; // U

  // Fixed when the dialog opens.
  QString title;
  QString firstLine;
  std::optional<QString> secondLine;
  QList<DisburseFigure> figures;
  QList<DisbursePreviousPayment> previousPayments;
  std::optional<QString> savedPayoutInfo;
  QString amountLabel;
  QStringList paymentModes;
  QString referenceHint;
  QString notesHint;
  QString submitText;

  // What the user edits.
  QString amountText;
  QString reference;
  QString notes;
  QString paymentMode = QStringLiteral("UPI");
  bool saving = false;

  // A: the trimmed amount as a finite number; anything else (blank, "abc",
  // "NaN", "inf", "1e999") counts as 0, so it is refused like 0.
  double entered() const;
  // A > U + 0.01, one cent of slack beyond the balance. The comparison
  // allows for the binary representation of decimal amounts, so a payment
  // of exactly one cent more is never refused by rounding noise.
  bool overLimit() const;
  // R = max(U − A, 0).
  double remaining() const;
  // "Amount exceeds unpaid balance (₹100.00)" while over the limit.
  std::optional<QString> limitError() const;
  // "Unpaid after payment: ₹25.00" while within it; `settles` when R is 0.
  std::optional<QString> remainingText() const;
  bool settles() const { return remaining() == 0; }

  bool cancelEnabled() const { return !saving; }
  bool submitEnabled() const { return !saving && !overLimit(); }
  // U × fraction with 2 decimals into the amount ("50%" and "Full").
  void setSplit(double fraction);
  // The payment to send, or none while saving, when A is not above 0 or
  // when it is over the limit.
  std::optional<DisbursePayment> payment() const;

  bool operator==(const DisburseDialogState &) const = default;
};
