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
  // Every call builds the same context from the same fixed time, so the context an apply runs with
  // and the one an expectation reads agree on `localId` and `stamp()`. A reading of the real clock
  // here would make the expected ids and stamps drift from the produced ones between two calls.
  OfflineContext c = OfflineContext::at(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30, 456)));
  c.recorder = QStringLiteral("Meena");
  c.labCode = QStringLiteral("QOR");
  c.labId = 7;
  return c;
}

// Names the lists that differ.
void expectSameLists(const StoreLists &got, const StoreLists &want) {
// `#member` puts the member's own name in the failure message. These are EXPECT checks, so one run
// reports each differing list instead of stopping at the first. A member added to `StoreLists`
// needs its own line below to be named when it differs.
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
  // The comparison of the whole struct backs up the lines above: a member that `operator==`
  // compares but that has no line of its own still fails here, only without its name.
  EXPECT_TRUE(got == want);
}

// One row of a table test. A null `expect` states that the apply must leave the lists exactly as
// they came in. `kept` defaults to true, so the rows that name an unknown id and change nothing
// still expect the apply to report its change as kept; a row that expects otherwise has to say so.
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
    // Each case works on its own copy of `in`, so no case sees what another changed and the order
    // of the rows has no effect. The expectation gets a second fresh copy, which is why its
    // indexes refer to the lists as they were before the apply.
    StoreLists lists = in;
    const OfflineResult done = c.apply(lists, c.payload, context());
    StoreLists expected = in;
    // Calling an empty `std::function` throws `std::bad_function_call`, so a row with a null
    // `expect` has to be skipped here; `expected` then stays equal to the input.
    if (c.expect) c.expect(expected);
    EXPECT_EQ(done.kept, c.kept);
    expectSameLists(lists, expected);
  }
}

// ---- Doctors -------------------------------------------------------------------

ReferralDoctorModel doctor(qint64 id, const char *name, double paid = 0, double pending = 0) {
  // The percentage is 10 and the clinic City Clinic for each doctor built here. The edit cases
  // leave out the clinic, so they also check that an edit does not wipe it.
  return ReferralDoctorModel::fromJson({{"id", id},
                                        {"name", name},
                                        {"clinic_hospital_name", "City Clinic"},
                                        {"paid_payout", paid},
                                        {"pending_payout", pending},
                                        {"is_active", true},
                                        {"commission_percentage", 10}});
}

// The nested doctor is Dr Rao of Rao Clinic whatever `doctorId` is. That clinic differs on purpose
// of comparison from the City Clinic of the cached doctors, so a ledger row shows which record its
// clinic came from. Status is "partial" for any paid amount above 0, so pass less than the full
// amount to keep the record consistent.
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

// The figures for doctor 6 fit together: 10 is paid, and commissions 31 and 33 leave 40 + 50 = 90
// open, the pending payout. Commission 32 belongs to doctor 8 and stands between the two, so a
// payout to doctor 6 has to step over it. Changing an amount here means working out the expected
// payouts below again.
StoreLists doctorLists() {
  StoreLists l;
  l.doctors = {doctor(6, "Dr Rao", 10, 90), doctor(8, "Dr Sen")};
  l.commissions = {commission(31, 6, 50, 10), commission(32, 8, 40, 0), commission(33, 6, 50, 0)};
  return l;
}

// Gives the commission as it must look after one payment. `part` is what this payment adds and
// goes into the history; `total` is the paid amount afterwards, earlier payments included. Both
// the total and the status are handed in rather than worked out, so the expectation does not
// repeat the arithmetic it is there to check. The commission is taken by value, so the caller's
// list changes only where the result is assigned back.
DoctorCommissionModel paid(DoctorCommissionModel c, double part, double total, const char *status,
                           const char *mode = "Cash", const char *reference = "", const char *notes = "") {
  c.paidAmount = total;
  c.status = QString::fromLatin1(status);
  c.paidAt = context().stamp();
  c.paymentReference = QString::fromLatin1(reference);
  c.notes = QString::fromLatin1(notes);
  // The history entry is appended, so earlier entries stay in front. Its `paid_at` is the same
  // stamp as the commission's `paidAt`, and the reference and notes are present even when empty; a
  // payload that leaves them out must still produce these keys.
  c.paymentHistory.append(Json{{"amount", part},
                               {"payment_mode", mode},
                               {"payment_reference", reference},
                               {"notes", notes},
                               {"paid_at", context().stamp().toStdString()}});
  return c;
}

// The ledger row one payment must leave. A missing `clinic` or `reportNumber` stays `nullopt`,
// which is not the same as an empty text when the rows are compared. The row's own id is not set
// here, so the apply is expected to leave it at the model's default.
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
  // Reference and notes are empty texts both for payloads that send an empty reference and for
  // those without the key.
  t.paymentReference = QString();
  t.notes = QString();
  t.recordedBy = QStringLiteral("Meena");
  // The ledger shows the time cut to the minute, so 10:20:30.456 becomes 10:20, while the
  // commission's `paidAt` takes the context's stamp.
  t.paidAtFormatted = QStringLiteral("2026-03-14 10:20");
  return t;
}

} // namespace

