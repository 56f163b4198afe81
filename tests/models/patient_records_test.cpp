/*
 * Pins how patient, report line and report records are read from server JSON, written back, copied
 * and shown. Most tests feed text or a small object to fromJson, check the fields it fills, then
 * compare toJson with a full golden string, which fixes key order and number form as well as
 * values. Reading that written form back must give an equal record, apart from fields that are
 * read but not written, which the tests clear first. Other tests take tables of cases through the
 * display, price and balance rules. The last one checks by address when a shared patient is
 * copied.
 */
#include "models/patient_records.h"

#include <gtest/gtest.h>

namespace {

// Despite its name this also parses the report lines and whole reports used further down.
Json patientObj(const char *text) { return Json::parse(text); }

// Mixes value kinds on purpose: numbers sent as text, a phone sent as a number, a null age_days, a
// nested branch and a key the record does not know. The golden test and the copyWith test both
// read it.
const char *kFullPatient = R"({
  "id": "41", "patient_id": "UHID-0041", "title": "Mrs.", "name": "Asha Rao", "age": "34", "age_unit": "Years",
  "age_years": 34, "age_months": "2", "age_days": null, "gender": "Female", "phone": 9876543210,
  "email": "asha@example.in", "address": "12 MG Road", "area": "Kothrud", "tpa": "Star Health",
  "hospital_name": "City Clinic", "id_proof_type": "Aadhaar", "id_proof_number": "1234", "husband_name": "Ravi Rao",
  "referred_by": "Dr. Mehta", "formatted_referred_by": "Dr. Mehta, MD", "branch_id": "3",
  "branch": {"id": 3, "name": "City Branch"}, "reports_count": 5, "created_at": "2026-12-01 10:15:00",
  "server_only_key": true
})";

} // namespace

// Separates two kinds of absent field: phone, email and created_at are written as null, while
// title, area or age_years leave no key at all.
TEST(PatientRecord, EmptyObjectWritesDefaultsAndOnlyAlwaysKeys) {
  // The dump is compared as text, so a change in the order in which toJson adds its keys fails
  // here even when the values stay right.
  EXPECT_EQ(PatientModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"patient_id":"UHID-PENDING","name":"","age":0,"age_unit":"Years","gender":"Male",)"
            R"("phone":null,"email":null,"address":null,"referred_by":null,"branch_id":null,"reports_count":0,)"
            R"("created_at":null})");
}

// Values come back in the record's own kinds: id "41" becomes the number 41 and phone 9876543210
// becomes text. The null age_days, the nested branch and server_only_key do not appear in the
// output.
TEST(PatientRecord, FullServerObjectGoldenAndRoundTrip) {
  const PatientModel p = PatientModel::fromJson(patientObj(kFullPatient));
  EXPECT_EQ(p.branchName, QString("City Branch"));
  EXPECT_EQ(
      p.toJson().dump(),
      R"({"id":41,"patient_id":"UHID-0041","title":"Mrs.","name":"Asha Rao","age":34,"age_unit":"Years",)"
      R"("age_years":34,"age_months":2,"gender":"Female","phone":"9876543210","email":"asha@example.in",)"
      R"("address":"12 MG Road","area":"Kothrud","tpa":"Star Health","hospital_name":"City Clinic",)"
      R"("id_proof_type":"Aadhaar","id_proof_number":"1234","husband_name":"Ravi Rao","referred_by":"Dr. Mehta",)"
      R"("formatted_referred_by":"Dr. Mehta, MD","branch_id":3,"reports_count":5,"created_at":"2026-12-01 10:15:00"})");
  // The branch name is read only from the server's nested object.
  PatientModel withoutBranch = p;
  // toJson writes branch_id but no branch object, so the name cannot survive a round trip and must
  // be cleared from the expected record.
  withoutBranch.branchName.reset();
  EXPECT_EQ(PatientModel::fromJson(p.toJson()), withoutBranch);
  // Ties two sets of defaults together: those fromJson uses for missing keys and those of a newly
  // made PatientModel. Changing one without the other fails here.
  EXPECT_EQ(PatientModel::fromJson(Json::object()), PatientModel{});
}

