// The entryTest entry form's rules, without a display: defaults, age and title,
// linking a patient, the reset, the referral choices and the entry body.
#include "models/clock.h"
#include "pages/entry/entry_screen_state.h"
#include "support/store_fixture.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
// The creation time stays optional, so a report without one can be part of the day count.
DiagnosticReportModel reportCreated(qint64 id, std::optional<QString> createdAt) {
  DiagnosticReportModel r;
  r.id = id;
  r.createdAt = std::move(createdAt);
  return r;
}

BranchModel branch(qint64 id, const QString &name) {
  BranchModel b;
  b.id = id;
  b.name = name;
  return b;
}

// Doctors are active unless a test says otherwise; inactive ones matter for the referral choices.
ReferralDoctorModel doctor(qint64 id, const QString &name, bool active = true) {
  ReferralDoctorModel d;
  d.id = id;
  d.name = name;
  d.isActive = active;
  return d;
}

// Code and name are derived from the id; the money checks depend only on the price.
TestCatalogItem entryTest(qint64 id, double price) {
  TestCatalogItem t;
  t.id = id;
  t.code = QStringLiteral("C%1").arg(id);
  t.name = QStringLiteral("Test %1").arg(id);
  t.price = price;
  return t;
}

// 09:30 on 14 Dec 2026 in India (UTC+05:30): "today" began at 18:30 UTC the day before.
QDateTime indiaMorning() { return QDateTime(QDate(2026, 12, 14), QTime(9, 30), QTimeZone(19800)); }
} // namespace

// Adds a fixed clock to the store fixture, so that defaults taken from today's date give the same
// result on every run.
class TestEntryStateTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // The time carries its own offset of 19800 seconds, or five and a half hours. The day's
    // borders for timestamps in UTC follow from that offset.
    Clock::setForTesting([] { return indiaMorning(); });
  }
};

// Session, reports and branches are put into the store before start(), because start() reads its
// defaults from them once.
TEST_F(TestEntryStateTest, StartUpDefaultsOfTheDay) {
  signIn();
  // Timestamps with a zone are moved to the clock's offset before their date is compared: 19:00
  // UTC on the 13th is 00:30 on the 14th and counts. The report without a creation time belongs to
  // no day.
  ErpStoreTestAccess::setReports(
      *store,
      {reportCreated(1, QStringLiteral("2026-12-14T08:00:00.000")), reportCreated(2, QStringLiteral("2026-12-14")),
       reportCreated(3, QStringLiteral("2026-12-13T23:59:00.000")),   // yesterday, local
       reportCreated(4, QStringLiteral("2026-12-13T19:00:00.000Z")),  // 00:30 today in India
       reportCreated(5, QStringLiteral("2026-12-14T20:00:00.000Z")),  // 01:30 tomorrow in India
       reportCreated(6, QStringLiteral("2026-12-14T02:00:00+05:30")), // today, own offset
       reportCreated(7, std::nullopt)});
  ErpStoreTestAccess::setBranches(*store, {branch(11, QStringLiteral("Main")), branch(12, QStringLiteral("East"))});

  TestEntryScreenState s;
  s.start(*store, derived, std::nullopt);
  // The next serial is the number of today's reports plus one, here 4 + 1.
  EXPECT_EQ(s.daySr, QStringLiteral("5")); // reports 1, 2, 4 and 6
  EXPECT_EQ(s.reportDate, QStringLiteral("2026-12-14"));
  // The report time is a fixed default and does not come from the clock, which stands at 09:30.
  EXPECT_EQ(s.reportTime, QStringLiteral("05:00 PM"));
  EXPECT_EQ(s.collectedBy, QStringLiteral("User 70"));
  // Of the two branches in the store, the first is preselected.
  EXPECT_EQ(s.branchId, 11);
  EXPECT_EQ(s.referredBy, QStringLiteral("Self"));
  EXPECT_EQ(s.referredByText, QStringLiteral("Self"));
  EXPECT_EQ(s.title, QStringLiteral("Mr."));
  EXPECT_EQ(s.ageYears, QStringLiteral("30"));
  EXPECT_FALSE(s.isLinked());

  // A typed collector is never overwritten; a blank signed-in name fills nothing.
  s.collectedBy = QStringLiteral("Ravi");
  // Filling the defaults a second time must respect what the user has entered since.
  s.initDefaultMetaFields(*store, derived);
  EXPECT_EQ(s.collectedBy, QStringLiteral("Ravi"));
  // The session is copied, changed and put back, so only the name differs from the one signed in
  // above. The blank name is tried on a new state, whose collector is still empty.
  LabSession blank = *store->session();
  blank.user.name = QStringLiteral("   ");
  ErpStoreTestAccess::setSession(*store, blank);
  TestEntryScreenState fresh;
  fresh.start(*store, derived, std::nullopt);
  EXPECT_EQ(fresh.collectedBy, QString());
}

