/*
 * Holds one test entry while it is filled in and turns it into the JSON that a save sends. Patient
 * methods fill or clear the identity fields; selection and billing methods change one input and
 * then let Paid follow the net amount, until typePaid() marks it as typed. Money is recomputed
 * from the catalogue, the selected ids and the typed boxes, which is why those methods take the
 * catalogue. entryBody() does no checking of its own, so validateName() and discountPromptValue()
 * have to be asked before it. The serial of the day is cached in the caller's DerivedLists, not
 * here.
 */
#include "pages/entry/entry_screen_state.h"

#include "models/clock.h"
#include "models/number_text.h"
#include "pages/entry/entry_choices.h"
#include "services/store/store_view.h"

#include <QSet>

namespace {
// Tells a stamp with a zone from a local one by its ending. The shortest accepted form,
// "2024-03-10T10:00Z", has 17 characters, which also keeps the indexing below in range. In
// "+05:30" the sign sits 6 from the end and the colon 3 from the end.
bool hasZoneSuffix(const QString &t) {
  const qsizetype n = t.size();
  if (n < 17 || !t.contains(QLatin1Char('T'))) return false;
  if (t.endsWith(QLatin1Char('Z'))) return true;
  return (t[n - 6] == QLatin1Char('+') || t[n - 6] == QLatin1Char('-')) && t[n - 3] == QLatin1Char(':');
}

// Leaves the key out altogether when the text is blank, rather than sending an empty string;
// otherwise the trimmed text is stored.
void putIfNotBlank(Json &j, const char *key, const QString &text) {
  const QString t = text.trimmed();
  if (!t.isEmpty()) j[key] = jsonText(t);
}
} // namespace

// ---- Start-up, defaults, reset ------------------------------------------------

void TestEntryScreenState::start(const StoreView &store, DerivedLists &derived,
                                 const std::optional<PatientModel> &initialPatient) {
  // The defaults come from the store alone, so they can be set before a patient is known. Without
  // branches branchId stays as it was, and entryBody() copes with it being empty.
  initDefaultMetaFields(store, derived);
  if (!store.branches().isEmpty()) branchId = store.branches().first().id;
  if (initialPatient) applyPatient(*initialPatient);
}

namespace {
// Every visit of the page asks again; the count is kept for the list and the
// day it was made for.
struct DaySerialSlot {
  // Everything the count depends on is kept beside it, including the list it was made from, so a
  // later call can tell whether the number still holds.
  struct Counted {
    RecordList<DiagnosticReportModel> reports;
    QDate day;
    int offset = 0;
    int serial = 0;
  };
  std::optional<Counted> last;
};
} // namespace

int TestEntryScreenState::daySerial(DerivedLists &derived, const RecordList<DiagnosticReportModel> &reports,
                                    const QDateTime &now) {
  const QDate today = now.date();
  const int offset = now.offsetFromUtc();
  std::optional<DaySerialSlot::Counted> &last = derived.slot<DaySerialSlot>().last;
  // A reused count needs the same list, the same length, the same day and the same UTC offset. The
  // offset matters because zoned stamps are converted with it: a changed offset can move a report
  // across midnight although the date of now is the same.
  if (last && last->reports.isSharedWith(reports) && last->reports.size() == reports.size() && last->day == today &&
      last->offset == offset)
    return last->serial;
  const int serial = countDaySerial(reports, now);
  last = DaySerialSlot::Counted{reports, today, offset, serial};
  return serial;
}

int TestEntryScreenState::countDaySerial(const RecordList<DiagnosticReportModel> &reports, const QDateTime &now) {
  const QDate today = now.date();
  const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
  const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
  const QString tomorrow = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
  const int offset = now.offsetFromUtc();
  int count = 0;
  for (const DiagnosticReportModel &r : reports) {
    if (!r.createdAt) continue;
    const QString &t = *r.createdAt;
    // The neighbouring days must stay in the running because conversion can shift a date. At
    // offset +05:30 the stamp "2024-03-09T20:00Z" is 01:30 on 10 March, so it counts for the 10th
    // despite its prefix.
    const bool todayPrefix = t.startsWith(todayText);
    // A stamp written more than a day away is today in no zone: most of a
    // year's reports are passed over on their first characters.
    if (!todayPrefix && !t.startsWith(yesterday) && !t.startsWith(tomorrow)) continue;
    if (hasZoneSuffix(t)) {
      const QDateTime stamp = QDateTime::fromString(t, Qt::ISODateWithMs);
      // A valid zoned stamp is settled by its converted date alone; the continue stops its prefix
      // from counting it again, or from counting it when conversion moved it out of today. One
      // that does not parse falls through to the prefix test.
      if (stamp.isValid()) {
        if (stamp.toOffsetFromUtc(offset).date() == today) ++count;
        continue;
      }
    }
    // Stamps without a recognised zone are taken as local time, so the written date decides.
    if (todayPrefix) ++count;
  }
  return 1 + count;
}

