#pragma once
// Referral doctors, the commissions they earn and their payout history.
#include "models/json.h"
#include "models/record_print.h"

#include <QList>
#include <QString>
#include <optional>

struct ReferralDoctorModel {
  qint64 id = 0;
  QString name;
  std::optional<QString> clinicHospitalName;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> specialization;
  QString commissionType = QStringLiteral("percentage");
  double commissionPercentage = 0.0; // per cent of the bill
  double fixedRatePerTest = 0.0;     // amount per test
  std::optional<QString> bankUpiDetails;
  bool isActive = true;
  qint64 commissionsCount = 0;
  double totalEarned = 0.0;
  double paidPayout = 0.0;
  double pendingPayout = 0.0; // unpaid balance

  static ReferralDoctorModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static ReferralDoctorModel read(const V &value);
  Json toJson() const;

  // Only the exact text "fixed_per_test" means a fixed amount per test; any
  // other text, in any case, is a percentage of the bill.
  bool isFixedRate() const;
  // "₹50/test", "₹50.50/test", "15%", "12.5%". The rupee sign is fixed, not the
  // lab's currency.
  QString commissionLabel() const;

  bool operator==(const ReferralDoctorModel &) const = default;
};

struct DoctorCommissionModel {
  qint64 id = 0;
  qint64 referralDoctorId = 0;
  std::optional<QString> doctorName;
  std::optional<QString> doctorClinicHospitalName;
  std::optional<QString> doctorBankUpiDetails;
  std::optional<QString> patientName;
  std::optional<QString> patientCode; // the patient's UHID
  std::optional<qint64> diagnosticReportId;
  std::optional<QString> reportNumber;
  double totalBillAmount = 0.0;
  QString commissionType = QStringLiteral("percentage");
  double commissionRate = 0.0; // per cent, or the amount per test when fixed
  qint64 testsCount = 1;
  double commissionPercentage = 0.0;
  double commissionAmount = 0.0; // earned
  double paidAmount = 0.0;       // paid so far
  QString status = QStringLiteral("pending");
  std::optional<QString> paidAt;
  std::optional<QString> createdAt;
  std::optional<QString> paymentReference;
  std::optional<QString> notes;
  QList<Json> paymentHistory; // the instalments paid, as objects

  // Throws RecordFormatError when payment_history is present but not a list.
  static DoctorCommissionModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static DoctorCommissionModel read(const V &value);
  Json toJson() const;

  bool isFixedRate() const;
  // "₹50/test (3)", "₹75.50/test (1)", "10%", "7.5%".
  QString rateLabel() const;

  bool operator==(const DoctorCommissionModel &) const = default;
};

// One payment row of a payout history.
struct DoctorTransactionModel {
  qint64 commissionId = 0;
  qint64 doctorId = 0;
  QString doctorName = QStringLiteral("Doctor");
  std::optional<QString> clinic;
  QString patientName = QStringLiteral("N/A");
  std::optional<QString> patientPid; // the patient's UHID
  std::optional<qint64> reportId;
  std::optional<QString> reportNumber;
  std::optional<QString> reportUrl;
  double totalBillAmount = 0.0;
  double commissionAmount = 0.0;
  double commissionPaid = 0.0;
  double commissionUnpaid = 0.0;
  QString commissionStatus = QStringLiteral("PENDING");
  double amount = 0.0; // this payment
  QString paymentMode = QStringLiteral("Cash");
  std::optional<QString> paymentReference;
  std::optional<QString> notes;
  std::optional<QString> recordedBy;
  QString paidAtFormatted = QStringLiteral("-");

  static DoctorTransactionModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static DoctorTransactionModel read(const V &value);
  Json toJson() const;
  bool operator==(const DoctorTransactionModel &) const = default;
};

// A payout history as the server returns it (or as built from cached rows
// while offline). Read only; it is never written.
struct DoctorTransactionData {
  QString scopeName = QStringLiteral("All Referral Doctors");
  std::optional<qint64> doctorId;
  std::optional<qint64> commissionId;
  double totalCommission = 0.0;
  double totalPaid = 0.0;
  double totalUnpaid = 0.0;
  qint64 transactionCount = 0;
  QList<DoctorTransactionModel> transactions;

  // Throws RecordFormatError when transactions is present but not a list.
  static DoctorTransactionData fromJson(const Json &j);
  bool operator==(const DoctorTransactionData &) const = default;
};

void PrintTo(const ReferralDoctorModel &r, std::ostream *os);
void PrintTo(const DoctorCommissionModel &r, std::ostream *os);
void PrintTo(const DoctorTransactionModel &r, std::ostream *os);
void PrintTo(const DoctorTransactionData &r, std::ostream *os);