TEST(PatientRecord, LenientFieldReading) {
  // One wrong value for each rule: text that is no number, a branch that is not an object, and an
  // empty phone, which reads as absent.
  const PatientModel p = PatientModel::fromJson({{"age_years", "abc"}, {"branch", "City"}, {"phone", ""}});
  EXPECT_EQ(p.ageYears, 0); // unreadable text is 0, not null
  EXPECT_EQ(p.toJson()["age_years"], 0);
  // A year count of 0 is set but gives no part to show, so the text falls back to the default age
  // 0 with its unit "Years".
  EXPECT_EQ(p.ageDisplay(), "0 Years");
  EXPECT_EQ(p.branchName, std::nullopt);
  EXPECT_EQ(p.phone, std::nullopt);
}

TEST(PatientRecord, DisplayNameCases) {
  struct Case {
    std::optional<QString> title;
    QString name;
    QString expected;
  };
  // The name is trimmed, and the trimmed title goes in front unless the name already opens with
  // one. The check ignores case, so "mr. test patient" under "Mr." stays as it is, and "Mrs Test
  // Patient" gets no "Mr". Trimming covers the no-break space, and a blank name gives an empty
  // text with no lone title.
  const Case cases[] = {
      {QString("Mr."), " mr. test patient ", "mr. test patient"},
      {QString("Dr"), "Test Patient", "Dr Test Patient"},
      {QString(" "), "  Test Patient ", "Test Patient"},
      {std::nullopt, "Test Patient", "Test Patient"},
      {QString("Mr"), "Mrs Test Patient", "Mrs Test Patient"},
      {QString(" Ms. "), "\u00a0Riya\u00a0", "Ms. Riya"},
      {QString("Mr."), "   ", ""},
  };
  for (const auto &c : cases) {
    PatientModel p;
    p.title = c.title;
    p.name = c.name;
    // The name is added to the failure message because the loop would otherwise not tell which row
    // failed.
    EXPECT_EQ(p.displayName(), c.expected) << c.name.toStdString();
  }
}

TEST(PatientRecord, AgeDisplayCases) {
  struct Case {
    std::optional<qint64> y, m, d;
    qint64 age;
    QString unit, expected;
  };
  // Years, months and days are joined from the parts above zero, so 5, 0, 12 gives "5 Y 12 D".
  // When no part is above zero, as with 0, -1, 0, the plain age and its unit are shown instead: "7
  // Days".
  const Case cases[] = {
      {5, 3, std::nullopt, 5, "Years", "5 Y 3 M"},
      {std::nullopt, 2, 10, 0, "Years", "2 M 10 D"},
      {5, 0, 12, 5, "Years", "5 Y 12 D"},
      {std::nullopt, std::nullopt, std::nullopt, 34, "Years", "34 Years"},
      {0, -1, 0, 7, "Days", "7 Days"},
  };
  for (const auto &c : cases) {
    PatientModel p;
    p.ageYears = c.y;
    p.ageMonths = c.m;
    p.ageDays = c.d;
    p.age = c.age;
    p.ageUnit = c.unit;
    EXPECT_EQ(p.ageDisplay(), c.expected);
  }
}

// An unset field in the patch means "keep", so copyWith cannot be used to empty a field; code that
// needs that resets the field on the record itself.
TEST(PatientRecord, CopyWithAppliesGivenValuesAndNeverClears) {
  const PatientModel p = PatientModel::fromJson(patientObj(kFullPatient));
  const PatientModel same = p.copyWith({});
  EXPECT_EQ(same, p);
  // Designated initialisers must follow the order in which the patch type declares its fields, so
  // reordering those fields breaks this line at compile time.
  const PatientModel c = p.copyWith({.name = QString("Asha R"), .age = 35, .ageYears = 35, .phone = QString("1")});
  EXPECT_EQ(c.name, "Asha R");
  EXPECT_EQ(c.age, 35);
  EXPECT_EQ(c.ageYears, 35);
  EXPECT_EQ(c.ageMonths, 2);
  EXPECT_EQ(c.phone, QString("1"));
  EXPECT_EQ(c.email, p.email);
  EXPECT_EQ(c.branchName, p.branchName);
  EXPECT_EQ(c.title, p.title);
}

