#pragma once
// Patients, their reports and the test lines of a report.
#include "models/json.h"
#include "models/optional_text.h"
#include "models/shared_record.h"
#include "models/record_print.h"
#include "models/report_money.h"

#include <QList>
#include <QString>
#include <optional>

// Named arguments of PatientModel::copyWith; unset members keep the old value.
struct PatientChanges {
  std::optional<QString> name{};
  std::optional<qint64> age{};
  std::optional<QString> ageUnit{}, gender{}, title{};
  std::optional<qint64> ageYears{}, ageMonths{}, ageDays{};
  std::optional<QString> phone{}, address{}, area{}, tpa{}, hospitalName{}, idProofType{}, idProofNumber{},
      husbandName{}, referredBy{};
};

struct PatientModel {
  qint64 id = 0;
  QString patientId = QStringLiteral("UHID-PENDING");
  std::optional<QString> title;
  QString name;
  qint64 age = 0;
  QString ageUnit = QStringLiteral("Years");
  std::optional<qint64> ageYears;
  std::optional<qint64> ageMonths;
  std::optional<qint64> ageDays;
  QString gender = QStringLiteral("Male");
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> address;
  std::optional<QString> area;
  std::optional<QString> tpa;
  std::optional<QString> hospitalName;
  std::optional<QString> idProofType;
  std::optional<QString> idProofNumber;
  std::optional<QString> husbandName;
  std::optional<QString> referredBy;
  std::optional<QString> formattedReferredBy;
  std::optional<qint64> branchId;
  std::optional<QString> branchName; // read from branch.name, never written
  qint64 reportsCount = 0;
  std::optional<QString> createdAt;

  static PatientModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static PatientModel read(const V &value);
  Json toJson() const;
  // Applies the given values; id, UHID, e-mail, branch, counts and creation
  // time always stay. Cannot clear a field.
  PatientModel copyWith(const PatientChanges &changes) const;

  // Name with its salutation, unless the name already starts with it.
  QString displayName() const;
  // "5 Y 3 M" from the split age parts, else "<age> <unit>".
  QString ageDisplay() const;

  bool operator==(const PatientModel &) const = default;
};

// A report's line. Its optional texts are OptionalText (one pointer each,
// shared between lines holding the same text): a year's lines are most of a
// large database's memory.
struct DiagnosticReportItemModel {
  qint64 id = 0;
  qint64 diagnosticReportId = 0;
  std::optional<qint64> testCatalogId;
  QString testName;
  OptionalText testCode;
  OptionalText category;
  OptionalText catalogName;
  OptionalText catalogCode;
  OptionalText catalogCategory;
  OptionalText catalogDescription;
  OptionalText catalogLowDescription;
  OptionalText catalogHighDescription;
  std::optional<double> catalogPrice; // from test_catalog.price, never written
  OptionalText sampleType;
  OptionalText method;
  double price = 0.0;
  OptionalText resultValue;
  OptionalText units;
  OptionalText referenceRange;
  bool isAbnormal = false;
  OptionalText remarks;

  // A line without a positive price of its own takes the catalogue's price.
  static DiagnosticReportItemModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static DiagnosticReportItemModel read(const V &value);
  Json toJson() const;
  DiagnosticReportItemModel copyWith(bool isAbnormal, std::optional<QString> resultValue = std::nullopt,
                                     std::optional<QString> remarks = std::nullopt) const;

  bool operator==(const DiagnosticReportItemModel &) const = default;
};

// Named arguments of DiagnosticReportModel::copyWith; unset members keep the
// old value.
struct ReportChanges {
  std::optional<QString> status{}, paymentStatus{};
  std::optional<double> totalAmount{}, paidAmount{};
  std::optional<QString> paymentMode{}, clinicalNotes{};
  std::optional<bool> showReportComments{}, showReportSignatures{};
  std::optional<QString> verifiedByName{};
  std::optional<QList<DiagnosticReportItemModel>> items{};
};

// One bill and report. Its two dozen optional texts are OptionalText, as a
// line's are: most are absent, or one of a few texts every report repeats.
struct DiagnosticReportModel {
  qint64 id = 0;
  QString reportNumber = QStringLiteral("REP-PENDING");
  std::optional<qint64> daySrNo;
  qint64 patientId = 0;
  // Shared: a report read with the patients list holds the list's own record.
  SharedRecord<PatientModel> patient;
  std::optional<qint64> branchId;
  OptionalText branchName; // read from branch.name, never written
  QString status = QStringLiteral("sample_collected");
  QString paymentStatus = QStringLiteral("paid");
  double totalAmount = 0.0;
  double paidAmount = 0.0;
  double discountAmount = 0.0;
  OptionalText discountGivenBy;
  double surchargeAmount = 0.0;
  double roundOffAmount = 0.0;
  QString paymentMode = QStringLiteral("Cash");
  OptionalText referredBy;
  OptionalText formattedReferredBy;
  OptionalText source;
  OptionalText area;
  OptionalText tpa;
  OptionalText hospitalName;
  OptionalText idProofType;
  OptionalText idProofNumber;
  OptionalText brokerName;
  OptionalText lmpDate;
  OptionalText pregnancyWeeks;
  OptionalText husbandName;
  OptionalText sampleCollectedBy;
  OptionalText clinicalNotes;
  OptionalText caseHistory;
  bool isEmergency = false;
  bool showReportComments = true;
  bool showReportSignatures = true;
  OptionalText qrCodeToken;
  OptionalText barcode;
  OptionalText verifiedByName;
  OptionalText sampleCollectedAt;
  OptionalText expectedReportAt;
  OptionalText reportedAt;
  OptionalText createdAt;
  QList<DiagnosticReportItemModel> items;
  bool isLocalPending = false; // made on this workstation, not yet on the server

  static DiagnosticReportModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static DiagnosticReportModel read(const V &value);
  Json toJson() const;
  DiagnosticReportModel copyWith(const ReportChanges &changes) const;

  // The report's money by the one rule of models/report_money.h.
  ReportMoney money() const;
  // What is still to be paid: money().due, never negative.
  double balanceDue() const;

  bool operator==(const DiagnosticReportModel &) const = default;
};

void PrintTo(const PatientModel &r, std::ostream *os);
void PrintTo(const DiagnosticReportItemModel &r, std::ostream *os);
void PrintTo(const DiagnosticReportModel &r, std::ostream *os);