// Serial, date and time are overwritten on each call, but a collector already entered is kept; the
// signed-in user's name only fills a blank.
void TestEntryScreenState::initDefaultMetaFields(const StoreView &store, DerivedLists &derived) {
  const QDateTime now = Clock::now();
  daySr = QString::number(daySerial(derived, store.reports(), now));
  reportDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
  reportTime = QStringLiteral("05:00 PM");
  const QString user = store.session() ? store.session()->user.name.trimmed() : QString();
  if (!user.isEmpty() && collectedBy.trimmed().isEmpty()) collectedBy = user;
}

// Clears the patient, the selection and the money, then takes the day's defaults afresh. The
// collection status, sample type, payment mode, collector, search text and category chip are left
// as they stand. Paid ends blank with its edited flag off, so the next billing change fills it.
void TestEntryScreenState::resetForm(const StoreView &store, DerivedLists &derived) {
  unlinkPatient();
  visitType = QStringLiteral("OPD / Walk-In");
  source = QStringLiteral("Inside");
  brokerName.clear();
  lmpDate.clear();
  pregnancyWeeks.clear();
  clinicalNotes.clear();
  caseHistory.clear();
  isStat = false;
  selectedTestIds.clear();
  discount = QStringLiteral("0");
  isPercentDiscount = false;
  discountReason.clear();
  discountGivenBy.clear();
  surcharge = QStringLiteral("0");
  roundOff = QStringLiteral("0");
  paid.clear();
  paidEdited = false;
  branchId = store.branches().isEmpty() ? std::nullopt : std::optional<qint64>(store.branches().first().id);
  nameError = false;
  initDefaultMetaFields(store, derived);
}

// ---- Patient -------------------------------------------------------------------

void TestEntryScreenState::onTitleChanged(const QString &chosen) {
  title = chosen;
  // A title that implies no gender, such as "Dr.", keeps the present one instead of resetting it.
  if (const std::optional<QString> g = TestEntryChoices::genderForTitle(chosen)) gender = *g;
}