// Each row runs against a fresh `doctorLists()`, where index 0 is doctor 6 and index 1 is doctor
// 8. Ids given as text must match nothing: "6" does not find doctor 6, neither for an edit nor for
// a delete.
TEST(StoreChangesDoctors, OfflineApplies) {
  const Json payout = {{"doctor_id", 6}, {"paid_amount", 55}, {"payment_mode", "Cash"}, {"payment_reference", ""}};
  const std::vector<OfflineCase> cases = {
      {"a new doctor takes the local id and the form's fields",
       saveDoctorOffline,
       {{"name", "Dr Iyer"}, {"phone", "98"}, {"commission_type", "fixed"}, {"fixed_rate_per_test", 50}},
       [](StoreLists &l) {
         // The expected doctor starts from a default model and sets only what the form gave, so a
         // field the form left out must keep the model's default. The form says nothing about the
         // flag, and a new doctor must then be active.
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
         // The form names no commission type, so the apply has to fill in "percentage"; the case
         // before shows that a type the form does name is taken instead.
         d.commissionType = QStringLiteral("percentage");
         d.isActive = false;
         l.doctors.prepend(d);
       }},
      {"an edit changes what the form holds and keeps the rest",
       saveDoctorOffline,
       {{"id", 6}, {"name", "Dr Rao K"}, {"phone", "99"}, {"is_active", false}},
       [](StoreLists &l) {
         // The edit changes the doctor in place, so its position in the list stays. The payouts,
         // the clinic and the percentage are not in the form and must come through unchanged.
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
         // The payout of 55 moves the doctor from 10 to 65 paid and from 90 to 35 pending.
         // Commission 31 has 50 - 10 = 40 open and takes that first; the remaining 15 go to
         // commission 33, which ends at 15 of 50. Commission 32, between them, is another doctor's
         // and stays as it is.
         l.doctors[0].paidPayout = 65;
         l.doctors[0].pendingPayout = 35;
         l.commissions[0] = paid(l.commissions[0], 40, 50, "paid");
         l.commissions[2] = paid(l.commissions[2], 15, 15, "partial");
         // A payout leaves a single ledger row for the whole sum, not one for each commission it
         // touched. It therefore has commission id 0 and a fixed text in place of a patient, and
         // it takes its clinic from the cached doctor.
         l.doctorTransactions.prepend(
             ledgerRow(0, 6, "Dr Rao", QStringLiteral("City Clinic"), "Disbursed (Offline)", 55));
       }},
      {"a payout past the commissions applies the surplus to none; the balance never goes below 0",
       disburseDoctorOffline,
       {{"doctor_id", 6}, {"paid_amount", 120}, {"payment_mode", "Cash"}, {"payment_reference", ""}},
       [](StoreLists &l) {
         // Of the 120, commission 31 takes 40 and commission 33 takes 50, which leaves 30 that no
         // commission can hold. The doctor's paid payout still grows by the full sum, 10 + 120 =
         // 130, and the ledger row shows 120 as well. The pending payout would be 90 - 120 = -30
         // and stops at 0.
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
         // The payment of 40 moves the doctor from 10 to 50 paid and from 90 to 50 pending. It
         // closes commission 31, whose open part was exactly 50 - 10 = 40; commission 33 of the
         // same doctor is not touched, unlike in a payout.
         l.doctors[0].paidPayout = 50;
         l.doctors[0].pendingPayout = 50;
         l.commissions[0] = paid(l.commissions[0], 40, 50, "paid");
         // Clinic, patient and report number come from the commission's nested records here. That
         // is why the row says Rao Clinic, while the payout rows above say City Clinic from the
         // doctor.
         l.doctorTransactions.prepend(
             ledgerRow(31, 6, "Dr Rao", QStringLiteral("Rao Clinic"), "Asha", 40, QStringLiteral("R-9")));
       }},
      {"a payment of a commission not cached leaves only its ledger row",
       disburseCommissionOffline,
       {{"commission_id", 5}, {"paid_amount", 1}, {"payment_mode", "Cash"}},
       [](StoreLists &l) {
         // The doctor is only known through the commission, so without it the row has doctor id 0
         // and general names. No doctor's payouts can move either, which the unchanged lists
         // confirm.
         l.doctorTransactions.prepend(ledgerRow(5, 0, "Referral Doctor", std::nullopt, "Patient", 1));
       }},
  };
  runOffline(doctorLists(), cases);
}

TEST(StoreChangesDoctors, PartPaymentsFollowTheMoneyRuleNotTheBinaryNoise) {
  // 0.10 then 0.70 of 0.80: the commission is paid and the doctor owes
  // nothing, as the server has it, though 0.1 + 0.7 is not 0.8 in binary.
  StoreLists l;
  // The pending payout equals the one open commission, so both must reach 0 together after the two
  // payments.
  l.doctors = {doctor(6, "Dr Rao", 0, 0.8)};
  l.commissions = {commission(31, 6, 0.8, 0)};
  // Both payments run on the same lists, because the second has to start from what the first left
  // behind. In binary 0.1 + 0.7 falls just short of 0.8, so a plain comparison of paid with owed
  // would leave the commission at "partial".
  for (const double part : {0.1, 0.7})
    disburseCommissionOffline(l, {{"commission_id", 31}, {"paid_amount", part}, {"payment_mode", "Cash"}}, context());
  EXPECT_EQ(l.commissions.at(0).status, QStringLiteral("paid"));
  EXPECT_EQ(CommissionMoney::of(l.commissions.at(0)).unpaid, 0.0);
  EXPECT_EQ(l.doctors.at(0).pendingPayout, 0.0) << "not the noise 0.8 - 0.1 - 0.7 leaves";
  // Each part payment leaves its own ledger row, even when the commission is the same.
  EXPECT_EQ(l.doctorTransactions.size(), 2);
}

TEST(StoreChangesDoctors, ADeleteAnsweredTakesTheDoctorOutAsOffline) {
  StoreLists l = doctorLists();
  // The answer holds only a message and names no doctor, so the id has to come from the payload,
  // the third argument. `sameOnAnswer` turns the offline apply into an answer apply, so both paths
  // remove the doctor by the same code.
  sameOnAnswer<deleteDoctorApply>(l, {{"message", "Deleted"}}, {{"doctor_id", 8}});
  ASSERT_EQ(l.doctors.size(), 1);
  EXPECT_EQ(l.doctors.at(0).id, 6);
  EXPECT_FALSE(deleteDoctor.refetch != Refetch::none) << "a delete reads no list again";
  // The two ways of taking in an answer are set against each other here: a delete needs no new
  // list because its apply already removed the doctor, while a save writes nothing from the answer
  // and relies on the list being fetched again.
  EXPECT_TRUE(addDoctor.refetch == Refetch::doctors && !addDoctor.answerApply) << "a save fetches the doctors";
}

// ---- Expenses and income ---------------------------------------------------------