// The age is the largest unit above zero: years first, then months, then days, with "0 Days" when
// none is left.
TEST_F(TestEntryStateTest, AgeFromTheThreeBoxesAndTitleToGender) {
  struct Age {
    const char *y, *m, *d;
    const char *age, *unit;
  };
  // A box that holds no whole number above zero is passed over. "-3" years with 4 days gives 4
  // Days, "1.5" gives 0 Days, and a year too large for an integer falls through to 2 Months.
  // Spaces around a number do no harm, and 2 years with 6 months is simply 2 Years.
  const Age ages[] = {
      {"0", "0", "0", "0", "Days"},   {"abc", "3", "0", "3", "Months"},
      {"2", "6", "0", "2", "Years"},  {" 1 ", "6", "0", "1", "Years"},
      {"", "", "12", "12", "Days"},   {"-3", "0", "4", "4", "Days"},
      {"1.5", "0", "0", "0", "Days"}, {"99999999999999999999", "2", "0", "2", "Months"},
  };
  for (const Age &a : ages) {
    TestEntryScreenState s;
    s.ageYears = QString::fromUtf8(a.y);
    s.ageMonths = QString::fromUtf8(a.m);
    s.ageDays = QString::fromUtf8(a.d);
    // Writing the boxes directly leaves age and unit as they were, so the sync has to follow.
    s.syncAgeFromYmd();
    EXPECT_EQ(s.age, QString::fromUtf8(a.age)) << a.y << "/" << a.m << "/" << a.d;
    EXPECT_EQ(s.ageUnit, QString::fromUtf8(a.unit)) << a.y << "/" << a.m << "/" << a.d;
  }

  // Each step chooses a title; the gender follows the table or stays.
  const std::pair<const char *, const char *> steps[] = {
      {"Mrs.", "Female"},       {"Dr.", "Female"},  {"Master", "Male"}, {"B/O", "Male"},
      {"Kumari", "Female"},     {"Baby", "Female"}, {"Shri.", "Male"},  {"", "Male"},
      {"Dr. (Mrs.)", "Female"}, {"Smt.", "Female"}, {"Mr.", "Male"},    {"Miss.", "Female"},
  };
  // One state runs through all the steps on purpose. "Dr." and the empty title decide no gender,
  // so their expected value is the one left by the step before: Female after "Mrs.", Male after
  // "Shri.".
  TestEntryScreenState s;
  for (const auto &[title, gender] : steps) {
    s.onTitleChanged(QString::fromUtf8(title));
    EXPECT_EQ(s.title, QString::fromUtf8(title));
    EXPECT_EQ(s.gender, QString::fromUtf8(gender)) << title;
  }
}

