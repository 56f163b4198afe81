/*
 * Checks how referral doctors, their commissions and their payout transactions are read from JSON,
 * written back and turned into short rate labels. Golden strings fix the exact output of three
 * record types, and reading that output again must give an equal record. Tables of cases then
 * cover the fall-backs between rate fields and the rounding in labels. Reading is lenient almost
 * throughout: a wrong kind of value becomes a default or null, but a list field holding something
 * that is neither a list nor null throws RecordFormatError.
 */
#include "models/doctor_records.h"
#include "models/record_error.h"

#include <gtest/gtest.h>

namespace {
// Gives the tests a parsed value from literal text; text that is not valid JSON throws before any
// record is read.
Json doctorObj(const char *text) { return Json::parse(text); }
} // namespace

// Absent optional fields are written as null, never left out, so the set of keys stays the same.
// tests_count defaults to 1, unlike commissions_count, which starts at 0, and payment_history is
// written as an empty list, not null.
TEST(DoctorRecords, EmptyObjectGoldens) {
  EXPECT_EQ(ReferralDoctorModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"name":"","clinic_hospital_name":null,"phone":null,"email":null,"specialization":null,)"
            R"("commission_type":"percentage","commission_percentage":0.0,"fixed_rate_per_test":0.0,)"
            R"("bank_upi_details":null,"is_active":true,"commissions_count":0,"total_earned":0.0,"paid_payout":0.0,)"
            R"("pending_payout":0.0})");
  EXPECT_EQ(
      DoctorCommissionModel::fromJson(Json::object()).toJson().dump(),
      R"({"id":0,"referral_doctor_id":0,"doctor":{"name":null,"clinic_hospital_name":null,"bank_upi_details":null},)"
      R"("patient":{"name":null,"patient_id":null},"report":{"report_number":null},"diagnostic_report_id":null,)"
      R"("total_bill_amount":0.0,"commission_type":"percentage","commission_rate":0.0,"tests_count":1,)"
      R"("commission_percentage":0.0,"commission_amount":0.0,"paid_amount":0.0,"status":"pending","paid_at":null,)"
      R"("created_at":null,"payment_reference":null,"notes":null,"payment_history":[]})");
  // This type's defaults are display texts, such as "Doctor", "N/A", "Cash" and "-". Its status
  // default is the upper-case "PENDING", where a commission's is the lower-case "pending".
  EXPECT_EQ(DoctorTransactionModel::fromJson(Json::object()).toJson().dump(),
            R"({"commission_id":0,"doctor_id":0,"doctor_name":"Doctor","clinic":null,"patient_name":"N/A",)"
            R"("patient_pid":null,"report_id":null,"report_number":null,"report_url":null,"total_bill_amount":0.0,)"
            R"("commission_amount":0.0,"commission_paid":0.0,"commission_unpaid":0.0,"commission_status":"PENDING",)"
            R"("amount":0.0,"payment_mode":"Cash","payment_reference":null,"notes":null,"recorded_by":null,)"
            R"("paid_at_formatted":"-"})");
  EXPECT_EQ(ReferralDoctorModel::fromJson(Json::object()), ReferralDoctorModel{});
  EXPECT_EQ(DoctorCommissionModel::fromJson(Json::object()), DoctorCommissionModel{});
  EXPECT_EQ(DoctorTransactionModel::fromJson(Json::object()), DoctorTransactionModel{});
  // The payout history as a whole is compared only as a record here; its fields are checked in
  // PayoutHistoryReading.
  EXPECT_EQ(DoctorTransactionData::fromJson(Json::object()), DoctorTransactionData{});
}

