#pragma once
// CreateReportState: the "New Diagnostic Report Requisition" dialog of the
// reports page. An existing patient, the referrer, the catalogue tests in the
// order they were picked, the discount and the paid amount; from them the
// gross, net, due and payment status, and the arguments of the create call.
//
// The patients, tests and doctors are taken once when the dialog opens: a
// later change in the store does not reach an open dialog. Amounts are read
// finite-only; a text that is not a number counts as 0.
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/patient_records.h"
#include "models/record_list.h"
#include "models/report_money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class CreateReportState {
public:
  static inline const QString kSelfReferrer = QStringLiteral("Self (Direct Walk-in)");
  static const QStringList &paymentModes();

  CreateReportState(RecordList<PatientModel> patients, const QList<TestCatalogItem> &catalogue,
                    const QList<ReferralDoctorModel> &doctors, QString currencySymbol);

  // ---- Snapshots taken at opening ---------------------------------------------
  const RecordList<PatientModel> &patients() const { return m_patients; }
  // Active catalogue tests, in catalogue order.
  const QList<TestCatalogItem> &tests() const { return m_tests; }
  // At most 8 tests whose upper-cased code is a common profile, in catalogue
  // order.
  const QList<TestCatalogItem> &quickPicks() const { return m_quickPicks; }
  // "Self (Direct Walk-in)", each doctor's name once, then referrers of
  // chosen patients that were not among them.
  const QStringList &referrerOptions() const { return m_referrers; }
  const QString &currencySymbol() const { return m_currency; }

  // ---- Working state ----------------------------------------------------------
  std::optional<qint64> chosenPatientId;
  QString referrer = kSelfReferrer;
  QString paymentMode = QStringLiteral("Cash");
  QList<qint64> chosenTestIds; // in the order chosen
  QString search;
  QString discountText = QStringLiteral("0");
  QString paidText;
  bool paidEditedByUser = false;
  std::optional<QString> message;

  // ---- Edits ------------------------------------------------------------------
  // A quick pick, a search result or the remove button: on when off, off when
  // on. Clears the message.
  void toggleTest(qint64 testId);
  // The patient selector; none is "-- Choose Existing Patient --". A chosen
  // patient's referrer becomes the referrer (added to the options when new).
  void choosePatient(std::optional<qint64> patientId);
  // The referrer and mode selectors; an empty choice is ignored.
  void chooseReferrer(const QString &option);
  void choosePaymentMode(const QString &mode);
  void editDiscount(const QString &text);
  // Typing in the paid field ends the auto-fill for good.
  void editPaid(const QString &text);
  // While the paid field is untouched by the user it follows the net ("" at
  // a net of 0). True when the text changed.
  bool followNet();

  // ---- Figures ----------------------------------------------------------------
  const PatientModel *chosenPatient() const;
  // The chosen ids that are in the test list, in the order chosen.
  QList<TestCatalogItem> selectedTests() const;
  bool isChosen(qint64 testId) const { return chosenTestIds.contains(testId); }
  double gross() const;
  // The discount and paid amount as typed (they go to the create call so);
  // net, due and the status come from the report money rule.
  double discount() const;
  double net() const;
  double paid() const;
  double due() const;
  ReportMoney bill() const;
  QString statusText() const;
  // The first 12 tests whose code, name or category holds the trimmed,
  // lower-cased search; none while it is empty.
  QList<TestCatalogItem> searchResults() const;

  // ---- Texts ------------------------------------------------------------------
  static QString patientLabel(const PatientModel &patient);
  // The referrer when it is an option, else the first option.
  QString referrerShown() const;
  QString badgeText() const;
  QString quickPickText(const TestCatalogItem &test) const;
  QString money(double amount) const; // with 2 decimals
  QString footerText() const;

  // ---- Generate -----------------------------------------------------------------
  struct CreateArguments {
    PatientModel patient;
    QString paymentMode;
    QString referredBy;
    QList<qint64> testIds;
    double discountAmount = 0;
    double paidAmount = 0;
  };
  // The validation message for what is missing; none when the store may be
  // called.
  std::optional<QString> validationMessage() const;
  // The create call's arguments; none while validationMessage() gives one.
  std::optional<CreateArguments> createArguments() const;
  // The message after a failed create: the store's error, or a fallback.
  static QString failureMessage(const std::optional<QString> &storeError);

private:
  RecordList<PatientModel> m_patients;
  QList<TestCatalogItem> m_tests;
  QList<TestCatalogItem> m_quickPicks;
  QStringList m_referrers;
  QString m_currency;
};
