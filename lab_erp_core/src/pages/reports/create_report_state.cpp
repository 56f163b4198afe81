/*
 * Turns the picks and typed amounts of the new-report dialog into a bill, its texts and the create
 * call's arguments. The figures are not stored: on each call the chosen ids give the tests, their
 * prices the gross, and bill() combines that with the typed discount and paid amount. The paid
 * text is both an input of bill() and, through followNet(), filled from its net, so followNet()
 * has to run after an edit that changes the net. createArguments() gives a result only once
 * validationMessage() has nothing to report.
 */
#include "pages/reports/create_report_state.h"

#include "models/number_text.h"

#include <QSet>
#include <algorithm>

namespace {

// The common profiles offered as one-click picks.
const QSet<QString> &quickPickCodes() {
  static const QSet<QString> codes{QStringLiteral("CBC"),     QStringLiteral("HBA1C"), QStringLiteral("LFT"),
                                   QStringLiteral("KFT"),     QStringLiteral("LIPID"), QStringLiteral("TSH"),
                                   QStringLiteral("URINE-R"), QStringLiteral("WIDAL")};
  return codes;
}

constexpr int kQuickPickLimit = 8;
constexpr int kSearchLimit = 12;

double amountOf(const QString &text) { return NumberText::parseFinite(text.trimmed()).value_or(0.0); }

} // namespace

const QStringList &CreateReportState::paymentModes() {
  static const QStringList modes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                 QStringLiteral("Net Banking")};
  return modes;
}

CreateReportState::CreateReportState(RecordList<PatientModel> patients, const QList<TestCatalogItem> &catalogue,
                                     const QList<ReferralDoctorModel> &doctors, QString currencySymbol)
    : m_patients(std::move(patients)), m_currency(std::move(currencySymbol)) {
  for (const TestCatalogItem &test : catalogue) {
    if (!test.isActive) continue;
    m_tests.push_back(test);
    // The set holds upper-case codes, so the catalogue's code is raised first: "cbc" is found as
    // "CBC".
    if (m_quickPicks.size() < kQuickPickLimit && quickPickCodes().contains(test.code.toUpper()))
      m_quickPicks.push_back(test);
  }
  // Added before the doctors so that the list is never empty, which referrerShown() relies on when
  // it falls back on front().
  m_referrers.push_back(kSelfReferrer);
  for (const ReferralDoctorModel &doctor : doctors)
    if (!m_referrers.contains(doctor.name)) m_referrers.push_back(doctor.name);
}

// ---- Edits ------------------------------------------------------------------------

void CreateReportState::toggleTest(qint64 testId) {
  message.reset();
  // removeOne() tells whether the id was there, so one call both tests and removes. A test taken
  // off and picked again goes to the end of the order.
  if (!chosenTestIds.removeOne(testId)) chosenTestIds.push_back(testId);
}

void CreateReportState::choosePatient(std::optional<qint64> patientId) {
  // Has to be set before chosenPatient() is called below, because that looks up this very id.
  chosenPatientId = patientId;
  message.reset();
  const PatientModel *patient = chosenPatient();
  if (!patient) return;
  const QString referred = patient->referredBy.value_or(QString()).trimmed();
  if (referred.isEmpty()) return;
  // The name must be among the options before it becomes the referrer; otherwise referrerShown()
  // would display the first option while createArguments() sends this name.
  if (!m_referrers.contains(referred)) m_referrers.push_back(referred);
  referrer = referred;
}

void CreateReportState::chooseReferrer(const QString &option) {
  if (!option.isEmpty()) referrer = option;
}

void CreateReportState::choosePaymentMode(const QString &mode) {
  if (!mode.isEmpty()) paymentMode = mode;
}

void CreateReportState::editDiscount(const QString &text) { discountText = text; }

void CreateReportState::editPaid(const QString &text) {
  paidText = text;
  paidEditedByUser = true;
}

bool CreateReportState::followNet() {
  if (paidEditedByUser) return false;
  const double n = net();
  // A net of 450 becomes "450.00". When the field already reads so, the next line returns false,
  // and repeated calls with an unchanged net do nothing.
  const QString wanted = n > 0 ? NumberText::fixed(n, 2) : QString();
  if (paidText == wanted) return false;
  paidText = wanted;
  return true;
}

// ---- Figures ----------------------------------------------------------------------

const PatientModel *CreateReportState::chosenPatient() const {
  if (!chosenPatientId) return nullptr;
  for (const PatientModel &p : m_patients)
    if (p.id == *chosenPatientId) return &p;
  return nullptr;
}