// ---- report lines -----------------------------------------------------------

TEST(ReportItemRecord, EmptyObjectGolden) {
  // Absent texts are written as null here, but the test_catalog_ keys other than the id are left
  // out. The price is a double, so it prints as 0.0 and not 0.
  EXPECT_EQ(
      DiagnosticReportItemModel::fromJson(Json::object()).toJson().dump(),
      R"({"id":0,"diagnostic_report_id":0,"test_catalog_id":null,"test_name":"","test_code":null,"category":null,)"
      R"("sample_type":null,"method":null,"price":0.0,"result_value":null,"units":null,"reference_range":null,)"
      R"("is_abnormal":false,"remarks":null})");
}

// Once a test_catalog object is present, the flat test_catalog_name is not consulted, even though
// the object has no name of its own; catalogName therefore stays absent.
TEST(ReportItemRecord, NestedCatalogueWinsAndSuppliesMissingPrice) {
  const auto it = DiagnosticReportItemModel::fromJson(patientObj(R"({
    "id": 9, "diagnostic_report_id": "77", "test_catalog_id": 12, "test_name": "Haemoglobin", "test_code": "HB",
    "category": "Haematology", "price": 0, "result_value": "13.2", "units": "g/dL", "reference_range": "12-16",
    "is_abnormal": "no", "remarks": null, "sample_type": "Blood EDTA", "method": "Photometry",
    "test_catalog_name": "flat name is ignored",
    "test_catalog": {"code": "HB-01", "category": "Blood", "description": "d", "low_description": "low",
                     "high_description": "high", "price": "250"}
  })"));
  EXPECT_EQ(it.catalogName, std::nullopt);
  EXPECT_EQ(it.catalogCode, QString("HB-01"));
  EXPECT_EQ(it.catalogPrice, 250.0);
  // The line's own price of 0 counts as missing, so the catalogue's "250", read as a number, takes
  // its place.
  EXPECT_EQ(it.price, 250.0);
  EXPECT_EQ(
      it.toJson().dump(),
      R"({"id":9,"diagnostic_report_id":77,"test_catalog_id":12,"test_name":"Haemoglobin","test_code":"HB",)"
      R"("category":"Haematology","test_catalog_code":"HB-01","test_catalog_category":"Blood",)"
      R"("test_catalog_description":"d","test_catalog_low_description":"low","test_catalog_high_description":"high",)"
      R"("sample_type":"Blood EDTA","method":"Photometry","price":250.0,"result_value":"13.2","units":"g/dL",)"
      R"("reference_range":"12-16","is_abnormal":false,"remarks":null})");
  // The written form carries the catalogue texts flat and no catalogue price.
  DiagnosticReportItemModel expected = it;
  // No key is written for the catalogue price, so it is lost on reading back. The line's price is
  // kept, since 250.0 was already copied into it and written.
  expected.catalogPrice.reset();
  EXPECT_EQ(DiagnosticReportItemModel::fromJson(it.toJson()), expected);
}