TEST(StoreChangesFinance, OfflineAppliesRecountTheTotals) {
  // The starting figures agree with each other: 1000 from patients plus 200 other income is 1200
  // gross, and 1200 - 300 is 900 net. The one expense and the one income account for the 300 and
  // the 200, so a recount from the lists gives the same totals before any change.
  StoreLists in;
  in.expenses = {ExpenseModel::fromJson({{"id", 4}, {"title", "Rent"}, {"amount", 300}})};
  in.incomes = {IncomeModel::fromJson({{"id", 5}, {"title", "Camp"}, {"amount", 200}})};
  in.financeSummary = FinanceSummary::fromJson({{"total_patient_revenue", 1000},
                                                {"total_other_income", 200},
                                                {"gross_revenue", 1200},
                                                {"total_expenses", 300},
                                                {"net_profit", 900}});
  // Patient revenue stays at 1000 in these cases, since neither an expense nor an income touches
  // it. Gross follows from the other income and net from both, so a case names only the two sums
  // that its list decides.
  auto totals = [](StoreLists &l, double expenses, double other) {
    l.financeSummary.totalExpenses = expenses;
    l.financeSummary.totalOtherIncome = other;
    l.financeSummary.grossRevenue = 1000 + other;
    l.financeSummary.netProfit = 1000 + other - expenses;
  };
  const std::vector<OfflineCase> cases = {
      {"an expense without a date is today's, in cash",
       addExpenseOffline,
       {{"title", "Gloves"}, {"amount", 50}},
       [&](StoreLists &l) {
         // The form gives a title and an amount only. Category, date and payment mode are filled
         // in by the apply, and the date is the day of the context, not that of the machine
         // running the test.
         ExpenseModel e;
         e.id = context().localId;
         e.category = QStringLiteral("Operational");
         e.title = QStringLiteral("Gloves");
         e.amount = 50;
         e.expenseDate = QStringLiteral("2026-03-14");
         e.paymentMode = QStringLiteral("Cash");
         l.expenses.prepend(e);
         // 300 + 50 = 350 in expenses, which brings the net profit to 1200 - 350 = 850; the gross
         // revenue does not move.
         totals(l, 350, 200);
       }},
      {"an amount that is no number counts 0",
       addExpenseOffline,
       {{"title", "Pens"}, {"amount", "a lot"}},
       [&](StoreLists &l) {
         // No amount is set on the expected expense, so it stays at the model's default. The row
         // is still added to the list although it brings nothing to the totals.
         ExpenseModel e;
         e.id = context().localId;
         e.category = QStringLiteral("Operational");
         e.title = QStringLiteral("Pens");
         e.expenseDate = QStringLiteral("2026-03-14");
         e.paymentMode = QStringLiteral("Cash");
         l.expenses.prepend(e);
         totals(l, 300, 200);
       }},
      {"a deleted expense leaves the totals",
       deleteExpenseOffline,
       {{"expense_id", 4}},
       [&](StoreLists &l) {
         l.expenses.clear();
         // The only expense is gone, so expenses fall to 0 and the net profit rises to the full
         // 1200.
         totals(l, 0, 200);
       }},
      {"a delete of an unknown expense only recounts",
       deleteExpenseOffline,
       {{"expense_id", 9}},
       [&](StoreLists &l) { totals(l, 300, 200); }},
      {"an income adds to the gross revenue",
       addIncomeOffline,
       {{"title", "Rent in"}, {"amount", 100}, {"income_date", "2026-03-01"}},
       [&](StoreLists &l) {
         // Income has its own defaults: "Other Income" as the category and "Bank Transfer" as the
         // mode, where an expense gets "Operational" and "Cash". The date in the form wins over
         // the context's day.
         IncomeModel i;
         i.id = context().localId;
         i.category = QStringLiteral("Other Income");
         i.title = QStringLiteral("Rent in");
         i.amount = 100;
         i.incomeDate = QStringLiteral("2026-03-01");
         i.paymentMode = QStringLiteral("Bank Transfer");
         l.incomes.prepend(i);
         // Other income becomes 200 + 100 = 300, so gross is 1300 and net 1300 - 300 = 1000.
         totals(l, 300, 300);
       }},
      {"a deleted income leaves the gross revenue",
       deleteIncomeOffline,
       {{"income_id", 5}},
       [&](StoreLists &l) {
         l.incomes.clear();
         // Without the 200 of other income the gross falls back to the 1000 from patients, and the
         // net is 1000 - 300 = 700.
         totals(l, 300, 0);
       }},
      {"a delete naming no income only recounts",
       deleteIncomeOffline,
       {{"income_id", nullptr}},
       [&](StoreLists &l) { totals(l, 300, 200); }},
  };
  runOffline(in, cases);
}

// ---- Samples and inventory -------------------------------------------------------