// Text that is not a whole number in range, such as "", "2.5" or a value too large for 64 bits,
// reads as 0. A minus sign is accepted, so callers that need a positive value test for it.
qint64 TestEntryScreenState::wholeNumber(const QString &text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

// Condenses the three boxes into the single age and unit that are sent beside them. The first
// positive part wins and the smaller ones are dropped: 2, 5, 10 becomes 2 Years, and 0, 5, 12
// becomes 5 Months. All zeros give 0 Days.
void TestEntryScreenState::syncAgeFromYmd() {
  const qint64 y = wholeNumber(ageYears), m = wholeNumber(ageMonths), d = wholeNumber(ageDays);
  if (y > 0) {
    age = QString::number(y);
    ageUnit = QStringLiteral("Years");
  } else if (m > 0) {
    age = QString::number(m);
    ageUnit = QStringLiteral("Months");
  } else {
    age = QString::number(d);
    ageUnit = QStringLiteral("Days");
  }
}

// Replaces the patient part of the form with the record, including blanks for what the record
// lacks, so nothing of a previously shown patient remains. The visit, selection and billing fields
// are untouched.
void TestEntryScreenState::applyPatient(const PatientModel &p) {
  existingPatientId = p.id;
  existingUhid = p.patientId;
  const QString t = p.title.value_or(QString()).trimmed();
  // A stored title outside the list becomes the empty choice, because the selector has no entry
  // for it; the proof type below is treated the same way.
  title = TestEntryChoices::isTitle(t) ? t : QString();
  patientName = p.name;
  mobile = p.phone.value_or(QString());
  // Recorded parts are preferred, with missing ones shown as 0. Otherwise the single age goes into
  // the box of its unit: 6 Months fills 0, 6, 0.
  if (p.ageYears || p.ageMonths || p.ageDays) {
    ageYears = QString::number(p.ageYears.value_or(0));
    ageMonths = QString::number(p.ageMonths.value_or(0));
    ageDays = QString::number(p.ageDays.value_or(0));
  } else {
    const QString a = QString::number(p.age);
    ageYears = p.ageUnit == QStringLiteral("Years") ? a : QStringLiteral("0");
    ageMonths = p.ageUnit == QStringLiteral("Months") ? a : QStringLiteral("0");
    ageDays = p.ageUnit == QStringLiteral("Days") ? a : QStringLiteral("0");
  }
  // Taken from the record as stored, not worked out through syncAgeFromYmd(), which applies once
  // the boxes are edited.
  age = QString::number(p.age);
  ageUnit = p.ageUnit;
  // Set from the record directly, so the title-to-gender rule does not override what was saved.
  gender = p.gender;
  address = p.address.value_or(QString());
  area = p.area.value_or(QString());
  tpa = p.tpa.value_or(QString());
  hospitalName = p.hospitalName.value_or(QString());
  const QString proof = p.idProofType.value_or(QString()).trimmed();
  idProofType = TestEntryChoices::isIdProofType(proof) ? proof : QString();
  idProofNumber = p.idProofNumber.value_or(QString());
  husbandName = p.husbandName.value_or(QString());
  const QString referral = p.referredBy.value_or(QString()).trimmed();
  setReferredBy(referral.isEmpty() ? QStringLiteral("Self") : referral);
  nameError = false;
}

// Puts the patient fields back to the start values declared in the header, so a changed default
// has to be changed in both places. Both link fields go together: entryBody() decides on the id
// alone whether the entry belongs to an existing patient.
void TestEntryScreenState::unlinkPatient() {
  existingPatientId.reset();
  existingUhid.reset();
  title = QStringLiteral("Mr.");
  patientName.clear();
  mobile.clear();
  ageYears = QStringLiteral("30");
  ageMonths = QStringLiteral("0");
  ageDays = QStringLiteral("0");
  age = QStringLiteral("30");
  ageUnit = QStringLiteral("Years");
  gender = QStringLiteral("Male");
  address.clear();
  area.clear();
  tpa.clear();
  hospitalName.clear();
  idProofType.clear();
  idProofNumber.clear();
  husbandName.clear();
  setReferredBy(QStringLiteral("Self"));
}

QString TestEntryScreenState::linkedBannerText() const {
  // A missing and an empty UHID both show as "-".
  const QString uhid = existingUhid && !existingUhid->isEmpty() ? *existingUhid : QStringLiteral("-");
  return QStringLiteral("Existing Patient: ") + patientName + QStringLiteral(" (UHID: ") + uhid + QLatin1Char(')');
}

// The one place that writes both fields. The choices are built from referredBy while the save
// reads referredByText, so setting only one would show one referrer and send another.
void TestEntryScreenState::setReferredBy(const QString &value) {
  referredBy = value;
  referredByText = value;
}

QList<ReferralChoice> TestEntryScreenState::referralChoices(const QList<ReferralDoctorModel> &doctors) const {
  return ReferralChoices::build(doctors, referredBy);
}

// Empty only when there are no branches. It just answers what to show and leaves branchId
// unchanged.
std::optional<qint64> TestEntryScreenState::shownBranchId(const QList<BranchModel> &branches) const {
  if (branches.isEmpty()) return std::nullopt;
  if (branchId)
    for (const BranchModel &b : branches)
      if (b.id == *branchId) return branchId;
  return branches.first().id;
}

// ---- Selection and billing -------------------------------------------------------

TestEntryBillingInputs TestEntryScreenState::billingInputs() const {
  // Positional: the order must match the fields of TestEntryBillingInputs. Several neighbours are
  // plain strings, so a swap would compile and mix up the amounts.
  return {discount, isPercentDiscount, surcharge, roundOff, paid, paidEdited};
}

TestEntryBilling TestEntryScreenState::billing(const QList<TestCatalogItem> &catalog) const {
  return TestEntryBilling::compute(catalog, selectedTestIds, billingInputs());
}

// Must run after the changed input is stored, since it recomputes the net amount from the current
// fields. A net of 120.5 writes "120.50"; once Paid was typed into, this does nothing.
void TestEntryScreenState::syncPaidFieldIfAuto(const QList<TestCatalogItem> &catalog) {
  if (!paidEdited) paid = billing(catalog).followingPaidText();
}

void TestEntryScreenState::setTestSelected(qint64 id, bool selected, const QList<TestCatalogItem> &catalog) {
  // The check keeps the list free of repeats, which entryBody() would otherwise send on as they
  // are.
  if (selected && !selectedTestIds.contains(id)) selectedTestIds.append(id);
  if (!selected) selectedTestIds.removeAll(id);
  syncPaidFieldIfAuto(catalog);
}

void TestEntryScreenState::selectAll(const QList<qint64> &ids, bool selected, const QList<TestCatalogItem> &catalog) {
  if (selected) {
    for (qint64 id : ids)
      if (!selectedTestIds.contains(id)) selectedTestIds.append(id);
  } else {
    // Ids outside the given group keep their place and order; ids that were not selected are
    // simply ignored.
    const QSet<qint64> drop(ids.cbegin(), ids.cend());
    selectedTestIds.removeIf([&](qint64 id) { return drop.contains(id); });
  }
  syncPaidFieldIfAuto(catalog);
}

void TestEntryScreenState::setDiscountText(const QString &text, const QList<TestCatalogItem> &catalog) {
  discount = text;
  syncPaidFieldIfAuto(catalog);
}

// Switches to per cent before the sync, since a flat-mode "10" would take 10 off the bill instead
// of 10 per cent. The other setters leave the mode alone.
void TestEntryScreenState::applyQuickDiscount(int percent, const QList<TestCatalogItem> &catalog) {
  isPercentDiscount = true;
  discount = QString::number(percent);
  syncPaidFieldIfAuto(catalog);
}

// The typed number stays and only its meaning changes, so Paid has to be worked out again.
void TestEntryScreenState::setPercentDiscount(bool percent, const QList<TestCatalogItem> &catalog) {
  isPercentDiscount = percent;
  syncPaidFieldIfAuto(catalog);
}

void TestEntryScreenState::setSurchargeText(const QString &text, const QList<TestCatalogItem> &catalog) {
  surcharge = text;
  syncPaidFieldIfAuto(catalog);
}

void TestEntryScreenState::setRoundOffText(const QString &text, const QList<TestCatalogItem> &catalog) {
  roundOff = text;
  syncPaidFieldIfAuto(catalog);
}

void TestEntryScreenState::autoRoundOff(const QList<TestCatalogItem> &catalog) {
  // Works from the three amounts without the present round-off, so pressing Auto twice gives the
  // same text rather than rounding an already rounded total.
  const TestEntryBilling b = billing(catalog);
  roundOff = TestEntryBilling::autoRoundOff(b.subtotal, b.discount, b.surcharge);
  syncPaidFieldIfAuto(catalog);
}

// Clearing the box counts as typing too: Paid then stays blank through later billing changes until
// fullPaid() or resetForm().
void TestEntryScreenState::typePaid(const QString &text) {
  paid = text;
  paidEdited = true;
}

void TestEntryScreenState::fullPaid(const QList<TestCatalogItem> &catalog) {
  // Clearing the flag is what lets later changes move Paid again; the line below only brings it up
  // to date now.
  paidEdited = false;
  paid = billing(catalog).followingPaidText();
}

// ---- Save --------------------------------------------------------------------------

bool TestEntryScreenState::validateName() {
  // Also clears an earlier error once a name is there. A name of spaces only counts as blank.
  nameError = patientName.trimmed().isEmpty();
  return !nameError;
}

std::optional<QString> TestEntryScreenState::discountPromptValue(const QList<TestCatalogItem> &catalog) const {
  const QString t = discountGivenBy.trimmed();
  // Asks the computed discount, not the typed text, so a discount box holding "abc" still counts
  // as none. With no discount, an approver of "50" returns "50", while a word or "0" returns
  // nothing.
  if (billing(catalog).discount > 0) return std::nullopt;
  const std::optional<double> v = NumberText::parseFinite(t);
  if (!v || *v <= 0) return std::nullopt;
  return t;
}

// The value is an amount of money, hence the switch to flat mode. Emptying the approver keeps the
// amount from also being sent as discount_given_by and from raising the same question again.
void TestEntryScreenState::applyPromptDiscount(const QString &value, const QList<TestCatalogItem> &catalog) {
  isPercentDiscount = false;
  discount = value;
  discountGivenBy.clear();
  syncPaidFieldIfAuto(catalog);
}

Json TestEntryScreenState::entryBody(const StoreView &store) const {
  return entryBody(store.branches(), store.tests());
}

Json TestEntryScreenState::entryBody(const QList<BranchModel> &branches, const QList<TestCatalogItem> &catalog) const {
  // Worked out once, so the amounts sent below all come from the same calculation.
  const TestEntryBilling money = billing(catalog);
  Json j = Json::object();
  // The link keys are present only for an existing patient; a missing UHID is sent as an empty
  // text.
  if (existingPatientId) {
    j["existing_patient_id"] = *existingPatientId;
    j["uhid"] = jsonText(existingUhid.value_or(QString()));
  }
  // A blank, unreadable or non-positive serial is left out.
  if (const qint64 sr = wholeNumber(daySr); sr > 0) j["day_sr_no"] = sr;
  if (!title.isEmpty()) j["title"] = jsonText(title);
  // Keys assigned directly are sent even when empty; those going through putIfNotBlank disappear
  // when blank.
  j["patient_name"] = jsonText(patientName.trimmed());
  j["phone"] = jsonText(mobile.trimmed());
  j["age"] = wholeNumber(age);
  j["age_unit"] = jsonText(ageUnit);
  j["age_years"] = wholeNumber(ageYears);
  j["age_months"] = wholeNumber(ageMonths);
  j["age_days"] = wholeNumber(ageDays);
  j["gender"] = jsonText(gender);
  j["visit_type"] = jsonText(visitType);
  j["source"] = jsonText(source);
  j["sample_collection_status"] = jsonText(sampleCollectionStatus);
  j["sample_type"] = jsonText(sampleType);
  putIfNotBlank(j, "sample_collected_by", collectedBy);
  putIfNotBlank(j, "report_date", reportDate);
  putIfNotBlank(j, "report_time", reportTime);
  j["address"] = jsonText(address.trimmed());
  putIfNotBlank(j, "area", area);
  putIfNotBlank(j, "tpa", tpa);
  putIfNotBlank(j, "hospital_name", hospitalName);
  if (!idProofType.isEmpty()) j["id_proof_type"] = jsonText(idProofType);
  putIfNotBlank(j, "id_proof_number", idProofNumber);
  putIfNotBlank(j, "broker_name", brokerName);
  putIfNotBlank(j, "husband_name", husbandName);
  putIfNotBlank(j, "lmp_date", lmpDate);
  putIfNotBlank(j, "pregnancy_weeks", pregnancyWeeks);
  const QString referral = referredByText.trimmed();
  // A cleared referrer box is sent as "Self", so the key is not empty.
  j["referred_by"] = jsonText(referral.isEmpty() ? QStringLiteral("Self") : referral);
  j["clinical_notes"] = jsonText(clinicalNotes.trimmed());
  putIfNotBlank(j, "case_history", caseHistory);
  // Either the urgent flag or the Emergency visit type is enough.
  j["is_emergency"] = isStat || visitType == QStringLiteral("Emergency");
  // The chosen branch wins, then the first one; with no branches the key is still sent, as null.
  if (branchId)
    j["branch_id"] = *branchId;
  else if (!branches.isEmpty())
    j["branch_id"] = branches.first().id;
  else
    j["branch_id"] = nullptr;
  // Started as an array so that an empty selection goes out as an empty list. The ids keep the
  // order in which they were selected.
  Json ids = Json::array();
  for (qint64 id : selectedTestIds) ids.push_back(id);
  j["test_ids"] = std::move(ids);
  // The computed amounts are sent, not the texts of the boxes; the per cent flag itself is not
  // part of the entry.
  j["discount_amount"] = money.discount;
  j["discount_reason"] = jsonText(discountReason.trimmed());
  putIfNotBlank(j, "discount_given_by", discountGivenBy);
  j["surcharge_amount"] = money.surcharge;
  j["round_off_amount"] = money.roundOff;
  j["paid_amount"] = money.paidAmount;
  j["payment_mode"] = jsonText(paymentMode);
  return j;
}