// Fields of the visit and the billing are set before the patient is applied, to show that linking
// leaves them alone.
TEST_F(TestEntryStateTest, ApplyingAPatientFillsExactlyThePatientFields) {
  struct Case {
    const char *name;
    PatientModel patient;
    const char *title, *y, *m, *d, *idProof, *referral;
  };
  // Title and referral carry outer spaces that must be trimmed. The months are left unset, so
  // their box has to show "0" next to 34 years and 5 days.
  PatientModel full;
  full.id = 42;
  full.patientId = QStringLiteral("QOR-P00042");
  full.title = QStringLiteral(" Mrs. ");
  full.name = QStringLiteral("Asha Rao");
  full.phone = QStringLiteral("9876543210");
  full.age = 34;
  full.ageYears = 34;
  full.ageDays = 5;
  full.gender = QStringLiteral("Female");
  full.address = QStringLiteral("12 MG Road");
  full.area = QStringLiteral("Indiranagar");
  full.tpa = QStringLiteral("Star");
  full.hospitalName = QStringLiteral("City Clinic");
  full.idProofType = QStringLiteral("Aadhaar");
  full.idProofNumber = QStringLiteral("1234");
  full.husbandName = QStringLiteral("Kiran");
  full.referredBy = QStringLiteral(" Dr. Mehta ");
  // Without the three age parts, the boxes are filled from age and unit: 6 with "Months" puts 6 in
  // the months box. A title or ID proof type that the form does not know becomes empty, and a
  // missing referral becomes Self.
  PatientModel prof = full;
  prof.title = QStringLiteral("Prof.");
  prof.idProofType = QStringLiteral("Ration Card");
  prof.referredBy = std::nullopt;
  prof.ageYears = prof.ageMonths = prof.ageDays = std::nullopt;
  prof.age = 6;
  prof.ageUnit = QStringLiteral("Months");
  // The unit is compared with its case, so "months" matches no box and all three stay "0". A
  // referral of blanks counts as missing.
  PatientModel lower = prof;
  lower.ageUnit = QStringLiteral("months");
  lower.referredBy = QStringLiteral("   ");
  const Case cases[] = {
      {"every field", full, "Mrs.", "34", "0", "5", "Aadhaar", "Dr. Mehta"},
      {"unknown title and proof, months only", prof, "", "0", "6", "0", "", "Self"},
      {"lower-case unit fills no box", lower, "", "0", "0", "0", "", "Self"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestEntryScreenState s;
    s.visitType = QStringLiteral("IPD");
    s.brokerName = QStringLiteral("Agent");
    s.selectedTestIds = {3};
    s.applyPatient(c.patient);
    EXPECT_EQ(s.existingPatientId, 42);
    EXPECT_EQ(s.existingUhid, QStringLiteral("QOR-P00042"));
    EXPECT_EQ(s.title, QString::fromUtf8(c.title));
    EXPECT_EQ(s.patientName, QStringLiteral("Asha Rao"));
    EXPECT_EQ(s.ageYears, QString::fromUtf8(c.y));
    EXPECT_EQ(s.ageMonths, QString::fromUtf8(c.m));
    EXPECT_EQ(s.ageDays, QString::fromUtf8(c.d));
    // Age and unit are taken from the patient as they are, even when the boxes could not be filled
    // from them. In the lower-case row the form holds 6 "months" beside three zeros.
    EXPECT_EQ(s.age, QString::number(c.patient.age));
    EXPECT_EQ(s.ageUnit, c.patient.ageUnit);
    EXPECT_EQ(s.idProofType, QString::fromUtf8(c.idProof));
    EXPECT_EQ(s.referredBy, QString::fromUtf8(c.referral));
    EXPECT_EQ(s.referredByText, QString::fromUtf8(c.referral));
    EXPECT_EQ(s.gender, QStringLiteral("Female"));
    EXPECT_EQ(s.linkedBannerText(), QStringLiteral("Existing Patient: Asha Rao (UHID: QOR-P00042)"));
    // Untouched by the patient.
    EXPECT_EQ(s.visitType, QStringLiteral("IPD"));
    EXPECT_EQ(s.brokerName, QStringLiteral("Agent"));
    EXPECT_EQ(s.selectedTestIds, QList<qint64>{3});
  }
}

// Goes through one form's life: opened with a patient, filled in, unlinked, then reset. Unlinking
// touches only the patient's fields, and the reset also clears the visit and the billing but keeps
// what tends to be the same for the next entry.
TEST_F(TestEntryStateTest, UnlinkAndResetKeepWhatCarriesOver) {
  ErpStoreTestAccess::setBranches(*store, {branch(11, QStringLiteral("Main"))});
  ErpStoreTestAccess::setReports(*store, {reportCreated(1, QStringLiteral("2026-12-14T08:00:00.000"))});
  const QList<TestCatalogItem> catalog{entryTest(3, 300)};
  PatientModel p;
  p.id = 9;
  p.name = QStringLiteral("Asha");
  p.gender = QStringLiteral("Female");
  p.area = QStringLiteral("Hebbal");

  TestEntryScreenState s;
  // A patient given to start() is linked at once, so there is something to unlink later.
  s.start(*store, derived, p);
  s.visitType = QStringLiteral("Emergency");
  s.brokerName = QStringLiteral("Agent");
  s.sampleType = QStringLiteral("Urine");
  s.sampleCollectionStatus = QStringLiteral("Home Collection");
  s.collectedBy = QStringLiteral("Ravi");
  s.paymentMode = QStringLiteral("UPI");
  s.selectedCategory = QStringLiteral("Biochemistry");
  s.testSearch = QStringLiteral("lft");
  s.isStat = true;
  // 99 is not among the store's branches, so the 11 expected after the reset can only come from
  // choosing the default anew.
  s.branchId = 99;
  s.setTestSelected(3, true, catalog);
  s.applyQuickDiscount(10, catalog);
  s.typePaid(QStringLiteral("100"));
  s.daySr = QStringLiteral("77");

  // "New Patient" clears only the patient's fields.
  s.unlinkPatient();
  EXPECT_FALSE(s.isLinked());
  EXPECT_EQ(s.existingUhid, std::nullopt);
  EXPECT_EQ(s.patientName, QString());
  // The patient was Female; unlinking goes back to the starting gender and the starting age of 30
  // years, not to blank fields.
  EXPECT_EQ(s.gender, QStringLiteral("Male"));
  EXPECT_EQ(s.area, QString());
  EXPECT_EQ(s.ageYears, QStringLiteral("30"));
  EXPECT_EQ(s.visitType, QStringLiteral("Emergency"));
  EXPECT_EQ(s.selectedTestIds, QList<qint64>{3});

  // A second report of today stands in for an entry saved meanwhile. The reset counts again and
  // gives 2 + 1 = 3, replacing the 77 typed by hand.
  ErpStoreTestAccess::setReports(*store, {reportCreated(1, QStringLiteral("2026-12-14T08:00:00.000")),
                                          reportCreated(2, QStringLiteral("2026-12-14T09:00:00.000"))});
  s.resetForm(*store, derived);
  EXPECT_EQ(s.visitType, QStringLiteral("OPD / Walk-In"));
  EXPECT_EQ(s.brokerName, QString());
  EXPECT_FALSE(s.isStat);
  EXPECT_TRUE(s.selectedTestIds.isEmpty());
  EXPECT_EQ(s.discount, QStringLiteral("0"));
  EXPECT_FALSE(s.isPercentDiscount);
  // Both the text and the edited flag must go. A flag left behind would stop the paid amount from
  // following the next entry's net.
  EXPECT_EQ(s.paid, QString());
  EXPECT_FALSE(s.paidEdited);
  EXPECT_EQ(s.branchId, 11);
  EXPECT_EQ(s.daySr, QStringLiteral("3"));
  // Carried over to the next entry.
  EXPECT_EQ(s.sampleType, QStringLiteral("Urine"));
  EXPECT_EQ(s.sampleCollectionStatus, QStringLiteral("Home Collection"));
  EXPECT_EQ(s.collectedBy, QStringLiteral("Ravi"));
  EXPECT_EQ(s.paymentMode, QStringLiteral("UPI"));
  EXPECT_EQ(s.selectedCategory, QStringLiteral("Biochemistry"));
  EXPECT_EQ(s.testSearch, QStringLiteral("lft"));
}

// The list starts with Self, followed by the active doctors under their trimmed names, one choice
// per name. Doctors with a blank name are left out.
TEST_F(TestEntryStateTest, ReferralChoicesKeepTheCurrentReferral) {
  // The name has outer spaces and the clinic is blank, so the label must be trimmed and show only
  // the specialization in brackets.
  ReferralDoctorModel mehta = doctor(1, QStringLiteral(" Dr. Mehta "));
  mehta.specialization = QStringLiteral("Cardiology");
  mehta.clinicHospitalName = QStringLiteral(" ");
  mehta.commissionPercentage = 15;
  // After trimming, this is the same name as the doctor before. The first one wins, so the badge
  // is "15%" and not the fixed rate.
  ReferralDoctorModel twin = doctor(2, QStringLiteral("Dr. Mehta"));
  twin.commissionType = QStringLiteral("fixed_per_test");
  twin.fixedRatePerTest = 50;
  ReferralDoctorModel rao = doctor(3, QStringLiteral("Dr. Rao"));
  rao.clinicHospitalName = QStringLiteral("City Clinic");
  rao.specialization = QStringLiteral("GP");
  rao.commissionType = QStringLiteral("fixed_per_test");
  rao.fixedRatePerTest = 50;
  const QList<ReferralDoctorModel> doctors{mehta, twin, doctor(4, QStringLiteral("  ")), rao,
                                           doctor(5, QStringLiteral("Dr. Old"), false)};

  // With Self as the current referral nothing has to be kept, so the inactive doctor does not
  // appear.
  const QList<ReferralChoice> plain = ReferralChoices::build(doctors, QStringLiteral("Self"));
  const QList<ReferralChoice> expected{
      {QStringLiteral("Self"), QStringLiteral("Self (Direct Walk-In)"), true, std::nullopt, false},
      {QStringLiteral("Dr. Mehta"), QStringLiteral("Dr. Mehta (Cardiology)"), false, QStringLiteral("15%"), false},
      {QStringLiteral("Dr. Rao"), QStringLiteral("Dr. Rao (GP • City Clinic)"), false, QStringLiteral("₹50/test"),
       true},
  };
  EXPECT_EQ(plain, expected);

  // An inactive doctor's name (or a vanished one) stays as the last choice, without a badge.
  for (const char *kept : {"Dr. Old", "Dr. Gone"}) {
    // The current referral must stay selectable although no active doctor has that name; otherwise
    // opening the list would lose it. That makes three regular choices plus one.
    const QList<ReferralChoice> withKept = ReferralChoices::build(doctors, QString::fromUtf8(kept));
    ASSERT_EQ(withKept.size(), 4);
    EXPECT_EQ(withKept.last(),
              (ReferralChoice{QString::fromUtf8(kept), QString::fromUtf8(kept), false, std::nullopt, false}));
    EXPECT_EQ(ReferralChoices::selected(withKept, QString::fromUtf8(kept)), QString::fromUtf8(kept));
  }
  // A name that has no choice in the list selects Self.
  EXPECT_EQ(ReferralChoices::selected(plain, QStringLiteral("Dr. Gone")), QStringLiteral("Self"));
}

// Pins the request body key by key: first a minimal new patient, then an existing one with the
// optional fields filled, then single changes to the minimal form.
TEST_F(TestEntryStateTest, EntryBodiesKeyByKey) {
  const QList<TestCatalogItem> catalog{entryTest(3, 300), entryTest(7, 450.5)};
  const QList<BranchModel> oneBranch{branch(11, QStringLiteral("Main"))};

  // A minimal new patient, with the defaults left as they start.
  TestEntryScreenState minimal;
  minimal.daySr = QStringLiteral("4");
  minimal.reportDate = QStringLiteral("2026-12-14");
  minimal.patientName = QStringLiteral("  Ravi Kumar ");
  minimal.setTestSelected(7, true, catalog);
  minimal.setTestSelected(3, true, catalog);
  // Test 7 is taken out and chosen again, which leaves it after 3; the body lists the ids as 3, 7.
  minimal.setTestSelected(7, false, catalog);
  minimal.setTestSelected(7, true, catalog);
  minimal.syncAgeFromYmd();
  // Optional fields left empty, such as area or uhid, have no key at all, while phone, address and
  // clinical notes are sent as empty strings. The branch is null because none is chosen and the
  // list is empty. Paid follows the net, 300 + 450.5 = 750.5.
  const Json expectedMinimal = Json::parse(R"({
    "day_sr_no": 4, "title": "Mr.", "patient_name": "Ravi Kumar", "phone": "", "age": 30, "age_unit": "Years",
    "age_years": 30, "age_months": 0, "age_days": 0, "gender": "Male", "visit_type": "OPD / Walk-In",
    "source": "Inside", "sample_collection_status": "Collected at Lab", "sample_type": "Whole Blood / EDTA",
    "report_date": "2026-12-14", "report_time": "05:00 PM", "address": "", "referred_by": "Self",
    "clinical_notes": "", "is_emergency": false, "branch_id": null, "test_ids": [3, 7],
    "discount_amount": 0.0, "discount_reason": "", "surcharge_amount": 0.0, "round_off_amount": 0.0,
    "paid_amount": 750.5, "payment_mode": "Cash"})");
  EXPECT_EQ(minimal.entryBody({}, catalog), expectedMinimal);
  // Comparing values alone would accept 0 for 0.0; the text tells them apart.
  EXPECT_EQ(minimal.entryBody({}, catalog).dump(), expectedMinimal.dump()); // key order and number kinds

  // An existing patient with every optional field, an emergency visit.
  TestEntryScreenState full = minimal;
  PatientModel p;
  p.id = 42;
  p.patientId = QStringLiteral("QOR-P00042");
  p.title = QStringLiteral("Mrs.");
  p.name = QStringLiteral("Asha Rao");
  p.phone = QStringLiteral(" 98765 ");
  p.gender = QStringLiteral("Female");
  // Applying the patient comes first because it overwrites the age boxes, the ID proof and the
  // referral, which are set by hand afterwards.
  full.applyPatient(p);
  full.ageYears = QStringLiteral("1");
  full.ageMonths = QStringLiteral("6");
  full.ageDays = QStringLiteral("0");
  // 1 year and 6 months give an age of 1 Years, while the body also carries the three parts on
  // their own.
  full.syncAgeFromYmd();
  full.visitType = QStringLiteral("Emergency");
  full.source = QStringLiteral("Camp");
  full.collectedBy = QStringLiteral(" Ravi ");
  full.address = QStringLiteral(" 12 MG Road ");
  full.area = QStringLiteral("Hebbal");
  full.tpa = QStringLiteral("Star");
  full.hospitalName = QStringLiteral("City Clinic");
  full.idProofType = QStringLiteral("PAN");
  full.idProofNumber = QStringLiteral("ABCDE1234F");
  full.brokerName = QStringLiteral("Agent K");
  full.husbandName = QStringLiteral("Kiran");
  full.lmpDate = QStringLiteral("2026-11-01");
  full.pregnancyWeeks = QStringLiteral("6 Wks");
  full.setReferredBy(QStringLiteral("Dr. Rao"));
  full.clinicalNotes = QStringLiteral(" Fasting ");
  full.caseHistory = QStringLiteral("Diabetic");
  full.branchId = 12;
  // 10 % of 750.5 is 75.05. The body carries this amount, not the percentage.
  full.applyQuickDiscount(10, catalog);
  full.discountReason = QStringLiteral("Staff");
  full.discountGivenBy = QStringLiteral("Dr. Admin");
  full.setSurchargeText(QStringLiteral("20"), catalog);
  // The round-off depends on the discount and the surcharge, so it comes after both: 750.5 - 75.05
  // + 20 = 695.45, which needs -0.45 to reach 695. The paid amount follows to 695.
  full.autoRoundOff(catalog);
  full.paymentMode = QStringLiteral("Bank Transfer");
  // The list offers only branch 11, but the chosen 12 is what goes out.
  const Json body = full.entryBody(oneBranch, catalog);
  const Json expectedFull = Json::parse(R"({
    "existing_patient_id": 42, "uhid": "QOR-P00042", "day_sr_no": 4, "title": "Mrs.", "patient_name": "Asha Rao",
    "phone": "98765", "age": 1, "age_unit": "Years", "age_years": 1, "age_months": 6, "age_days": 0,
    "gender": "Female", "visit_type": "Emergency", "source": "Camp", "sample_collection_status": "Collected at Lab",
    "sample_type": "Whole Blood / EDTA", "sample_collected_by": "Ravi", "report_date": "2026-12-14",
    "report_time": "05:00 PM", "address": "12 MG Road", "area": "Hebbal", "tpa": "Star",
    "hospital_name": "City Clinic", "id_proof_type": "PAN", "id_proof_number": "ABCDE1234F",
    "broker_name": "Agent K", "husband_name": "Kiran", "lmp_date": "2026-11-01", "pregnancy_weeks": "6 Wks",
    "referred_by": "Dr. Rao", "clinical_notes": "Fasting", "case_history": "Diabetic", "is_emergency": true,
    "branch_id": 12, "test_ids": [3, 7], "discount_amount": 75.05, "discount_reason": "Staff",
    "discount_given_by": "Dr. Admin", "surcharge_amount": 20.0, "round_off_amount": -0.45,
    "paid_amount": 695.0, "payment_mode": "Bank Transfer"})");
  // is_emergency is true through the visit type alone; the STAT flag was not set on this form.
  EXPECT_EQ(body.dump(), expectedFull.dump());

  // Keys that drop out or change with single fields.
  struct Variant {
    const char *name;
    std::function<void(TestEntryScreenState &)> change;
    const char *key;
    Json value; // null: the key is absent
  };
  // The day serial is dropped unless it is a number above zero, but a blank referral is replaced
  // by Self. A typed 9999 is cut to the net of 750.5. The discount is set with an empty catalog,
  // which does not disturb the result because the body works out the money again from the catalog
  // it is given.
  const Variant variants[] = {
      {"Day Sr. not a number", [](auto &s) { s.daySr = QStringLiteral("abc"); }, "day_sr_no", nullptr},
      {"Day Sr. zero", [](auto &s) { s.daySr = QStringLiteral("0"); }, "day_sr_no", nullptr},
      {"Day Sr. negative", [](auto &s) { s.daySr = QStringLiteral("-3"); }, "day_sr_no", nullptr},
      {"no title", [](auto &s) { s.title.clear(); }, "title", nullptr},
      {"blank report time", [](auto &s) { s.reportTime = QStringLiteral("  "); }, "report_time", nullptr},
      {"blank referral sends Self", [](auto &s) { s.setReferredBy(QStringLiteral(" ")); }, "referred_by", "Self"},
      {"STAT on", [](auto &s) { s.isStat = true; }, "is_emergency", true},
      {"branch chosen", [](auto &s) { s.branchId = 5; }, "branch_id", 5},
      {"unknown gender is sent", [](auto &s) { s.gender = QStringLiteral("Trans"); }, "gender", "Trans"},
      {"edited paid is sent clamped", [](auto &s) { s.typePaid(QStringLiteral("9999")); }, "paid_amount", 750.5},
      {"NaN paid is sent as 0", [](auto &s) { s.typePaid(QStringLiteral("NaN")); }, "paid_amount", 0.0},
      {"inf discount is 0", [](auto &s) { s.setDiscountText(QStringLiteral("inf"), {}); }, "discount_amount", 0.0},
  };
  for (const Variant &v : variants) {
    SCOPED_TRACE(v.name);
    // Each variant starts from its own copy, so one change cannot leak into the next.
    TestEntryScreenState s = minimal;
    v.change(s);
    const Json b = s.entryBody({}, catalog);
    if (v.value.is_null()) {
      EXPECT_FALSE(b.contains(v.key));
    } else {
      ASSERT_TRUE(b.contains(v.key));
      // The texts are compared, so an amount sent as 0 instead of 0.0 would fail.
      EXPECT_EQ(b[v.key].dump(), v.value.dump());
    }
  }
  // Without a chosen branch the lab's first one goes.
  EXPECT_EQ(minimal.entryBody(oneBranch, catalog)["branch_id"], 11);
}