TEST(StoreChangesSamples, OfflineAndAnswerApplies) {
  StoreLists in;
  in.samples = {SampleTrackingModel::fromJson({{"id", 3}, {"barcode", "S3"}, {"status", "collected"}})};
  in.inventoryItems = {InventoryItemModel::fromJson(
      {{"id", 2}, {"name", "Gloves"}, {"unit", "Box"}, {"current_stock", 4}, {"min_alert_stock", 1}})};
  // Builds the log row a movement must leave. `quantity` is the amount asked for, not the change
  // in the level, so a movement that is cut off at 0 is still logged in full. Passing null for
  // `name` or `unit` leaves that field unset, as expected for an item that is not in the cache.
  auto log = [](double quantity, const char *type, const char *name = "Gloves", const char *unit = "Box",
                qint64 item = 2) {
    InventoryStockLogModel l;
    l.id = context().localId;
    l.inventoryItemId = item;
    if (name) l.itemName = QString::fromLatin1(name);
    if (unit) l.itemUnit = QString::fromLatin1(unit);
    l.type = QString::fromLatin1(type);
    l.quantity = quantity;
    l.userName = QStringLiteral("Meena");
    l.createdAt = context().stamp();
    return l;
  };
  const std::vector<OfflineCase> cases = {
      {"a sample made offline is collected now by whoever is signed in",
       createSampleOffline,
       {{"patient_id", 12}, {"sample_type", "Serum"}},
       [](StoreLists &l) {
         SampleTrackingModel s;
         s.id = context().localId;
         // With no server to issue a barcode, the sample's is made from the local id, which ties
         // the two together. The patient is stored by id only; the expected sample has no other
         // patient details.
         s.barcode = QStringLiteral("SMP-") + QString::number(context().localId);
         s.patientId = 12;
         s.sampleType = QStringLiteral("Serum");
         s.collectedAt = context().stamp();
         s.collectedBy = QStringLiteral("Meena");
         s.status = QStringLiteral("collected");
         l.samples.prepend(s);
       }},
      {"a status moves the cached sample",
       sampleStatusOffline,
       {{"sample_id", 3}, {"status", "received"}},
       [](StoreLists &l) { l.samples[0] = l.samples.at(0).copyWith(QStringLiteral("received")); }},
      {"a status of an unknown sample changes nothing",
       sampleStatusOffline,
       {{"sample_id", 4}, {"status", "x"}},
       nullptr},
      {"stock in adds to the level and is logged",
       stockMovementOffline,
       {{"is_stock_in", true}, {"inventory_item_id", 2}, {"quantity", 3}},
       [&](StoreLists &l) {
         // 4 + 3 = 7 for the level, with the movement put first in the log.
         l.inventoryItems[0].currentStock = 7;
         l.stockLogs.prepend(log(3, "stock_in"));
       }},
      {"stock out never takes the level below 0",
       stockMovementOffline,
       {{"is_stock_in", false}, {"inventory_item_id", 2}, {"quantity", 9}},
       [&](StoreLists &l) {
         // Taking 9 out of 4 would give -5, so the level stops at 0 while the log keeps the 9.
         l.inventoryItems[0].currentStock = 0;
         l.stockLogs.prepend(log(9, "stock_out"));
       }},
      {"a quantity that is no number moves nothing",
       stockMovementOffline,
       {{"is_stock_in", true}, {"inventory_item_id", 2}, {"quantity", "many"}},
       [&](StoreLists &l) { l.stockLogs.prepend(log(0, "stock_in")); }},
      {"a movement of an item not cached is logged without its name",
       stockMovementOffline,
       {{"is_stock_in", true}, {"inventory_item_id", 8}, {"quantity", 1}},
       [&](StoreLists &l) { l.stockLogs.prepend(log(1, "stock_in", nullptr, nullptr, 8)); }},
  };
  runOffline(in, cases);

  // The answer applies start from the untouched `in`, since `runOffline` works on copies. Both
  // calls pass an empty payload, so all they use has to come from the answer.
  StoreLists answered = in;
  sampleStatusAnswered(answered, {{"sample", {{"id", 3}, {"barcode", "S3"}, {"status", "processing"}}}}, {});
  createSampleAnswered(answered, {{"sample", {{"id", 9}, {"barcode", "S9"}}}}, {});
  ASSERT_EQ(answered.samples.size(), 2);
  // Sample 9 is new and goes in front. Sample 3 was replaced in its place by the answer's copy, so
  // it moves to index 1 only because of the new one.
  EXPECT_EQ(answered.samples.at(0).id, 9);
  EXPECT_EQ(answered.samples.at(1).status, QStringLiteral("processing"));
}

// ---- Catalogue ---------------------------------------------------------------------

TEST(StoreChangesCatalog, OfflineAndAnswerApplies) {
  StoreLists in;
  in.tests = {TestCatalogItem::fromJson({{"id", 9},
                                         {"code", "TSH"},
                                         {"name", "TSH"},
                                         {"category", "Hormones"},
                                         {"price", 300},
                                         {"units", "uIU/mL"},
                                         {"description", "Thyroid"},
                                         {"is_active", true}})};
  in.testMasterCategories = {
      TestMasterCategoryModel::fromJson({{"id", 2}, {"name", "Hormones"}, {"slug", "hormones"}})};
  const std::vector<OfflineCase> cases = {
      {"a new test is active under the local id",
       saveTestOffline,
       {{"name", "T3"}, {"price", 250}},
       [](StoreLists &l) {
         // A test saved without a code gets "T" followed by the local id, and one without a
         // category goes under "General".
         TestCatalogItem t;
         t.id = context().localId;
         t.code = QStringLiteral("T") + QString::number(context().localId);
         t.name = QStringLiteral("T3");
         t.category = QStringLiteral("General");
         t.price = 250;
         t.isActive = true;
         l.tests.prepend(t);
       }},
      {"an edit replaces texts given, clears a description given empty and keeps the flag",
       saveTestOffline,
       {{"id", 9}, {"name", "TSH Ultra"}, {"description", ""}, {"units", ""}, {"is_active", false}},
       [](StoreLists &l) {
         // Only two fields may change. An empty description clears it, but the empty `units` in
         // the same form must leave "uIU/mL" alone, and the `is_active` false is ignored, because
         // the flag is moved by the switch and not by an edit.
         l.tests[0].name = QStringLiteral("TSH Ultra");
         l.tests[0].description = std::nullopt;
       }},
      {"an edit of a test not cached changes nothing", saveTestOffline, {{"id", 10}, {"name", "X"}}, nullptr},
      {"the switch flips the active flag",
       toggleTestOffline,
       {{"id", 9}, {"toggle_active", true}},
       [](StoreLists &l) { l.tests[0].isActive = false; }},
      {"a delete takes the test out", deleteTestApply, {{"test_id", 9}}, [](StoreLists &l) { l.tests.clear(); }},
      {"a new category belongs to the lab",
       saveCategoryOffline,
       {{"name", "Serology"}},
       [](StoreLists &l) {
         // The lab id 7 comes from the context, not from the form. No slug is set on the expected
         // category, so none may be made up offline.
         TestMasterCategoryModel c;
         c.id = context().localId;
         c.labId = 7;
         c.name = QStringLiteral("Serology");
         c.isActive = true;
         c.testsCount = 0;
         l.testMasterCategories.prepend(c);
       }},
      {"a category edit without a slug keeps it",
       saveCategoryOffline,
       {{"id", 2}, {"name", "Endocrine"}},
       [](StoreLists &l) {
         // `copyWith` gets the name alone, so the slug "hormones" and the other fields are
         // expected to be those of the cached category.
         l.testMasterCategories[0] = l.testMasterCategories.at(0).copyWith(QStringLiteral("Endocrine"));
       }},
      {"a delete of a category naming it as text changes nothing",
       deleteCategoryApply,
       {{"category_id", "2"}},
       nullptr},
  };
  runOffline(in, cases);

  // The first payload carries id 9, which is cached, and the second has no id at all. After both,
  // FT4 stands at index 0 and the edited test has moved to index 1 only because FT4 was put before
  // it.
  StoreLists answered = in;
  saveTestAnswered(answered, {{"test", {{"id", 9}, {"name", "TSH 3rd gen"}}}}, {{"id", 9}});
  saveTestAnswered(answered, {{"test", {{"id", 11}, {"name", "FT4"}}}}, {{"name", "FT4"}});
  ASSERT_EQ(answered.tests.size(), 2);
  EXPECT_EQ(answered.tests.at(0).name, QStringLiteral("FT4")) << "a new test goes first";
  EXPECT_EQ(answered.tests.at(1).name, QStringLiteral("TSH 3rd gen")) << "an edit stays where it stands";
}