QList<TestCatalogItem> CreateReportState::selectedTests() const {
  QList<TestCatalogItem> selected;
  // The loop runs over the ids, not the tests, to keep the order of picking. An id with no active
  // test behind it is skipped and so adds nothing to gross().
  for (qint64 id : chosenTestIds) {
    const auto it = std::find_if(m_tests.begin(), m_tests.end(), [id](const TestCatalogItem &t) { return t.id == id; });
    if (it != m_tests.end()) selected.push_back(*it);
  }
  return selected;
}

double CreateReportState::gross() const {
  double sum = 0;
  for (const TestCatalogItem &t : selectedTests()) sum += t.price;
  return sum;
}

double CreateReportState::discount() const { return amountOf(discountText); }

// net(), due() and statusText() all read their figures from here, so they agree with each other
// for the same typed texts.
ReportMoney CreateReportState::bill() const { return ReportMoney::of(gross(), discount(), 0, 0, paid()); }

double CreateReportState::net() const { return bill().net; }

double CreateReportState::paid() const { return amountOf(paidText); }

double CreateReportState::due() const { return bill().due; }

QString CreateReportState::statusText() const {
  const ReportMoney m = bill();
  // The order of these tests decides the text: a net of 0 reads "N/A" whatever was paid, and
  // "Partial" is reached only by a bill that is not fully paid.
  if (m.net == 0) return QStringLiteral("N/A");
  if (m.fullyPaid()) return QStringLiteral("Paid in Full");
  if (m.paid > 0) return QStringLiteral("Partial (Due ") + money(m.due) + QStringLiteral(")");
  return QStringLiteral("Payment Due");
}

QList<TestCatalogItem> CreateReportState::searchResults() const {
  QList<TestCatalogItem> results;
  const QString query = search.trimmed().toLower();
  // Every text contains the empty string, so without this return a blank search would list the
  // first 12 tests.
  if (query.isEmpty()) return results;
  for (const TestCatalogItem &t : m_tests) {
    if (t.code.toLower().contains(query) || t.name.toLower().contains(query) || t.category.toLower().contains(query))
      results.push_back(t);
    // Equality is enough because a pass adds at most one test and the size is checked after each.
    if (results.size() == kSearchLimit) break;
  }
  return results;
}

// ---- Texts ------------------------------------------------------------------------

QString CreateReportState::patientLabel(const PatientModel &p) {
  // A phone of blanks alone counts as none; any other is shown as stored, untrimmed.
  const QString phone = p.phone && !p.phone->trimmed().isEmpty() ? *p.phone : QStringLiteral("No phone");
  return p.name + QStringLiteral(" (") + p.patientId + QStringLiteral(") • ") + phone + QStringLiteral(" • ") +
         p.gender + QStringLiteral(", ") + QString::number(p.age) + QStringLiteral(" ") + p.ageUnit;
}

QString CreateReportState::referrerShown() const {
  return m_referrers.contains(referrer) ? referrer : m_referrers.front();
}

QString CreateReportState::badgeText() const {
  const qsizetype n = chosenTestIds.size();
  return QString::number(n) + (n == 1 ? QStringLiteral(" Test Selected") : QStringLiteral(" Tests Selected"));
}

QString CreateReportState::quickPickText(const TestCatalogItem &test) const {
  return (isChosen(test.id) ? QStringLiteral("✓ ") : QStringLiteral("+ ")) + test.code + QStringLiteral("  ") +
         NumberText::currency(m_currency, test.price, 0);
}

QString CreateReportState::money(double amount) const { return NumberText::currency(m_currency, amount, 2); }

QString CreateReportState::footerText() const {
  return QString::number(chosenTestIds.size()) + QStringLiteral(" Tests Selected  ·  Net: ") + money(net());
}

// ---- Generate -------------------------------------------------------------------------

std::optional<QString> CreateReportState::validationMessage() const {
  // Only the first thing missing is named, the patient before the tests. An id that matches no
  // patient counts as no choice.
  if (!chosenPatient()) return QStringLiteral("Please select an existing patient.");
  if (chosenTestIds.isEmpty()) return QStringLiteral("Please select at least one diagnostic test.");
  return std::nullopt;
}

std::optional<CreateReportState::CreateArguments> CreateReportState::createArguments() const {
  if (validationMessage()) return std::nullopt;
  // chosenPatient() cannot be null here, since validationMessage() would have returned a text. The
  // arguments hold their own copy of the patient and do not depend on this state afterwards.
  return CreateArguments{*chosenPatient(), paymentMode, referrer, chosenTestIds, discount(), paid()};
}

QString CreateReportState::failureMessage(const std::optional<QString> &storeError) {
  // An empty error is treated like an absent one, so the user never gets a blank message.
  if (storeError && !storeError->isEmpty()) return *storeError;
  return QStringLiteral("Unable to create report.");
}