TEST(ReportItemRecord, PriceRule) {
  struct Case {
    const char *json;
    double price;
  };
  // The line's own price wins when it is above zero, so 300 beats a catalogue price of 90.
  // Otherwise a catalogue price above zero is used: "abc" with 90 gives 90. Failing both, as with
  // 0 and -40, the price is 0, so a negative price does not get through from either side.
  const Case cases[] = {
      {R"({"price": 120.5})", 120.5},
      {R"({"price": -5})", 0.0},
      {R"({"price": "abc", "test_catalog": {"price": 90}})", 90.0},
      {R"({"price": -5, "test_catalog": {"price": null}})", 0.0},
      {R"({"price": 300, "test_catalog": {"price": 90}})", 300.0},
      {R"({"test_catalog": {"price": "180.25"}})", 180.25},
      {R"({"test_catalog": "not an object", "price": 0})", 0.0},
      {R"({"price": 0, "test_catalog": {"price": -40}})", 0.0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DiagnosticReportItemModel::fromJson(patientObj(c.json)).price, c.price) << c.json;
}

TEST(ReportItemRecord, CopyWithKeepsUnsetTexts) {
  DiagnosticReportItemModel it;
  it.resultValue = QString("5");
  it.remarks = QString("ok");
  const auto c = it.copyWith(true, QString("7"));
  EXPECT_TRUE(c.isAbnormal);
  EXPECT_EQ(c.resultValue, QString("7"));
  EXPECT_EQ(c.remarks, QString("ok"));
  // The abnormal flag is a plain argument and not an optional one, so each call sets it, and false
  // really clears it.
  EXPECT_FALSE(c.copyWith(false).isAbnormal);
}

// ---- reports ----------------------------------------------------------------

TEST(ReportRecord, EmptyObjectGolden) {
  // A report without any keys still gets working values: a pending number, status
  // "sample_collected", payment mode "Cash" and both print switches on. The patient is written as
  // null and the lines as an empty array.
  EXPECT_EQ(DiagnosticReportModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"report_number":"REP-PENDING","patient_id":0,"patient":null,"branch_id":null,)"
            R"("status":"sample_collected","payment_status":"paid","total_amount":0.0,"paid_amount":0.0,)"
            R"("discount_amount":0.0,"surcharge_amount":0.0,"round_off_amount":0.0,"payment_mode":"Cash",)"
            R"("referred_by":null,"clinical_notes":null,"is_emergency":false,"show_report_comments":true,)"
            R"("show_report_signatures":true,"qr_code_token":null,"verified_by_name":null,"sample_collected_at":null,)"
            R"("reported_at":null,"created_at":null,"items":[],"is_local_pending":false})");
}

TEST(ReportRecord, FullServerObjectGoldenAndRoundTrip) {
  const Json server = patientObj(R"({
    "id": 501, "report_number": "REP-2026-0501", "day_sr_no": "7", "patient_id": 41,
    "patient": {"id": 41, "patient_id": "UHID-0041", "name": "Asha Rao", "age": 34},
    "branch_id": 3, "branch": {"name": "City Branch"}, "status": "in_progress", "payment_status": "partial",
    "total_amount": "1200.50", "paid_amount": 500, "discount_amount": 100, "discount_given_by": "Manager",
    "surcharge_amount": 20, "round_off_amount": -0.5, "payment_mode": "UPI", "referred_by": "Dr. Mehta",
    "formatted_referred_by": "Dr. Mehta, MD", "source": "Walk-in", "area": "Kothrud", "tpa": "Star",
    "hospital_name": "City Clinic", "id_proof_type": "PAN", "id_proof_number": "AB12", "broker_name": "Agent",
    "lmp_date": "2026-11-01", "pregnancy_weeks": "6", "husband_name": "Ravi", "sample_collected_by": "Tech A",
    "clinical_notes": "Fasting", "case_history": "None", "is_emergency": 1, "show_report_comments": "0",
    "show_report_signatures": "yes", "qr_code_token": "tok123", "barcode": "BC501", "verified_by_name": "Dr. P",
    "sample_collected_at": "2026-12-01 09:00", "expected_report_at": "2026-12-02", "reported_at": null,
    "created_at": "2026-12-01 08:55",
    "items": [{"id": 1, "test_name": "CBC", "price": 400}, "junk"],
    "is_local_pending": false
  })");
  const DiagnosticReportModel r = DiagnosticReportModel::fromJson(server);
  // Must be an ASSERT, because the next check indexes the second line and would read past the end
  // of a shorter list.
  ASSERT_EQ(r.items.size(), 2);
  // The text "junk" is not dropped from the array but becomes a default line, so lines keep their
  // count and positions.
  EXPECT_EQ(r.items[1], DiagnosticReportItemModel{});
  EXPECT_EQ(r.branchName, QString("City Branch"));
  // Flags accept several forms: 1 and "yes" give true, "0" gives false. The texts "7" and
  // "1200.50" become numbers for day_sr_no and total_amount, while pregnancy_weeks stays the text
  // "6". The nested patient is written in its own full form, with defaults such as the gender
  // filled in.
  EXPECT_EQ(
      r.toJson().dump(),
      R"({"id":501,"report_number":"REP-2026-0501","day_sr_no":7,"patient_id":41,)"
      R"("patient":{"id":41,"patient_id":"UHID-0041","name":"Asha Rao","age":34,"age_unit":"Years","gender":"Male",)"
      R"("phone":null,"email":null,"address":null,"referred_by":null,"branch_id":null,"reports_count":0,"created_at":null},)"
      R"("branch_id":3,"status":"in_progress","payment_status":"partial","total_amount":1200.5,"paid_amount":500.0,)"
      R"("discount_amount":100.0,"discount_given_by":"Manager","surcharge_amount":20.0,"round_off_amount":-0.5,)"
      R"("payment_mode":"UPI","referred_by":"Dr. Mehta","formatted_referred_by":"Dr. Mehta, MD","source":"Walk-in",)"
      R"("area":"Kothrud","tpa":"Star","hospital_name":"City Clinic","id_proof_type":"PAN","id_proof_number":"AB12",)"
      R"("broker_name":"Agent","lmp_date":"2026-11-01","pregnancy_weeks":"6","husband_name":"Ravi",)"
      R"("sample_collected_by":"Tech A","clinical_notes":"Fasting","case_history":"None","is_emergency":true,)"
      R"("show_report_comments":false,"show_report_signatures":true,"qr_code_token":"tok123","barcode":"BC501",)"
      R"("verified_by_name":"Dr. P","sample_collected_at":"2026-12-01 09:00","expected_report_at":"2026-12-02",)"
      R"("reported_at":null,"created_at":"2026-12-01 08:55","items":[)"
      R"({"id":1,"diagnostic_report_id":0,"test_catalog_id":null,"test_name":"CBC","test_code":null,"category":null,)"
      R"("sample_type":null,"method":null,"price":400.0,"result_value":null,"units":null,"reference_range":null,)"
      R"("is_abnormal":false,"remarks":null},)"
      R"({"id":0,"diagnostic_report_id":0,"test_catalog_id":null,"test_name":"","test_code":null,"category":null,)"
      R"("sample_type":null,"method":null,"price":0.0,"result_value":null,"units":null,"reference_range":null,)"
      R"("is_abnormal":false,"remarks":null}],"is_local_pending":false})");
  DiagnosticReportModel expected = r;
  expected.branchName.reset(); // never written
  EXPECT_EQ(DiagnosticReportModel::fromJson(r.toJson()), expected);
}

