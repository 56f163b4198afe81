// The local steps of the store's changes, without a store or a server: each
// domain's offline apply (lists and payload in, lists out) and its answer
// apply, with the payloads a damaged queue or a wrong form can hold.
#include "services/store/changes/store_changes.h"

#include "models/clock.h"
#include "models/commission_money.h"

#include <gtest/gtest.h>
#include <functional>

using namespace StoreChanges;

namespace {

// 2026-03-14 10:20:30.456 local time; one reading for every stamp.
OfflineContext context() {
  OfflineContext c = OfflineContext::at(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30, 456)));
  c.recorder = QStringLiteral("Meena");
  c.labCode = QStringLiteral("QOR");
  c.labId = 7;
  return c;
}

// Names the lists that differ.
void expectSameLists(const StoreLists &got, const StoreLists &want) {
#define ERP_SAME(member) EXPECT_TRUE(got.member == want.member) << #member " differ"
  ERP_SAME(dashboard);
  ERP_SAME(branches);
  ERP_SAME(tests);
  ERP_SAME(doctors);
  ERP_SAME(commissions);
  ERP_SAME(patients);
  ERP_SAME(reports);
  ERP_SAME(samples);
  ERP_SAME(inventoryItems);
  ERP_SAME(stockLogs);
  ERP_SAME(expenses);
  ERP_SAME(incomes);
  ERP_SAME(financeSummary);
  ERP_SAME(testMasterCategories);
  ERP_SAME(staff);
  ERP_SAME(allStaff);
  ERP_SAME(staffStats);
  ERP_SAME(doctorTransactions);
#undef ERP_SAME
  EXPECT_TRUE(got == want);
}

struct OfflineCase {
  const char *name;
  OfflineApply apply;
  Json payload;
  std::function<void(StoreLists &)> expect; // the lists in, changed as the apply must change them
  bool kept = true;
};

// Runs each case on `in` and compares all the lists with what it expects.
void runOffline(const StoreLists &in, const std::vector<OfflineCase> &cases) {
  for (const OfflineCase &c : cases) {
    SCOPED_TRACE(c.name);
    StoreLists lists = in;
    const OfflineResult done = c.apply(lists, c.payload, context());
    StoreLists expected = in;
    if (c.expect) c.expect(expected);
    EXPECT_EQ(done.kept, c.kept);
    expectSameLists(lists, expected);
  }
}

// ---- Doctors -------------------------------------------------------------------

ReferralDoctorModel doctor(qint64 id, const char *name, double paid = 0, double pending = 0) {
  return ReferralDoctorModel::fromJson({{"id", id},
                                        {"name", name},
                                        {"clinic_hospital_name", "City Clinic"},
                                        {"paid_payout", paid},
                                        {"pending_payout", pending},
                                        {"is_active", true},
                                        {"commission_percentage", 10}});
}

DoctorCommissionModel commission(qint64 id, qint64 doctorId, double amount, double paid) {
  return DoctorCommissionModel::fromJson({{"id", id},
                                          {"referral_doctor_id", doctorId},
                                          {"doctor", {{"name", "Dr Rao"}, {"clinic_hospital_name", "Rao Clinic"}}},
                                          {"patient", {{"name", "Asha"}}},
                                          {"report", {{"report_number", "R-9"}}},
                                          {"commission_amount", amount},
                                          {"paid_amount", paid},
                                          {"status", paid > 0 ? "partial" : "pending"}});
}

StoreLists doctorLists() {
  StoreLists l;
  l.doctors = {doctor(6, "Dr Rao", 10, 90), doctor(8, "Dr Sen")};
  l.commissions = {commission(31, 6, 50, 10), commission(32, 8, 40, 0), commission(33, 6, 50, 0)};
  return l;
}

DoctorCommissionModel paid(DoctorCommissionModel c, double part, double total, const char *status,
                           const char *mode = "Cash", const char *reference = "", const char *notes = "") {
  c.paidAmount = total;
  c.status = QString::fromLatin1(status);
  c.paidAt = context().stamp();
  c.paymentReference = QString::fromLatin1(reference);
  c.notes = QString::fromLatin1(notes);
  c.paymentHistory.append(Json{{"amount", part},
                               {"payment_mode", mode},
                               {"payment_reference", reference},
                               {"notes", notes},
                               {"paid_at", context().stamp().toStdString()}});
  return c;
}