// A number typed as the approver is offered as a discount instead, but only while there is no
// discount yet.
TEST_F(TestEntryStateTest, DiscountPromptOnlyForANumericApproverWithoutDiscount) {
  const QList<TestCatalogItem> catalog{entryTest(3, 300)};
  struct Row {
    const char *approver, *discount;
    std::optional<QString> prompt;
  };
  // The prompt needs a finite number above zero, so "0", "-5", "NaN" and "inf" give none. The
  // offered text is trimmed, " 12.5 " becoming "12.5", and an existing discount of 10 suppresses
  // it.
  const Row rows[] = {
      {"50", "0", QStringLiteral("50")}, {" 12.5 ", "0", QStringLiteral("12.5")},
      {"Dr. Admin", "0", std::nullopt},  {"0", "0", std::nullopt},
      {"-5", "0", std::nullopt},         {"NaN", "0", std::nullopt},
      {"50", "10", std::nullopt},        {"inf", "0", std::nullopt},
  };
  for (const Row &r : rows) {
    TestEntryScreenState s;
    s.setTestSelected(3, true, catalog);
    s.discountGivenBy = QString::fromUtf8(r.approver);
    s.setDiscountText(QString::fromUtf8(r.discount), catalog);
    EXPECT_EQ(s.discountPromptValue(catalog), r.prompt) << r.approver << " / " << r.discount;
  }
  TestEntryScreenState s;
  s.setTestSelected(3, true, catalog);
  // Percent mode is on beforehand to show that the prompt's value is taken as a flat amount: 300 -
  // 50 leaves 250, where 50 % would leave 150. The approver is emptied because its number has
  // become the discount.
  s.isPercentDiscount = true;
  s.discountGivenBy = QStringLiteral("50");
  s.applyPromptDiscount(QStringLiteral("50"), catalog);
  EXPECT_FALSE(s.isPercentDiscount);
  EXPECT_EQ(s.discount, QStringLiteral("50"));
  EXPECT_EQ(s.discountGivenBy, QString());
  EXPECT_EQ(s.paid, QStringLiteral("250"));
}