TEST(ReportRecord, PrintSwitchesHonourKeyPresence) {
  struct Case {
    const char *json;
    bool expected;
  };
  // A missing key leaves the switch on, but a key that is present is read as a flag, and null or
  // an unknown word such as "maybe" reads as off. Testing for the key must therefore come before
  // reading its value.
  const Case cases[] = {
      {R"({})", true},
      {R"({"show_report_comments": null, "show_report_signatures": null})", false},
      {R"({"show_report_comments": "0", "show_report_signatures": "0"})", false},
      {R"({"show_report_comments": "yes", "show_report_signatures": "yes"})", true},
      {R"({"show_report_comments": "maybe", "show_report_signatures": "maybe"})", false},
  };
  for (const auto &c : cases) {
    const auto r = DiagnosticReportModel::fromJson(patientObj(c.json));
    EXPECT_EQ(r.showReportComments, c.expected) << c.json;
    EXPECT_EQ(r.showReportSignatures, c.expected) << c.json;
  }
}

TEST(ReportRecord, NonObjectNestedValuesCountAsAbsent) {
  // An object, a text and a number each stand where the array of lines belongs; none of them may
  // yield a line.
  for (const char *items : {R"({"a":1})", R"("CBC")", "12"}) {
    const Json j = {{"items", Json::parse(items)}, {"patient", "Asha"}, {"branch", 3}};
    const auto r = DiagnosticReportModel::fromJson(j);
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_EQ(r.patient, std::nullopt);
    EXPECT_EQ(r.branchName, std::nullopt);
    EXPECT_EQ(r.toJson()["items"], Json::array());
  }
}