// ---- Staff, branches and settings ----------------------------------------------------

TEST(StoreChangesStaff, OfflineAppliesKeepTheCountsInStep) {
  StoreLists in;
  in.allStaff = {
      StaffMemberModel::fromJson({{"id", 3}, {"name", "Meena"}, {"role", "Technician"}, {"status", "active"}}),
      StaffMemberModel::fromJson({{"id", 4}, {"name", "Ravi"}, {"role", "Receptionist"}, {"status", "active"}})};
  // `staff` holds only Meena while `allStaff` holds both members. A change has to be made in each
  // list separately, and the counts must follow the longer one.
  in.staff = {in.allStaff.at(0)};
  // Fills the counts from the lists before any case runs, as the expectations below change only
  // the counts that should move. The total of 2 also shows that members are counted in `allStaff`,
  // since `staff` would give 1.
  recountStaffStats(in);
  ASSERT_EQ(in.staffStats.total, 2);
  const std::vector<OfflineCase> cases = {
      {"a new member is active in both lists",
       createStaffOffline,
       {{"name", "Asha"}, {"email", "asha@lab"}, {"role", "Pathologist"}, {"password", "secret"}},
       [](StoreLists &l) {
         // The payload has a password, but the expected member carries none of it. Total and
         // active go from 2 to 3 and pathologists from 0 to 1; the counts of the other roles are
         // left as they were.
         StaffMemberModel m;
         m.id = context().localId;
         m.name = QStringLiteral("Asha");
         m.email = QStringLiteral("asha@lab");
         m.role = QStringLiteral("Pathologist");
         m.status = QStringLiteral("active");
         l.staff.prepend(m);
         l.allStaff.prepend(m);
         l.staffStats.total = 3;
         l.staffStats.active = 3;
         l.staffStats.pathologists = 1;
       }},
      {"a switch suspends the member in both lists",
       toggleStaffOffline,
       {{"staff_id", 3}},
       [](StoreLists &l) {
         // Meena is at index 0 in both lists. Active goes from 2 to 1 and suspended from 0 to 1,
         // while the total and the technician count stay, because a suspended member still belongs
         // to the staff.
         l.staff[0] = l.staff.at(0).copyWith(QStringLiteral("suspended"));
         l.allStaff[0] = l.allStaff.at(0).copyWith(QStringLiteral("suspended"));
         l.staffStats.active = 1;
         l.staffStats.suspended = 1;
       }},
      {"a delete takes the member out of both lists",
       deleteStaffApply,
       {{"staff_id", 3}},
       [](StoreLists &l) {
         // Meena was the only entry in `staff`, so that list is emptied, but `allStaff` loses just
         // its first entry and keeps Ravi. She was also the only technician, so that count drops
         // to 0.
         l.staff.clear();
         l.allStaff.removeFirst();
         l.staffStats.total = 1;
         l.staffStats.active = 1;
         l.staffStats.technicians = 0;
       }},
      {"a switch of an unknown member changes nothing", toggleStaffOffline, {{"staff_id", 99}}, nullptr},
      {"a branch made offline goes last, not main",
       createBranchOffline,
       {{"name", "North"}},
       [](StoreLists &l) {
         // Branches are the exception to new records going first: this one is appended. The code
         // is "BR" and the local id, as the form gives none.
         BranchModel b;
         b.id = context().localId;
         b.name = QStringLiteral("North");
         b.code = QStringLiteral("BR") + QString::number(context().localId);
         b.isMain = false;
         b.isActive = true;
         l.branches.append(b);
       }},
  };
  runOffline(in, cases);
}