DoctorTransactionModel ledgerRow(qint64 commissionId, qint64 doctorId, const char *doctorName,
                                 std::optional<QString> clinic, const char *patient, double amount,
                                 std::optional<QString> reportNumber = std::nullopt) {
  DoctorTransactionModel t;
  t.commissionId = commissionId;
  t.doctorId = doctorId;
  t.doctorName = QString::fromLatin1(doctorName);
  t.clinic = std::move(clinic);
  t.patientName = QString::fromLatin1(patient);
  t.reportNumber = std::move(reportNumber);
  t.commissionStatus = QStringLiteral("PENDING");
  t.amount = amount;
  t.paymentMode = QStringLiteral("Cash");
  t.paymentReference = QString();
  t.notes = QString();
  t.recordedBy = QStringLiteral("Meena");
  t.paidAtFormatted = QStringLiteral("2026-03-14 10:20");
  return t;
}

} // namespace

TEST(StoreChangesDoctors, OfflineApplies) {
  const Json payout = {{"doctor_id", 6}, {"paid_amount", 55}, {"payment_mode", "Cash"}, {"payment_reference", ""}};
  const std::vector<OfflineCase> cases = {
      {"a new doctor takes the local id and the form's fields",
       saveDoctorOffline,
       {{"name", "Dr Iyer"}, {"phone", "98"}, {"commission_type", "fixed"}, {"fixed_rate_per_test", 50}},
       [](StoreLists &l) {
         ReferralDoctorModel d;
         d.id = context().localId;
         d.name = QStringLiteral("Dr Iyer");
         d.phone = QStringLiteral("98");
         d.commissionType = QStringLiteral("fixed");
         d.fixedRatePerTest = 50;
         d.isActive = true;
         l.doctors.prepend(d);
       }},
      {"a new doctor saved inactive is inactive",
       saveDoctorOffline,
       {{"name", "Dr Iyer"}, {"is_active", false}},
       [](StoreLists &l) {
         ReferralDoctorModel d;
         d.id = context().localId;
         d.name = QStringLiteral("Dr Iyer");
         d.commissionType = QStringLiteral("percentage");
         d.isActive = false;
         l.doctors.prepend(d);
       }},
      {"an edit changes what the form holds and keeps the rest",
       saveDoctorOffline,
       {{"id", 6}, {"name", "Dr Rao K"}, {"phone", "99"}, {"is_active", false}},
       [](StoreLists &l) {
         l.doctors[0].name = QStringLiteral("Dr Rao K");
         l.doctors[0].phone = QStringLiteral("99");
         l.doctors[0].isActive = false;
       }},
      {"a number that is no number keeps the cached one; a name is read as text",
       saveDoctorOffline,
       {{"id", 6}, {"commission_percentage", "ten"}, {"name", 12}},
       [](StoreLists &l) { l.doctors[0].name = QStringLiteral("12"); }},
      {"an edit of a doctor not cached changes nothing", saveDoctorOffline, {{"id", 77}, {"name", "X"}}, nullptr},
      {"an edit whose id is text changes nothing", saveDoctorOffline, {{"id", "6"}, {"name", "X"}}, nullptr},
      {"a status switch flips the flag",
       toggleDoctorOffline,
       {{"doctor_id", 8}},
       [](StoreLists &l) { l.doctors[1].isActive = false; }},
      {"a status switch of an unknown doctor changes nothing", toggleDoctorOffline, {{"doctor_id", 5}}, nullptr},
      {"a status switch without an id changes nothing", toggleDoctorOffline, Json::object(), nullptr},
      {"a delete takes the doctor out",
       deleteDoctorApply,
       {{"doctor_id", 6}},
       [](StoreLists &l) { l.doctors.removeFirst(); }},
      {"a delete of an unknown or unnamed doctor changes nothing", deleteDoctorApply, {{"doctor_id", "6"}}, nullptr},
      {"a payout spreads over the doctor's commissions in list order and leaves a ledger row", disburseDoctorOffline,
       payout,
       [](StoreLists &l) {
         l.doctors[0].paidPayout = 65;
         l.doctors[0].pendingPayout = 35;
         l.commissions[0] = paid(l.commissions[0], 40, 50, "paid");
         l.commissions[2] = paid(l.commissions[2], 15, 15, "partial");
         l.doctorTransactions.prepend(
             ledgerRow(0, 6, "Dr Rao", QStringLiteral("City Clinic"), "Disbursed (Offline)", 55));
       }},
      {"a payout past the commissions applies the surplus to none; the balance never goes below 0",
       disburseDoctorOffline,
       {{"doctor_id", 6}, {"paid_amount", 120}, {"payment_mode", "Cash"}, {"payment_reference", ""}},
       [](StoreLists &l) {
         l.doctors[0].paidPayout = 130;
         l.doctors[0].pendingPayout = 0;
         l.commissions[0] = paid(l.commissions[0], 40, 50, "paid");
         l.commissions[2] = paid(l.commissions[2], 50, 50, "paid");
         l.doctorTransactions.prepend(
             ledgerRow(0, 6, "Dr Rao", QStringLiteral("City Clinic"), "Disbursed (Offline)", 120));
       }},
      {"a payout for a doctor not cached is still in the ledger",
       disburseDoctorOffline,
       {{"doctor_id", 99}, {"paid_amount", 5}, {"payment_mode", "Cash"}},
       [](StoreLists &l) {
         l.doctorTransactions.prepend(ledgerRow(0, 99, "Referral Doctor", std::nullopt, "Disbursed (Offline)", 5));
       }},
      {"a payment of one commission pays it and its doctor",
       disburseCommissionOffline,
       {{"commission_id", 31}, {"paid_amount", 40}, {"payment_mode", "Cash"}, {"payment_reference", ""}},
       [](StoreLists &l) {
         l.doctors[0].paidPayout = 50;
         l.doctors[0].pendingPayout = 50;
         l.commissions[0] = paid(l.commissions[0], 40, 50, "paid");
         l.doctorTransactions.prepend(
             ledgerRow(31, 6, "Dr Rao", QStringLiteral("Rao Clinic"), "Asha", 40, QStringLiteral("R-9")));
       }},
      {"a payment of a commission not cached leaves only its ledger row",
       disburseCommissionOffline,
       {{"commission_id", 5}, {"paid_amount", 1}, {"payment_mode", "Cash"}},
       [](StoreLists &l) {
         l.doctorTransactions.prepend(ledgerRow(5, 0, "Referral Doctor", std::nullopt, "Patient", 1));
       }},
  };
  runOffline(doctorLists(), cases);
}