// Until the user types in the paid box, each money change rewrites it with the net. Typing stops
// that, and fullPaid() starts it again.
TEST_F(TestEntryStateTest, PaidFollowsTheNetUntilTyped) {
  const QList<TestCatalogItem> catalog{entryTest(1, 200), entryTest(2, 300), entryTest(3, 100.5)};
  TestEntryScreenState s;
  EXPECT_EQ(s.paid, QString()); // empty until the first money change
  s.setTestSelected(1, true, catalog);
  EXPECT_EQ(s.paid, QStringLiteral("200"));
  // Selecting a group adds to what is already chosen: 200 + 300 + 100.5 = 600.50.
  s.selectAll({2, 3}, true, catalog);
  EXPECT_EQ(s.selectedTestIds, (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(s.paid, QStringLiteral("600.50"));
  s.typePaid(QStringLiteral("500"));
  s.selectAll({2, 3}, false, catalog);
  EXPECT_EQ(s.paid, QStringLiteral("500")); // the box keeps what was typed
  // Only test 1 is left, so the amount counted as paid is held to the net of 200 although the box
  // still says 500.
  EXPECT_DOUBLE_EQ(s.billing(catalog).paidAmount, 200);
  // With the typed amount in force, neither the percent switch nor the round-off may rewrite the
  // box.
  s.setPercentDiscount(true, catalog);
  s.setRoundOffText(QStringLiteral("1"), catalog);
  EXPECT_EQ(s.paid, QStringLiteral("500"));
  s.fullPaid(catalog);
  EXPECT_FALSE(s.paidEdited);
  // The discount is still 0, so the net is 200 plus the round-off of 1.
  EXPECT_EQ(s.paid, QStringLiteral("201"));
  // The box follows again: 200 + 9.5 + 1 = 210.50.
  s.setSurchargeText(QStringLiteral("9.5"), catalog);
  EXPECT_EQ(s.paid, QStringLiteral("210.50"));
}
