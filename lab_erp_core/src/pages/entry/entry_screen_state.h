#pragma once
// The test entry page's state: every field of the form with its start value,
// the start-up defaults, the age and title rules, linking and unlinking an
// existing patient, the reset, the selection and billing changes and the
// entry the save sends. The page's widgets only show it.
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/json.h"
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/entry/referral_choices.h"
#include "pages/entry/entry_billing.h"
#include "pages/page_kit/derived_lists.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class StoreView;

class TestEntryScreenState {
public:
  // ---- The form's texts --------------------------------------------------
  QString daySr;
  QString patientName;
  QString mobile;
  QString age = QStringLiteral("30"); // derived, not shown
  QString ageYears = QStringLiteral("30");
  QString ageMonths = QStringLiteral("0");
  QString ageDays = QStringLiteral("0");
  QString address;
  QString area;
  QString tpa;
  QString hospitalName;
  QString idProofNumber;
  QString brokerName;
  QString husbandName;
  QString lmpDate;
  QString pregnancyWeeks;
  QString collectedBy;
  QString reportDate;
  QString reportTime = QStringLiteral("05:00 PM");
  QString referredByText = QStringLiteral("Self"); // always equal to referredBy
  QString clinicalNotes;
  QString caseHistory;
  QString discount = QStringLiteral("0");
  QString discountReason;
  QString discountGivenBy;
  QString surcharge = QStringLiteral("0");
  QString roundOff = QStringLiteral("0");
  QString paid;
  QString testSearch;

  // ---- Plain values --------------------------------------------------------
  std::optional<qint64> existingPatientId; // set and cleared with existingUhid
  std::optional<QString> existingUhid;
  QString title = QStringLiteral("Mr.");
  QString ageUnit = QStringLiteral("Years"); // derived, not shown
  QString gender = QStringLiteral("Male");
  QString referredBy = QStringLiteral("Self");
  QString visitType = QStringLiteral("OPD / Walk-In");
  QString source = QStringLiteral("Inside");
  QString idProofType;
  QString sampleCollectionStatus = QStringLiteral("Collected at Lab");
  QString sampleType = QStringLiteral("Whole Blood / EDTA");
  QString paymentMode = QStringLiteral("Cash");
  std::optional<qint64> branchId;
  QString selectedCategory = QStringLiteral("All");
  bool isPercentDiscount = false;
  bool paidEdited = false;
  bool isStat = false;
  QList<qint64> selectedTestIds; // insertion order, no repeats
  bool nameError = false;        // "Name is required" under the name

  // ---- Start-up, defaults, reset --------------------------------------------
  // The defaults of the day, the first branch and the initial patient.
  // `derived` is the one kept beside `store` (the shell's).
  void start(const StoreView &store, DerivedLists &derived, const std::optional<PatientModel> &initialPatient);
  void initDefaultMetaFields(const StoreView &store, DerivedLists &derived);
  // 1 + the reports created on the local calendar day of `now`. A stamp with
  // a zone (a trailing "Z" or offset) is taken to `now`'s offset first, so a
  // report saved just after local midnight counts for the new day. The count
  // is kept in `derived` for the list and the day it was made for.
  static int daySerial(DerivedLists &derived, const RecordList<DiagnosticReportModel> &reports, const QDateTime &now);
  // The same count made afresh.
  static int countDaySerial(const RecordList<DiagnosticReportModel> &reports, const QDateTime &now);
  void resetForm(const StoreView &store, DerivedLists &derived);

  // ---- Patient ---------------------------------------------------------------
  void onTitleChanged(const QString &chosen);
  // The largest non-zero of years, months and days, else the days.
  void syncAgeFromYmd();
  static qint64 wholeNumber(const QString &text); // 0 when the box holds none
  void applyPatient(const PatientModel &patient);
  void unlinkPatient();
  bool isLinked() const { return existingPatientId.has_value(); }
  // "Existing Patient: <name> (UHID: <uhid>)"
  QString linkedBannerText() const;
  void setReferredBy(const QString &value);
  QList<ReferralChoice> referralChoices(const QList<ReferralDoctorModel> &doctors) const;

  // ---- Collection centre -------------------------------------------------------
  static bool showsBranchSelector(const QList<BranchModel> &branches) { return branches.size() >= 2; }
  // branchId when it names one of the branches, else the first branch.
  std::optional<qint64> shownBranchId(const QList<BranchModel> &branches) const;

  // ---- Selection and billing (each change ends with Paid following) ---------------
  TestEntryBillingInputs billingInputs() const;
  TestEntryBilling billing(const QList<TestCatalogItem> &catalog) const;
  void syncPaidFieldIfAuto(const QList<TestCatalogItem> &catalog);
  void setTestSelected(qint64 id, bool selected, const QList<TestCatalogItem> &catalog);
  void selectAll(const QList<qint64> &ids, bool selected, const QList<TestCatalogItem> &catalog);
  void setDiscountText(const QString &text, const QList<TestCatalogItem> &catalog);
  void applyQuickDiscount(int percent, const QList<TestCatalogItem> &catalog);
  void setPercentDiscount(bool percent, const QList<TestCatalogItem> &catalog);
  void setSurchargeText(const QString &text, const QList<TestCatalogItem> &catalog);
  void setRoundOffText(const QString &text, const QList<TestCatalogItem> &catalog);
  void autoRoundOff(const QList<TestCatalogItem> &catalog);
  // Typing in Paid: from now on Paid keeps what was typed.
  void typePaid(const QString &text);
  // "Full": Paid follows the net amount again.
  void fullPaid(const QList<TestCatalogItem> &catalog);

  // ---- Save --------------------------------------------------------------------
  // The only check of the form: a blank name sets nameError.
  bool validateName();
  // The trimmed approver when it reads as an amount above 0 while the
  // discount is 0: the save asks whether it was meant as the discount.
  std::optional<QString> discountPromptValue(const QList<TestCatalogItem> &catalog) const;
  // "Apply": the approver becomes a flat discount.
  void applyPromptDiscount(const QString &value, const QList<TestCatalogItem> &catalog);
  // The test entry, its keys in the order the server and the queue expect.
  Json entryBody(const StoreView &store) const;
  // The entry from explicit lists (the store's, in entryBody).
  Json entryBody(const QList<BranchModel> &branches, const QList<TestCatalogItem> &catalog) const;
};