TEST(ReportRecord, BalanceDueCases) {
  struct Case {
    double total, discount, surcharge, roundOff, paid, due;
  };
  // Due is total less discount plus surcharge plus round-off, floored at 0, then less the paid
  // amount, floored at 0 again. So 1000 - 50 + 20 - 0.5 - 500 gives 469.5. The first floor matters
  // for 500 less 600 with -50 paid: the net is 0, and the refund alone makes 50 due.
  const Case cases[] = {
      {1000, 100, 0, 0, 950, 0}, {500, 600, 0, 0, 0, 0},     {1000, 50, 20, -0.5, 500, 469.5},
      {500, 600, 0, 0, -50, 50}, {100, 0, 0, -0.4, 0, 99.6}, {0, 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    DiagnosticReportModel r;
    r.totalAmount = c.total;
    r.discountAmount = c.discount;
    r.surchargeAmount = c.surcharge;
    r.roundOffAmount = c.roundOff;
    r.paidAmount = c.paid;
    EXPECT_DOUBLE_EQ(r.balanceDue(), c.due) << c.total << " " << c.paid;
  }
}

TEST(ReportRecord, CopyWithChangesOnlyGivenFields) {
  const DiagnosticReportModel r = DiagnosticReportModel::fromJson(
      {{"id", 5}, {"status", "completed"}, {"paid_amount", 100}, {"clinical_notes", "n"}, {"barcode", "B"}});
  EXPECT_EQ(r.copyWith({}), r);
  DiagnosticReportItemModel line;
  line.testName = "CBC";
  // An explicit false counts as a given value and differs from an unset switch: comments go off,
  // while the signatures switch keeps the true it had from its missing key.
  const auto c = r.copyWith({.paidAmount = 300.0, .showReportComments = false, .items = QList{line}});
  EXPECT_EQ(c.paidAmount, 300.0);
  EXPECT_FALSE(c.showReportComments);
  EXPECT_TRUE(c.showReportSignatures);
  EXPECT_EQ(c.items, QList{line});
  EXPECT_EQ(c.status, "completed");
  EXPECT_EQ(c.clinicalNotes, QString("n"));
  EXPECT_EQ(c.barcode, QString("B"));
}

// A report's patient may be the very record another holder keeps (the
// patients list): changing it through the report copies it first, and
// copies of the report share it until one of them changes it.
TEST(ReportRecord, ASharedPatientIsCopiedBeforeItChanges) {
  PatientModel listed;
  listed.id = 7;
  listed.name = QStringLiteral("Asha");
  const auto held = std::make_shared<const PatientModel>(listed);

  DiagnosticReportModel r;
  r.patient = SharedRecord<PatientModel>::share(held);
  // Comparing shared pointers compares addresses, so an equal copy of the patient would fail this
  // check.
  EXPECT_EQ(std::as_const(r).patient.shared(), held) << "held, not copied";
  EXPECT_EQ(r.patient, listed);

  DiagnosticReportModel copy = r;
  // Writing through the copy must first give it a patient of its own, since at this point the
  // copy, r and held all lead to one record.
  copy.patient->name = QStringLiteral("Bala");
  EXPECT_EQ(held->name, QStringLiteral("Asha")) << "the list's record never changes";
  EXPECT_EQ(r.patient->name, QStringLiteral("Asha"));
  EXPECT_EQ(copy.patient->name, QStringLiteral("Bala"));
  EXPECT_FALSE(copy == r);

  // A patient of the report's own, held by one report alone, changes in place.
  DiagnosticReportModel own;
  own.patient = listed;
  // The address is taken through a const view, so that looking at the record does not itself ask
  // for write access. The same address after the change shows that no copy was made.
  const PatientModel *before = &*std::as_const(own).patient;
  own.patient->age = 40;
  EXPECT_EQ(&*std::as_const(own).patient, before);
  const DiagnosticReportModel ownCopy = own;
  // The record is now shared with ownCopy, so the same kind of write that worked in place above
  // has to copy first.
  own.patient->age = 41;
  EXPECT_EQ(ownCopy.patient->age, 40) << "a copy keeps what it had";

  own.patient.reset();
  EXPECT_EQ(own.patient, std::nullopt);
  EXPECT_EQ(own.patient.toOptional(), std::nullopt);
}