TEST(StoreChangesStaff, SettingsKeptOfflineNeverLeaveTheLabWithoutAName) {
  const LabInfo lab = LabInfo::fromJson({{"id", 7}, {"name", "Qor Labs"}, {"phone", "11"}, {"settings", {{"a", 1}}}});
  // `labName` and `phone` are the lab's own fields afterwards, and `merged` is its settings
  // object. They are listed apart because the same input can be turned down for the first and
  // still be stored in the second.
  struct Case {
    const char *name;
    Json settings;
    QString labName, phone;
    Json merged;
  };
  const Case cases[] = {
      {"a new name and phone",
       {{"name", "Qor Diagnostics"}, {"phone", "22"}},
       "Qor Diagnostics",
       "22",
       {{"a", 1}, {"name", "Qor Diagnostics"}, {"phone", "22"}}},
      {"lab_name stands for the name", {{"lab_name", "Qor Two"}}, "Qor Two", "11", {{"a", 1}, {"lab_name", "Qor Two"}}},
      {"an empty name or phone keeps the old",
       {{"name", ""}, {"phone", ""}},
       "Qor Labs",
       "11",
       {{"a", 1}, {"name", ""}, {"phone", ""}}},
      {"a name of the wrong kind is read as text", {{"name", 5}}, "5", "11", {{"a", 1}, {"name", 5}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // This function takes the lab and gives back a changed one instead of working on `StoreLists`,
    // so the cases cannot go through `runOffline`.
    const LabInfo kept = labSettingsOffline(lab, c.settings);
    EXPECT_EQ(kept.name, c.labName);
    EXPECT_EQ(kept.phone.value_or(QString()), c.phone);
    // The merge keeps the old key "a" and stores each given value in its own type: an empty name
    // is stored as empty and a 5 stays a number, even though the lab's name is then "Qor Labs" or
    // the text "5".
    EXPECT_EQ(kept.settings, c.merged);
  }
}

// ---- Patients and test entry --------------------------------------------------------

TEST(StoreChangesPatients, OfflineApplies) {
  StoreLists in;
  in.patients = {PatientModel::fromJson(
      {{"id", 12}, {"patient_id", "QOR-P1"}, {"name", "Asha"}, {"age", 40}, {"gender", "Female"}, {"area", "North"}})};
  in.tests = {TestCatalogItem::fromJson({{"id", 6}, {"name", "CBC"}, {"price", 250.1}}),
              TestCatalogItem::fromJson({{"id", 7}, {"name", "ESR"}, {"price", 100.2}})};
  const std::vector<OfflineCase> cases = {
      {"a new patient gets a UHID of the lab code and the clock",
       savePatientOffline,
       {{"name", "Ravi"}, {"age", 5}},
       [](StoreLists &l) {
         PatientModel p;
         p.id = context().localId;
         // The digits 30456 match the 30.456 seconds of the fixed time, so the number changes if
         // the time in `context()` does. Unit, gender and report count are defaults, as the form
         // gives only a name and an age.
         p.patientId = QStringLiteral("QOR-P30456");
         p.name = QStringLiteral("Ravi");
         p.age = 5;
         p.ageUnit = QStringLiteral("Years");
         p.gender = QStringLiteral("Male");
         p.reportsCount = 0;
         p.createdAt = context().stamp();
         l.patients.prepend(p);
       }},
      {"an edit keeps what the form leaves out",
       savePatientOffline,
       {{"id", 12}, {"name", "Asha K"}, {"phone", "98"}},
       [](StoreLists &l) {
         // Starting from a copy of the cached patient shows what must survive: the UHID, age,
         // gender and area are not in the form, and the patient keeps its place in the list.
         PatientModel p = l.patients.at(0);
         p.name = QStringLiteral("Asha K");
         p.phone = QStringLiteral("98");
         l.patients.replace(0, p);
       }},
      {"an edit of a patient not cached changes nothing", savePatientOffline, {{"id", 13}, {"name", "X"}}, nullptr},
      {"a delete takes the patient out",
       deletePatientApply,
       {{"patient_id", 12}},
       [](StoreLists &l) { l.patients.clear(); }},
      {"a delete naming no patient changes nothing", deletePatientApply, Json::object(), nullptr},
  };
  runOffline(in, cases);

  // A test entry for the cached patient: the bill of the cached tests by the
  // report money rule, unknown test ids left out, the patient first.
  StoreLists entry = in;
  // The ids cover three situations: 6 and 7 are cached and billed, 99 is a number with no cached
  // test, and "x" is no id at all. The last two leave no line on the report and do not stop the
  // entry.
  testEntryOffline(entry,
                   {{"existing_patient_id", 12},
                    {"patient_name", "Asha"},
                    {"test_ids", {6, 7, 99, "x"}},
                    {"discount_amount", 50},
                    {"paid_amount", 100}},
                   context());
  ASSERT_EQ(entry.reports.size(), 1);
  const DiagnosticReportModel &r = entry.reports.at(0);
  EXPECT_EQ(r.id, context().localId);
  EXPECT_EQ(r.reportNumber, QStringLiteral("QOR-OFF-30456"));
  EXPECT_EQ(r.items.size(), 2);
  EXPECT_EQ(r.totalAmount, 350.3) << "to the cent, not 250.1 + 100.2";
  EXPECT_EQ(r.paymentStatus, QStringLiteral("partial"));
  // 350.3 less the discount of 50 leaves 300.3 to pay, and the 100 already paid leaves 200.3.
  // Something is paid but not all of it, hence "partial" above.
  EXPECT_EQ(r.balanceDue(), 200.3);
  EXPECT_TRUE(r.isLocalPending);
  // The entry names patient 12, who is cached, so the record is updated and not added a second
  // time. The payload has no area, so "North" can only come from the cached record.
  ASSERT_EQ(entry.patients.size(), 1);
  EXPECT_EQ(entry.patients.at(0).area, QStringLiteral("North")) << "the cached patient, with the entry's changes";

  // An entry naming a patient not cached registers one under that id.
  StoreLists unknown = in;
  testEntryOffline(unknown, {{"existing_patient_id", 40}, {"patient_name", "Bala"}}, context());
  ASSERT_EQ(unknown.patients.size(), 2);
  // The new patient keeps the id 40 from the entry rather than taking the local id, so the
  // reference to that patient still holds.
  EXPECT_EQ(unknown.patients.at(0).id, 40);
  // The entry names no tests, so the bill is 0, and a bill of 0 counts as paid.
  EXPECT_EQ(unknown.reports.at(0).paymentStatus, QStringLiteral("paid")) << "nothing to pay";
}

// Each field an offline test entry carries reaches its local report and
// patient as the server's answer would give it, defaults included.
TEST(StoreChangesPatients, ATestEntrysFieldsReachItsLocalRecords) {
  using Report = DiagnosticReportModel;
  // `read` picks out the fields a case is about and gives them as Json, so that texts, numbers and
  // flags can all be compared in one loop. A reader that looks at several fields returns them as
  // an array, in the order of `expected`.
  struct Case {
    const char *name;
    Json fields; // beside a patient name
    std::function<Json(const Report &)> read;
    Json expected;
  };
  // An absent value becomes null and not an empty text, so a field that was never set cannot pass
  // for one set to "".
  auto text = [](const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(nullptr); };
  const std::vector<Case> cases = {
      {"the day's number", {{"day_sr_no", 7}}, [](const Report &r) { return Json(r.daySrNo.value_or(-1)); }, 7},
      {"no day's number", Json::object(), [](const Report &r) { return Json(r.daySrNo.value_or(-1)); }, -1},
      {"the payment mode",
       {{"payment_mode", "UPI"}},
       [](const Report &r) { return Json(r.paymentMode.toStdString()); },
       "UPI"},
      {"cash when the entry names no mode", Json::object(),
       [](const Report &r) { return Json(r.paymentMode.toStdString()); }, "Cash"},
      {"the source",
       {{"source", "Camp"}, {"visit_type", "OPD"}},
       [&](const Report &r) { return text(r.source); },
       "Camp"},
      {"an empty source gives way to the visit type",
       {{"source", ""}, {"visit_type", "OPD"}},
       [&](const Report &r) { return text(r.source); },
       "OPD"},
      {"the pregnancy fields",
       {{"lmp_date", "2026-11-01"}, {"pregnancy_weeks", "6"}},
       [&](const Report &r) {
         // The weeks are expected back as the text "6", just as the entry gave them, not as a
         // number.
         return Json::array({text(r.lmpDate), text(r.pregnancyWeeks)});
       },
       Json::array({"2026-11-01", "6"})},
      {"who referred, collected and gave the discount",
       {{"referred_by", "Dr K"}, {"sample_collected_by", "Anil"}, {"discount_given_by", "Owner"}},
       [&](const Report &r) {
         return Json::array({text(r.referredBy), text(r.sampleCollectedBy), text(r.discountGivenBy)});
       },
       Json::array({"Dr K", "Anil", "Owner"})},
      {"the visit's papers",
       {{"tpa", "Star"},
        {"hospital_name", "City"},
        {"id_proof_type", "PAN"},
        {"id_proof_number", "P1"},
        {"broker_name", "B"},
        {"husband_name", "H"},
        {"area", "North"}},
       [&](const Report &r) {
         return Json::array({text(r.tpa), text(r.hospitalName), text(r.idProofType), text(r.idProofNumber),
                             text(r.brokerName), text(r.husbandName), text(r.area)});
       },
       Json::array({"Star", "City", "PAN", "P1", "B", "H", "North"})},
      {"notes and history",
       {{"clinical_notes", "Fasting"}, {"case_history", "Diabetic"}},
       [&](const Report &r) {
         return Json::array({text(r.clinicalNotes), text(r.caseHistory)});
       },
       Json::array({"Fasting", "Diabetic"})},
      {"an emergency", {{"is_emergency", true}}, [](const Report &r) { return Json(r.isEmergency); }, true},
      {"a branch is the server's to assign",
       {{"branch_id", 3}},
       [](const Report &r) {
         // Both the report and its patient must be without a branch although the entry names
         // branch 3. The second value being false means the patient is there without a branch,
         // since the loop asserts that the patient exists before it calls `read`.
         return Json::array({r.branchId.has_value(), r.patient && r.patient->branchId.has_value()});
       },
       Json::array({false, false})},
      {"the new patient's own fields",
       {{"title", "Mr"}, {"age", 40}, {"age_unit", "Months"}, {"age_years", 3}, {"gender", "Female"}, {"phone", "98"}},
       [&](const Report &r) {
         // Reading through `r.patient` relies on the loop's assertion that the report has a
         // patient. The name "Ravi" in the expected values is the one the loop adds to each entry.
         const PatientModel &p = *r.patient;
         return Json::array({text(p.title), p.name.toStdString(), p.age, p.ageUnit.toStdString(),
                             p.ageYears.value_or(-1), p.gender.toStdString(), text(p.phone)});
       },
       Json::array({"Mr", "Ravi", 40, "Months", 3, "Female", "98"})},
      {"a new patient's defaults", Json::object(),
       [&](const Report &r) {
         const PatientModel &p = *r.patient;
         // An entry that gives no age gets 30 in years, and the report count starts at 0 even
         // though this entry has just made a report.
         return Json::array({p.age, p.ageUnit.toStdString(), p.gender.toStdString(), p.reportsCount});
       },
       Json::array({30, "Years", "Male", 0})},
      {"money the entry names is the bill's, not taken as given",
       {{"total_amount", 999}, {"payment_status", "paid"}, {"status", "verified"}},
       [](const Report &r) {
         // The entry has no tests, so the bill is 0.0 and not the 999 it claims, and "paid" is
         // what a bill of 0 gives. The status "verified" is not taken either: a local report
         // starts at "sample_collected".
         return Json::array({r.totalAmount, r.paymentStatus.toStdString(), r.status.toStdString()});
       },
       Json::array({0.0, "paid", "sample_collected"})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The lists start empty, so each case registers a new patient and has no cached test to bill.
    StoreLists lists;
    Json entry = c.fields;
    // Added to a copy, because the case is const. It is set after the case's own fields, so a case
    // that gave a `patient_name` would have it overwritten.
    entry["patient_name"] = "Ravi";
    testEntryOffline(lists, entry, context());
    // ASSERT and not EXPECT, because the lines after it read `reports.at(0)` and the readers go
    // through its patient; with either missing they would have nothing to read.
    ASSERT_EQ(lists.reports.size(), 1);
    ASSERT_TRUE(lists.reports.at(0).patient);
    EXPECT_EQ(c.read(lists.reports.at(0)), c.expected);
  }
}

// ---- Reports ---------------------------------------------------------------------------

TEST(StoreChangesReports, OfflineAppliesFollowTheReportMoneyRule) {
  StoreLists in;
  in.tests = {TestCatalogItem::fromJson({{"id", 6}, {"name", "CBC"}, {"price", 250}}),
              TestCatalogItem::fromJson({{"id", 9}, {"name", "TSH"}, {"price", 300}})};
  // Report 40 has two lines, 250 + 100 = 350, of which 250 is paid. Line ids (3, 4) and catalogue
  // ids (6, 7) differ, so a case cannot pass by mixing them up. Test 7 is on the report but not in
  // the cached catalogue.
  in.reports = {
      DiagnosticReportModel::fromJson({{"id", 40},
                                       {"report_number", "R-40"},
                                       {"total_amount", 350},
                                       {"paid_amount", 250},
                                       {"payment_status", "partial"},
                                       {"items",
                                        {{{"id", 3}, {"test_name", "CBC"}, {"test_catalog_id", 6}, {"price", 250}},
                                         {{"id", 4}, {"test_name", "ESR"}, {"test_catalog_id", 7}, {"price", 100}}}}})};
  // The return type is spelled out so that the lambda gives a reference into the list; with a
  // deduced type it would return a copy of the report on each call.
  auto report = [](StoreLists &l) -> const DiagnosticReportModel & { return l.reports.at(0); };

  // The figures are those of report 40 after the apply. `kept` is given in each row here, because
  // a report or line that is not found makes the apply return false, whereas an unknown doctor,
  // sample or test still counts as kept in the cases above.
  struct Case {
    const char *name;
    OfflineApply apply;
    Json payload;
    bool kept;
    double total, paid;
    const char *status;
    qsizetype lines;
  };
  // The payment of 100 gives 250 + 100 = 350 and turns the status to "paid". Taking off the line
  // of 100 also brings the total level with the paid 250, yet the status stays "partial": only a
  // payment moves the payment fields. In each row that is not kept, all four figures must be those
  // of the start.
  const Case cases[] = {
      {"a payment of the balance makes it paid",
       paymentOffline,
       {{"report_id", 40}, {"amount", 100}},
       true,
       350,
       350,
       "paid",
       2},
      {"an amount that is no number pays nothing",
       paymentOffline,
       {{"report_id", 40}, {"amount", "all"}},
       true,
       350,
       250,
       "partial",
       2},
      {"taking a line off leaves the payment fields",
       removeTestOffline,
       {{"report_id", 40}, {"item_id", 4}},
       true,
       250,
       250,
       "partial",
       1},
      {"a line the report has not is not kept",
       removeTestOffline,
       {{"report_id", 40}, {"item_id", 9}},
       false,
       350,
       250,
       "partial",
       2},
      {"a test already on the report by name is not added twice",
       addTestsOffline,
       {{"report_id", 40}, {"test_ids", {6}}},
       true,
       350,
       250,
       "partial",
       2},
      {"a test not cached comes in at no price",
       addTestsOffline,
       {{"report_id", 40}, {"test_ids", {8}}},
       true,
       350,
       250,
       "partial",
       3},
      {"a report not cached is not kept",
       paymentOffline,
       {{"report_id", 41}, {"amount", 1}},
       false,
       350,
       250,
       "partial",
       2},
      {"findings of a report not cached are not kept, silently",
       findingsOffline,
       {{"report_id", 41}},
       false,
       350,
       250,
       "partial",
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoreLists l = in;
    const OfflineResult done = c.apply(l, c.payload, context());
    EXPECT_EQ(done.kept, c.kept);
    EXPECT_EQ(report(l).totalAmount, c.total);
    EXPECT_EQ(report(l).paidAmount, c.paid);
    EXPECT_EQ(report(l).paymentStatus, QString::fromLatin1(c.status));
    EXPECT_EQ(report(l).items.size(), c.lines);
  }

  // Added tests: the total to the cent, the payment fields as they were,
  // the lines' local ids for the replay.
  StoreLists more = in;
  more.tests.append(TestCatalogItem::fromJson({{"id", 10}, {"name", "T3"}, {"price", 0.1}}));
  more.tests.append(TestCatalogItem::fromJson({{"id", 11}, {"name", "T4"}, {"price", 0.2}}));
  // The report is emptied to a total of 0 with no lines, so the sum checked below comes from the
  // added tests alone. The paid amount of 250 and the status "partial" are not part of the change
  // and stay.
  more.reports.replace(
      0, more.reports.at(0).copyWith(ReportChanges{.totalAmount = 0.0, .items = QList<DiagnosticReportItemModel>{}}));
  // Test 11 is named twice but must come in once, so the message counts 2 tests and the total is
  // that of two prices.
  const OfflineResult added = addTestsOffline(more, {{"report_id", 40}, {"test_ids", {10, 11, 11}}}, context());
  EXPECT_EQ(report(more).totalAmount, 0.3) << "not 0.1 + 0.2";
  // With 250 paid against a total of 0.3 the status is still "partial", which shows that adding
  // tests does not work the payment status out again.
  EXPECT_EQ(report(more).paymentStatus, QStringLiteral("partial"));
  EXPECT_EQ(added.message, QStringLiteral("Added 2 test(s) locally. Queued for sync."));
  // The keys are the catalogue ids as text, since Json object keys are strings, and the values are
  // the ids of the new lines in the order the tests were named.
  EXPECT_EQ(added.localItemIds, (Json{{"10", report(more).items.at(0).id}, {"11", report(more).items.at(1).id}}));

  // Findings: given texts replace, abnormal only for true or 1, other lines stay.
  StoreLists found = in;
  findingsOffline(found,
                  {{"report_id", 40},
                   {"status", "completed"},
                   {"results", {{{"item_id", 3}, {"result_value", "13.5"}, {"is_abnormal", 1}}, {{"id", "4"}}}}},
                  context());
  EXPECT_EQ(report(found).status, QStringLiteral("completed"));
  EXPECT_EQ(report(found).items.at(0).resultValue, QStringLiteral("13.5"));
  EXPECT_TRUE(report(found).items.at(0).isAbnormal);
  EXPECT_EQ(report(found).items.at(1), in.reports.at(0).items.at(1)) << "a line named by text is not named";

  // An answer about a change replaces the cached report with the same id and ignores one with an
  // unknown id, such as 41. The answer to a newly created report, in the next test, is added
  // instead.
  StoreLists answered = in;
  reportAnswered(answered, {{"report", {{"id", 40}, {"report_number", "R-40"}, {"paid_amount", 350}}}}, {});
  reportAnswered(answered, {{"report", {{"id", 41}}}}, {});
  ASSERT_EQ(answered.reports.size(), 1) << "a report not cached is not added";
  EXPECT_EQ(answered.reports.at(0).paidAmount, 350);
}

// A report made for a registered patient: its answer goes first, over a
// cached copy of the same id; unreachable, nothing is kept here, as the
// caller hands the order to the test entry.
TEST(StoreChangesReports, AReportForAPatientIsTheAnswersOrHandedOver) {
  StoreLists lists;
  lists.reports = {DiagnosticReportModel::fromJson({{"id", 40}, {"report_number", "R-40"}}),
                   DiagnosticReportModel::fromJson({{"id", 41}, {"report_number", "R-41"}})};
  // Report 41 is cached at index 1. The answer's copy goes to the front and the old copy has to
  // leave, or the list would hold the id twice; the size of 3 below, from two cached reports and
  // one new one, checks that.
  createdReportAnswered(lists, {{"report", {{"id", 41}, {"report_number", "R-41"}, {"total_amount", 300}}}}, {});
  createdReportAnswered(lists, {{"report", {{"id", 42}, {"report_number", "R-42"}}}}, {});
  ASSERT_EQ(lists.reports.size(), 3);
  // 42 was answered last and stands first, then 41 from the answer before it, then 40, which no
  // answer named.
  EXPECT_EQ(lists.reports.at(0).id, 42);
  EXPECT_EQ(lists.reports.at(1).id, 41);
  EXPECT_EQ(lists.reports.at(1).totalAmount, 300) << "the answer's copy, not the cached one";
  EXPECT_EQ(lists.reports.at(2).id, 40);
  // With `handsOver` set there must be no offline apply, so an order that cannot reach the server
  // is not written to the lists by this change as well as by the test entry.
  EXPECT_TRUE(createReport.handsOver && !createReport.offlineApply && createReport.busy);
}