TEST(DoctorRecords, FullServerObjectsGoldenAndRoundTrip) {
  // Amounts given as text or as whole numbers both end up as doubles: "10" is written as 10.0 and
  // 1000 as 1000.0. The empty email becomes null, "0" reads as inactive, and the unknown
  // created_at is dropped.
  const auto doctor = ReferralDoctorModel::fromJson(doctorObj(R"({
    "id": "7", "name": "Dr. Mehta", "clinic_hospital_name": "Mehta Clinic", "phone": "98", "email": "",
    "specialization": "MD", "commission_type": "fixed_per_test", "commission_percentage": "10",
    "fixed_rate_per_test": 50.5, "bank_upi_details": "mehta@upi", "is_active": "0", "commissions_count": 12,
    "total_earned": "1500.25", "paid_payout": 1000, "pending_payout": 500.25, "created_at": "ignored"})"));
  EXPECT_EQ(doctor.toJson().dump(),
            R"({"id":7,"name":"Dr. Mehta","clinic_hospital_name":"Mehta Clinic","phone":"98","email":null,)"
            R"("specialization":"MD","commission_type":"fixed_per_test","commission_percentage":10.0,)"
            R"("fixed_rate_per_test":50.5,"bank_upi_details":"mehta@upi","is_active":false,"commissions_count":12,)"
            R"("total_earned":1500.25,"paid_payout":1000.0,"pending_payout":500.25})");
  EXPECT_EQ(ReferralDoctorModel::fromJson(doctor.toJson()), doctor);

  // commission_rate 8 and commission_percentage 10 are kept as separate values, neither
  // overwriting the other. Payment history entries are carried through as raw JSON, so the amount
  // stays 50 where a typed field would give 50.0. An entry that is no object, here "junk", becomes
  // {} and keeps its place in the list.
  const auto commission = DoctorCommissionModel::fromJson(doctorObj(R"({
    "id": 90, "referral_doctor_id": "7",
    "doctor": {"id": 7, "name": "Dr. Mehta", "clinic_hospital_name": "Mehta Clinic", "bank_upi_details": "mehta@upi"},
    "patient": {"id": 41, "name": "Asha Rao", "patient_id": "UHID-0041"},
    "report": {"id": 501, "report_number": "REP-501"}, "diagnostic_report_id": 501, "total_bill_amount": "1200",
    "commission_type": "percentage", "commission_rate": "8", "tests_count": "3", "commission_percentage": 10,
    "commission_amount": 96, "paid_amount": 50, "status": "partial", "paid_at": "2026-12-02",
    "created_at": "2026-12-01", "payment_reference": "UTR1", "notes": "first",
    "payment_history": [{"amount": 50, "payment_mode": "UPI"}, "junk"]})"));
  EXPECT_EQ(commission.toJson().dump(),
            R"({"id":90,"referral_doctor_id":7,)"
            R"("doctor":{"name":"Dr. Mehta","clinic_hospital_name":"Mehta Clinic","bank_upi_details":"mehta@upi"},)"
            R"("patient":{"name":"Asha Rao","patient_id":"UHID-0041"},"report":{"report_number":"REP-501"},)"
            R"("diagnostic_report_id":501,"total_bill_amount":1200.0,"commission_type":"percentage",)"
            R"("commission_rate":8.0,"tests_count":3,"commission_percentage":10.0,"commission_amount":96.0,)"
            R"("paid_amount":50.0,"status":"partial","paid_at":"2026-12-02","created_at":"2026-12-01",)"
            R"("payment_reference":"UTR1","notes":"first","payment_history":[{"amount":50,"payment_mode":"UPI"},{}]})");
  EXPECT_EQ(DoctorCommissionModel::fromJson(commission.toJson()), commission);

  // report_id arrives as text and is written as the number 501, the status keeps its upper case,
  // and the unknown key "extra" is ignored.
  const auto row = DoctorTransactionModel::fromJson(doctorObj(R"({
    "commission_id": 90, "doctor_id": 7, "doctor_name": "Dr. Mehta", "clinic": "Mehta Clinic",
    "patient_name": "Asha Rao", "patient_pid": "UHID-0041", "report_id": "501", "report_number": "REP-501",
    "report_url": "https://lab.example/r/501", "total_bill_amount": 1200, "commission_amount": 96,
    "commission_paid": 50, "commission_unpaid": 46, "commission_status": "PARTIAL", "amount": "50",
    "payment_mode": "UPI", "payment_reference": "UTR1", "notes": "n", "recorded_by": "Admin",
    "paid_at_formatted": "02 Dec 2026, 10:00 AM", "extra": [1]})"));
  EXPECT_EQ(row.toJson().dump(),
            R"({"commission_id":90,"doctor_id":7,"doctor_name":"Dr. Mehta","clinic":"Mehta Clinic",)"
            R"("patient_name":"Asha Rao","patient_pid":"UHID-0041","report_id":501,"report_number":"REP-501",)"
            R"("report_url":"https://lab.example/r/501","total_bill_amount":1200.0,"commission_amount":96.0,)"
            R"("commission_paid":50.0,"commission_unpaid":46.0,"commission_status":"PARTIAL","amount":50.0,)"
            R"("payment_mode":"UPI","payment_reference":"UTR1","notes":"n","recorded_by":"Admin",)"
            R"("paid_at_formatted":"02 Dec 2026, 10:00 AM"})");
  EXPECT_EQ(DoctorTransactionModel::fromJson(row.toJson()), row);
}