TEST(StoreChangesDoctors, PartPaymentsFollowTheMoneyRuleNotTheBinaryNoise) {
  // 0.10 then 0.70 of 0.80: the commission is paid and the doctor owes
  // nothing, as the server has it, though 0.1 + 0.7 is not 0.8 in binary.
  StoreLists l;
  l.doctors = {doctor(6, "Dr Rao", 0, 0.8)};
  l.commissions = {commission(31, 6, 0.8, 0)};
  for (const double part : {0.1, 0.7})
    disburseCommissionOffline(l, {{"commission_id", 31}, {"paid_amount", part}, {"payment_mode", "Cash"}}, context());
  EXPECT_EQ(l.commissions.at(0).status, QStringLiteral("paid"));
  EXPECT_EQ(CommissionMoney::of(l.commissions.at(0)).unpaid, 0.0);
  EXPECT_EQ(l.doctors.at(0).pendingPayout, 0.0) << "not the noise 0.8 - 0.1 - 0.7 leaves";
  EXPECT_EQ(l.doctorTransactions.size(), 2);
}

TEST(StoreChangesDoctors, ADeleteAnsweredTakesTheDoctorOutAsOffline) {
  StoreLists l = doctorLists();
  sameOnAnswer<deleteDoctorApply>(l, {{"message", "Deleted"}}, {{"doctor_id", 8}});
  ASSERT_EQ(l.doctors.size(), 1);
  EXPECT_EQ(l.doctors.at(0).id, 6);
  EXPECT_FALSE(deleteDoctor.refetch != Refetch::none) << "a delete reads no list again";
  EXPECT_TRUE(addDoctor.refetch == Refetch::doctors && !addDoctor.answerApply) << "a save fetches the doctors";
}