// A missing or null commission_rate takes the commission_percentage, but one that is present and
// unreadable reads as 0: with a percentage of 12, null gives 12 and "n/a" gives 0. tests_count
// falls back to 1 when absent or unreadable, yet an explicit 0 is kept.
TEST(DoctorRecords, CommissionRateAndTestCountFallBacks) {
  struct Case {
    const char *json;
    double rate;
    qint64 tests;
  };
  const Case cases[] = {
      {R"({"commission_percentage": 12})", 12, 1},
      {R"({"commission_percentage": 12, "commission_rate": null})", 12, 1},
      {R"({"commission_percentage": 12, "commission_rate": "8"})", 8, 1},
      {R"({"commission_percentage": 12, "commission_rate": "n/a"})", 0, 1},
      {R"({"tests_count": 0})", 0, 0},
      {R"({"tests_count": "many"})", 0, 1},
  };
  for (const auto &c : cases) {
    const auto m = DoctorCommissionModel::fromJson(doctorObj(c.json));
    EXPECT_EQ(m.commissionRate, c.rate) << c.json;
    EXPECT_EQ(m.testsCount, c.tests) << c.json;
  }
}

TEST(DoctorRecords, CommissionLabels) {
  struct DoctorCase {
    QString type;
    double percentage, fixed;
    QString label;
    bool isFixed;
  };
  // Whole rupee amounts show no decimals, others show two, and percentages show at most one. Exact
  // ties round away from zero, 0.125 to 0.13 and 12.25 to 12.3, while 7.05 gives 7.0 because its
  // stored double lies just below the tie. The type is matched case-sensitively, so
  // "Fixed_Per_Test" is labelled as a percentage.
  const DoctorCase doctors[] = {
      {"fixed_per_test", 0, 50, "₹50/test", true},      {"fixed_per_test", 0, 50.5, "₹50.50/test", true},
      {"fixed_per_test", 0, 0.125, "₹0.13/test", true}, {"percentage", 15, 0, "15%", false},
      {"percentage", 12.5, 0, "12.5%", false},          {"percentage", 12.25, 0, "12.3%", false},
      {"Fixed_Per_Test", 10, 50, "10%", false},         {"", 7.05, 50, "7.0%", false},
  };
  for (const auto &c : doctors) {
    ReferralDoctorModel d;
    d.commissionType = c.type;
    d.commissionPercentage = c.percentage;
    d.fixedRatePerTest = c.fixed;
    EXPECT_EQ(d.isFixedRate(), c.isFixed) << c.type.toStdString();
    EXPECT_EQ(d.commissionLabel(), c.label) << c.type.toStdString();
  }

  struct CommissionCase {
    QString type;
    double rate, percentage;
    qint64 tests;
    QString label;
  };
  // The number in brackets is the test count, raised to 1 when it is lower, so 0 and -4 both show
  // (1); the rate is not multiplied by it. For percentages a rate above zero wins, 10 over 5, and
  // otherwise the percentage is shown, as with a rate of -2 and a percentage of 12.
  const CommissionCase commissions[] = {
      {"fixed_per_test", 50, 0, 3, "₹50/test (3)"},
      {"fixed_per_test", 75.5, 0, 1, "₹75.50/test (1)"},
      {"fixed_per_test", 0.125, 0, 1, "₹0.13/test (1)"},
      {"fixed_per_test", 0, 0, 0, "₹0/test (1)"},
      {"fixed_per_test", 20, 0, -4, "₹20/test (1)"},
      {"percentage", 10, 5, 1, "10%"},
      {"percentage", 7.5, 0, 1, "7.5%"},
      {"percentage", 0, 12.25, 1, "12.3%"},
      {"percentage", -2, 12, 1, "12%"},
      {"FIXED_PER_TEST", 50, 0, 3, "50%"},
  };
  for (const auto &c : commissions) {
    // The fields are set directly, so the fall-back seen here is rateLabel's own and not
    // fromJson's. The two add up: a rate of "n/a" beside a percentage of 12 is stored as 0 but
    // still labelled "12%".
    DoctorCommissionModel m;
    m.commissionType = c.type;
    m.commissionRate = c.rate;
    m.commissionPercentage = c.percentage;
    m.testsCount = c.tests;
    EXPECT_EQ(m.rateLabel(), c.label) << c.type.toStdString() << " " << c.rate;
  }
}

TEST(DoctorRecords, NestedValuesThatAreNotObjectsAreWrittenAsNullObjects) {
  // Text, a number and an array each stand where an object belongs. Their fields read as absent,
  // and the doctor's name is not taken from the bare text.
  const auto c = DoctorCommissionModel::fromJson({{"doctor", "Dr. Mehta"}, {"patient", 3}, {"report", {1, 2}}});
  EXPECT_EQ(c.doctorName, std::nullopt);
  EXPECT_EQ(c.doctorClinicHospitalName, std::nullopt);
  EXPECT_EQ(c.doctorBankUpiDetails, std::nullopt);
  const Json j = c.toJson();
  EXPECT_EQ(j["doctor"].dump(), R"({"name":null,"clinic_hospital_name":null,"bank_upi_details":null})");
  // Writing turns the odd inputs into objects of nulls, which must read back to the same record as
  // the odd inputs did.
  EXPECT_EQ(DoctorCommissionModel::fromJson(j), c);
}

TEST(DoctorRecords, OnlyStrictListsOfTheWrongTypeThrow) {
  // An object, a text, a number and a boolean are each refused, including 0, which might otherwise
  // pass for "nothing". Callers of these two readers must be ready for the exception.
  for (const char *bad : {R"({"a": 1})", R"("none")", "0", "true"}) {
    EXPECT_THROW(DoctorCommissionModel::fromJson({{"payment_history", Json::parse(bad)}}), RecordFormatError) << bad;
    EXPECT_THROW(DoctorTransactionData::fromJson({{"transactions", Json::parse(bad)}}), RecordFormatError) << bad;
  }
  // Null is no error: it reads as an empty list, just as a missing key does, and is written back
  // as [].
  const auto c = DoctorCommissionModel::fromJson({{"payment_history", nullptr}});
  EXPECT_TRUE(c.paymentHistory.isEmpty());
  EXPECT_EQ(c.toJson()["payment_history"], Json::array());
  EXPECT_TRUE(DoctorTransactionData::fromJson({{"transactions", nullptr}}).transactions.isEmpty());
  // Everything else reads leniently, however odd.
  EXPECT_NO_THROW(DoctorTransactionData::fromJson({{"summary", "x"}, {"scope_name", 3}, {"doctor_id", "x"}}));
  // tests_count is the array [1] here and status an object. Only the absence of an exception is
  // checked, not the values these fields end up with.
  EXPECT_NO_THROW(DoctorCommissionModel::fromJson({{"doctor", 1}, {"tests_count", {1}}, {"status", {{"a", 1}}}}));
}

TEST(DoctorRecords, PayoutHistoryReading) {
  // A summary that is no object leaves the totals at zero, and the missing scope name gets its
  // default text.
  const auto empty = DoctorTransactionData::fromJson({{"summary", "oops"}});
  EXPECT_EQ(empty.scopeName, "All Referral Doctors");
  EXPECT_EQ(empty.totalCommission, 0.0);
  EXPECT_EQ(empty.transactionCount, 0);

  // The fields nested under summary land directly in the record. The totals are taken from there
  // and not added up from the rows, whose only readable amount is 50 against a total_commission of
  // 196.5.
  const auto d = DoctorTransactionData::fromJson(doctorObj(R"({
    "scope_name": "Dr. Mehta", "doctor_id": "7", "commission_id": null,
    "summary": {"total_commission": "196.5", "total_paid": 100, "total_unpaid": 96.5, "transaction_count": "2"},
    "transactions": [{"commission_id": 90, "amount": 50}, 4]})"));
  EXPECT_EQ(d.scopeName, "Dr. Mehta");
  EXPECT_EQ(d.doctorId, 7);
  EXPECT_EQ(d.commissionId, std::nullopt);
  EXPECT_EQ(d.totalCommission, 196.5);
  EXPECT_EQ(d.totalPaid, 100.0);
  EXPECT_EQ(d.totalUnpaid, 96.5);
  EXPECT_EQ(d.transactionCount, 2);
  // This has to stop the test on failure, since the lines below index into the list.
  ASSERT_EQ(d.transactions.size(), 2);
  EXPECT_EQ(d.transactions[0].amount, 50.0);
  // The stray 4 is not skipped: it becomes a default transaction, so rows keep the positions they
  // had in the input.
  EXPECT_EQ(d.transactions[1], DoctorTransactionModel{});
}
