// The descriptions of the changes the offline queue holds: the request each
// queued type becomes, and, for every operation that can queue, that its
// first attempt and the replay of what it queued reach the same place.
#include "services/store/store_operations.h"
#include "store_queue_fixture.h"

#include <QSet>
#include <functional>
#include <string_view>

using A = ErpStoreTestAccess;
using namespace storequeue;
using StoreOps::Side;

namespace {

// The del case leaves the switch and shares the final return, so each path yields a value. Without
// a default label, a compiler can still warn when the enum gains a method that has no case.
QString methodText(StoreOps::Method m) {
  switch (m) {
  case StoreOps::Method::post: return QStringLiteral("POST");
  case StoreOps::Method::put: return QStringLiteral("PUT");
  case StoreOps::Method::del: break;
  }
  return QStringLiteral("DELETE");
}

// A request as the description builds it, in the form the server sees it.
Sent replayed(const QString &type, const Json &payload) {
  // Built for the replay side, since the payloads in the table stand for what the queue holds. The
  // kind is checked with EXPECT because gtest's ASSERT macros need a function that returns void,
  // and this one returns a value.
  const StoreOps::Request r = StoreOps::requestOf(type, payload, Side::replay);
  EXPECT_EQ(r.kind, StoreOps::Request::Kind::send) << type.toStdString();
  // A request without a body becomes JSON null, which differs from an empty object. The table
  // relies on that: delete_doctor expects nullptr, while toggle_doctor_status expects
  // Json::object().
  return {methodText(r.method), r.path, r.body ? *r.body : Json(nullptr)};
}

// One queued action and the request it must turn into. The expected body is written out in full,
// so a key that is wrongly kept or dropped shows up as a difference.
struct ReplayCase {
  const char *type;
  Json payload;
  Sent expected;
};

} // namespace

// Builds each request directly from a type and a payload, with no store and no server, and then
// checks that no known operation was left out of the table.
TEST(StoreOperations, EachQueuedTypeBecomesItsRequest) {
  // Held in a variable because it serves as both payload and expected body: report_id 40 goes into
  // the path and still stays in the body.
  const Json findings = {{"report_id", 40},
                         {"status", "completed"},
                         {"clinical_notes", "ok"},
                         {"verified_by_name", "Dr A"},
                         {"results", Json::array({{{"item_id", 3}, {"result_value", "5"}}})}};
  // Used twice in its row as well: doctor_id 6 makes the path /doctors/6/disburse and is also sent
  // in the body.
  const Json payout = {{"doctor_id", 6}, {"paid_amount", 100}, {"payment_mode", "Cash"}, {"payment_reference", ""}};
  // The save types follow one id rule. A positive id gives a PUT to that record and stays in the
  // body, so save_patient with 12 goes to /patients/12. A negative id is a local one: -5 gives a
  // POST to /patients and is taken out of the body. A missing id also gives a POST. Types whose
  // body is narrower than their payload have an extra key, such as note in add_tests, to prove
  // that it is not sent.
  const ReplayCase cases[] = {
      {"test_entry", {{"patient_name", "Asha"}}, {"POST", "/test-entry", {{"patient_name", "Asha"}}}},
      {"save_patient", {{"id", 12}, {"name", "Asha"}}, {"PUT", "/patients/12", {{"id", 12}, {"name", "Asha"}}}},
      {"save_patient", {{"id", -5}, {"name", "Asha"}}, {"POST", "/patients", {{"name", "Asha"}}}},
      {"save_patient", {{"name", "Asha"}}, {"POST", "/patients", {{"name", "Asha"}}}},
      {"create_patient", {{"name", "Ravi"}}, {"POST", "/patients", {{"name", "Ravi"}}}},
      {"create_patient", {{"id", 3}, {"name", "Ravi"}}, {"PUT", "/patients/3", {{"id", 3}, {"name", "Ravi"}}}},
      {"delete_patient", {{"patient_id", 4}}, {"DELETE", "/patients/4", nullptr}},
      {"update_findings", findings, {"PUT", "/reports/40/results", findings}},
      {"record_payment",
       {{"report_id", 40}, {"amount", 50}, {"payment_mode", "UPI"}},
       {"PUT", "/reports/40/payment", {{"report_id", 40}, {"amount", 50}, {"payment_mode", "UPI"}}}},
      {"add_tests",
       {{"report_id", 40}, {"test_ids", {6, 7}}, {"note", "x"}},
       {"POST", "/reports/40/add-tests", {{"test_ids", {6, 7}}}}},
      {"remove_test", {{"report_id", 40}, {"item_id", 9}}, {"DELETE", "/reports/40/items/9", nullptr}},
      {"delete_report", {{"report_id", 40}}, {"DELETE", "/reports/40", nullptr}},
      {"create_report",
       {{"patient_id", 4}, {"test_ids", {6}}, {"payment_mode", "Cash"}},
       {"POST", "/reports", {{"patient_id", 4}, {"test_ids", {6}}, {"payment_mode", "Cash"}}}},
      {"update_print_preferences",
       {{"print_with_header", false}, {"report_id", 40}},
       {"PUT", "/settings/print-preferences", {{"print_with_header", false}, {"report_id", 40}}}},
      {"create_sample", {{"barcode", "S1"}}, {"POST", "/samples", {{"barcode", "S1"}}}},
      {"update_sample_status",
       {{"sample_id", 5}, {"status", "received"}, {"note", "x"}},
       {"PUT", "/samples/5/status", {{"status", "received"}}}},
      {"create_inventory_item", {{"name", "Gloves"}}, {"POST", "/inventory/items", {{"name", "Gloves"}}}},
      {"stock_movement",
       {{"is_stock_in", true}, {"inventory_item_id", 2}, {"quantity", 3}},
       {"POST", "/inventory/stock-in", {{"is_stock_in", true}, {"inventory_item_id", 2}, {"quantity", 3}}}},
      {"stock_movement",
       {{"is_stock_in", false}, {"inventory_item_id", 2}, {"quantity", 1}},
       {"POST", "/inventory/stock-out", {{"is_stock_in", false}, {"inventory_item_id", 2}, {"quantity", 1}}}},
      {"save_test", {{"name", "TSH"}}, {"POST", "/tests", {{"name", "TSH"}}}},
      {"save_test", {{"id", 9}, {"toggle_active", true}}, {"PUT", "/tests/9", {{"id", 9}, {"toggle_active", true}}}},
      {"delete_test", {{"test_id", 9}}, {"DELETE", "/tests/9", nullptr}},
      {"save_test_master", {{"id", -2}, {"name", "Hormones"}}, {"POST", "/test-master", {{"name", "Hormones"}}}},
      {"save_test_master",
       {{"id", 2}, {"name", "Hormones"}},
       {"PUT", "/test-master/2", {{"id", 2}, {"name", "Hormones"}}}},
      {"delete_test_master", {{"category_id", 2}}, {"DELETE", "/test-master/2", nullptr}},
      {"save_doctor", {{"name", "Dr B"}}, {"POST", "/doctors", {{"name", "Dr B"}}}},
      {"save_doctor", {{"id", 6}, {"name", "Dr B"}}, {"PUT", "/doctors/6", {{"id", 6}, {"name", "Dr B"}}}},
      {"toggle_doctor_status", {{"doctor_id", 6}}, {"POST", "/doctors/6/toggle-status", Json::object()}},
      {"delete_doctor", {{"doctor_id", 6}}, {"DELETE", "/doctors/6", nullptr}},
      {"disburse_doctor", payout, {"POST", "/doctors/6/disburse", payout}},
      {"disburse_single_commission",
       {{"commission_id", 31}, {"paid_amount", 20}, {"notes", "n"}},
       {"POST", "/doctors/commissions/31/disburse", {{"commission_id", 31}, {"paid_amount", 20}, {"notes", "n"}}}},
      // Always a creation, whatever the payload holds.
      {"save_expense", {{"id", 4}, {"amount", 10}}, {"POST", "/expenses", {{"id", 4}, {"amount", 10}}}},
      {"delete_expense", {{"expense_id", 4}}, {"DELETE", "/expenses/4", nullptr}},
      {"save_income", {{"id", 5}, {"amount", 7}}, {"POST", "/incomes", {{"id", 5}, {"amount", 7}}}},
      {"delete_income", {{"income_id", 5}}, {"DELETE", "/incomes/5", nullptr}},
      // The protected password is revealed by the store, not here.
      {"create_staff",
       {{"name", "Meena"}, {"password", "sealed"}},
       {"POST", "/staff", {{"name", "Meena"}, {"password", "sealed"}}}},
      {"toggle_staff_status", {{"staff_id", 3}}, {"PUT", "/staff/3/toggle-status", Json::object()}},
      {"delete_staff", {{"staff_id", 3}}, {"DELETE", "/staff/3", nullptr}},
      {"create_branch", {{"name", "North"}}, {"POST", "/branches", {{"name", "North"}}}},
      {"save_settings", {{"lab_name", "Qor"}}, {"PUT", "/settings", {{"lab_name", "Qor"}}}},
  };
  // Collects the types the table has exercised. Several rows may share a type, as the save types
  // do, and the set counts them once.
  QSet<QString> covered;
  for (const ReplayCase &c : cases) {
    // The payload is printed next to the type because rows that share a type could not be told
    // apart by the type alone.
    EXPECT_EQ(replayed(QString::fromLatin1(c.type), c.payload), c.expected) << c.type << ' ' << c.payload.dump();
    covered.insert(QString::fromLatin1(c.type));
  }
  // Ties the table to the list of operations: an operation added there without a row here fails by
  // name.
  for (const StoreOps::Operation &op : StoreOps::operations())
    EXPECT_TRUE(covered.contains(QString::fromLatin1(op.type))) << op.type << " has no case here";
}

// Two refusals are kept apart: unknown means that no operation has this type, unusable means that
// the type is known but its payload gives no valid id for the path.
TEST(StoreOperations, UnknownTypesAndIdsThatAreNoIntegersMakeNoRequest) {
  using K = StoreOps::Request::Kind;
  EXPECT_EQ(StoreOps::requestOf(QStringLiteral("teleport_patient"), {{"id", 1}}, Side::replay).kind, K::unknown);
  // Pasted into the path, this text would give /patients/4/../x, which names a different place, so
  // the id must be an integer and not merely start with one.
  EXPECT_EQ(StoreOps::requestOf(QStringLiteral("delete_patient"), {{"patient_id", "4/../x"}}, Side::replay).kind,
            K::unusable);
  // A missing id is unusable here, whereas for a save type it means a creation. A delete has
  // nothing to fall back on.
  EXPECT_EQ(StoreOps::requestOf(QStringLiteral("delete_patient"), Json::object(), Side::replay).kind, K::unusable);
  // Every id in the path has to be valid: report_id 40 is fine, but item_id 1.5 is neither rounded
  // nor cut to 1, and the whole request is refused.
  EXPECT_EQ(
      StoreOps::requestOf(QStringLiteral("remove_test"), {{"report_id", 40}, {"item_id", 1.5}}, Side::replay).kind,
      K::unusable);
  // A quoted number is neither read as 7 nor treated as absent. Treating it as absent would turn
  // an edit into a second doctor.
  EXPECT_EQ(StoreOps::requestOf(QStringLiteral("save_doctor"), {{"id", "7"}}, Side::replay).kind, K::unusable);
  // No record is numbered 0: no request goes out for it.
  for (const Side side : {Side::online, Side::replay}) {
    // Zero falls between the two halves of the id rule: it is neither a record to edit nor a local
    // id that means a creation. Both sides must agree, or a first attempt could go out that its
    // replay would refuse.
    EXPECT_EQ(StoreOps::requestOf(QStringLiteral("save_doctor"), {{"id", 0}}, side).kind, K::unusable);
    EXPECT_EQ(StoreOps::requestOf(QStringLiteral("record_payment"), {{"report_id", 0}}, side).kind, K::unusable);
  }
}

TEST(StoreOperations, WhatACreateYieldsAndWhereItIsListed) {
  // Under the id rule only a payload without a server id creates.
  EXPECT_FALSE(StoreOps::createdBy(QStringLiteral("save_test"), {{"id", 9}}));
  // ASSERT rather than EXPECT, because the next line dereferences the result of the same call.
  ASSERT_TRUE(StoreOps::createdBy(QStringLiteral("save_test"), {{"id", -9}}));
  EXPECT_EQ(StoreOps::createdBy(QStringLiteral("save_test"), {{"id", -9}})->kind, QStringLiteral("test"));
  // A test entry creates a report even from an empty payload, so the answer here depends on the
  // type and not on an id.
  EXPECT_EQ(StoreOps::createdBy(QStringLiteral("test_entry"), Json::object())->kind, QStringLiteral("report"));
  // The negative id names a report that exists only locally. Paying for it still creates nothing,
  // so the sign of an id matters only for types that follow the id rule.
  EXPECT_FALSE(StoreOps::createdBy(QStringLiteral("record_payment"), {{"report_id", -1}}));

  const StoreOps::Operation *incomes = StoreOps::listingOf(QStringLiteral("income"));
  // Stops the test before the pointer is used below.
  ASSERT_TRUE(incomes);
  // Incomes are listed in the answer of /expenses, under their own key, although they are created
  // through /incomes. Deriving the listing path from the kind would therefore be wrong.
  EXPECT_STREQ(incomes->listing.path, "/expenses");
  EXPECT_STREQ(incomes->listing.answerKey, "incomes");
  EXPECT_FALSE(StoreOps::listingOf(QStringLiteral("patient"))) << "patients are not searched for";
}

// ---------------------------------------------------------------------------
// The first attempt against its replay

namespace {

DiagnosticReportModel cachedReport() {
  return DiagnosticReportModel::fromJson({{"id", 40},
                                          {"report_number", "R-40"},
                                          {"total_amount", 500},
                                          {"items", Json::array({{{"id", 3}, {"test_name", "TSH"}, {"price", 200}},
                                                                 {{"id", 4}, {"test_name", "CBC"}, {"price", 300}}})}});
}

// One call on the store that must send exactly one request and queue exactly one change. The name
// is used in failure messages and to look the case up after the replay.
struct OnlineCase {
  const char *what;
  std::function<void(ErpStore &)> run;
  // The payload keys the replayed body carries beyond the first attempt's:
  // the ids its path is made of and the stock direction.
  QStringList replayAdds;
};

} // namespace

class StoreOperationsOnline : public StoreOpsFixture {};

// Works in two passes. First the server drops each request, so each operation makes its attempt
// and queues the change. Then the server accepts everything and the queue is synced. The two
// recordings are compared by index, which holds only while each case adds one request and one
// queued action.
TEST_F(StoreOperationsOnline, EveryOperationsFirstAttemptAndItsReplayAgree) {
  using testenv::run;
  const Json form = {{"name", "Asha"}, {"phone", "98"}};
  const OnlineCase cases[] = {
      {"test entry",
       [&](ErpStore &s) {
         run(s.createTestEntry({{"patient_name", "Asha"}, {"test_ids", {6}}}));
       },
       {}},
      {"patient create", [&](ErpStore &s) { run(s.savePatient(form)); }, {}},
      {"patient edit", [&](ErpStore &s) { run(s.savePatient(form, 12)); }, {"id"}},
      {"patient delete", [](ErpStore &s) { run(s.deletePatient(4)); }, {}},
      {"findings",
       [](ErpStore &s) {
         // The dropped requests of the earlier cases mark the store offline. The flag is cleared
         // so that this case too makes the first attempt that the count below demands.
         A::setOffline(s, false);
         run(s.updateReportResults(40, QStringLiteral("completed"), std::nullopt, std::nullopt,
                                   {Json{{"item_id", 3}, {"result_value", "5"}}}));
       },
       {"report_id"}},
      {"payment", [](ErpStore &s) { run(s.recordReportPayment(40, 100, QStringLiteral("Cash"))); }, {"report_id"}},
      {"add tests", [](ErpStore &s) { run(s.addTestsToReport(40, {6})); }, {}},
      {"remove line", [](ErpStore &s) { run(s.removeReportItem(ReportLineId(4), ReportId(40))); }, {}},
      {"print switches",
       [](ErpStore &s) {
         // Cleared for the same reason as in the findings case: without a first attempt there
         // would be nothing to compare the replay with.
         A::setOffline(s, false);
         ErpPrintSwitches switches;
         switches.printWithFooter = false;
         run(s.updatePrintPreferences(40, switches));
       },
       {}},
      {"report delete", [](ErpStore &s) { run(s.deleteReport(41)); }, {}},
      {"sample",
       [](ErpStore &s) {
         run(s.createSample({{"barcode", "S1"}, {"patient_id", 4}}));
       },
       {}},
      {"sample status", [](ErpStore &s) { run(s.updateSampleStatus(5, QStringLiteral("received"))); }, {}},
      {"inventory item",
       [](ErpStore &s) {
         run(s.createInventoryItem({{"name", "Gloves"}}));
       },
       {}},
      {"stock in",
       [](ErpStore &s) {
         // The direction is an argument and not part of the form. The first attempt expresses it
         // through the path alone, while the queued payload must carry it as is_stock_in so that
         // the replay can choose the same path.
         run(s.recordStockMovement({{"inventory_item_id", 2}, {"quantity", 3}}, true));
       },
       {"is_stock_in"}},
      {"stock out",
       [](ErpStore &s) {
         run(s.recordStockMovement({{"inventory_item_id", 2}, {"quantity", 1}}, false));
       },
       {"is_stock_in"}},
      {"test create",
       [](ErpStore &s) {
         run(s.saveTest({{"name", "TSH"}, {"price", 200}}));
       },
       {}},
      {"test edit",
       [](ErpStore &s) {
         // The id is passed beside the form. It is added to the queued payload because the replay
         // has nothing else to build /tests/9 from, hence the extra id in its body.
         run(s.saveTest({{"name", "TSH"}, {"price", 250}}, 9));
       },
       {"id"}},
      {"test switch", [](ErpStore &s) { run(s.toggleTestActive(9)); }, {"id"}},
      {"test delete", [](ErpStore &s) { run(s.deleteTest(9)); }, {}},
      {"category create",
       [](ErpStore &s) {
         run(s.saveTestMaster({{"name", "Hormones"}}));
       },
       {}},
      {"category edit",
       [](ErpStore &s) {
         run(s.saveTestMaster({{"name", "Hormones"}}, 2));
       },
       {"id"}},
      {"category delete", [](ErpStore &s) { run(s.deleteTestMaster(2)); }, {}},
      {"doctor create",
       [](ErpStore &s) {
         run(s.saveDoctor({{"name", "Dr B"}}));
       },
       {}},
      {"doctor edit",
       [](ErpStore &s) {
         run(s.saveDoctor({{"name", "Dr B"}}, 6));
       },
       {"id"}},
      {"doctor status", [](ErpStore &s) { run(s.toggleDoctorStatus(6)); }, {}},
      {"doctor delete", [](ErpStore &s) { run(s.deleteDoctor(7)); }, {}},
      {"doctor payout",
       [](ErpStore &s) { run(s.disburseDoctorCommission(6, 100, "Cash", "R1", "June")); },
       {"doctor_id"}},
      {"commission payout",
       [](ErpStore &s) { run(s.disburseSingleCommission(31, 20, "UPI", "", "")); },
       {"commission_id"}},
      {"expense",
       [](ErpStore &s) {
         run(s.createExpense({{"category", "Rent"}, {"amount", 40}}));
       },
       {}},
      {"expense delete", [](ErpStore &s) { run(s.deleteExpense(4)); }, {}},
      {"income",
       [](ErpStore &s) {
         run(s.createIncome({{"source", "Camp"}, {"amount", 70}}));
       },
       {}},
      {"income delete", [](ErpStore &s) { run(s.deleteIncome(5)); }, {}},
      {"staff",
       [](ErpStore &s) {
         // The password is given in plain form here; the checks at the end follow it through the
         // queue and out again.
         run(s.createStaff({{"name", "Meena"}, {"password", "s3cret"}}));
       },
       {}},
      {"staff status", [](ErpStore &s) { run(s.toggleStaffStatus(3)); }, {}},
      {"staff delete", [](ErpStore &s) { run(s.deleteStaff(8)); }, {}},
      {"branch",
       [](ErpStore &s) {
         run(s.createBranch({{"name", "North"}}));
       },
       {}},
      {"settings",
       [](ErpStore &s) {
         run(s.updateLabSettings({{"lab_name", "Qor"}}));
       },
       {}},
  };

  signIn();
  A::setReports(*store, {cachedReport()});
  // A dropped connection is what leads to queuing. An error status would be an answer from the
  // server, and a refused change is not kept for later.
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cases[i].run(*store);
    // ASSERT, since one missing or extra request would shift all later pairs and make the
    // comparison below meaningless.
    ASSERT_EQ(server.requestCount(), i + 1) << cases[i].what << ": one first attempt";
    ASSERT_EQ(store->pendingQueueCount(), int(i) + 1) << cases[i].what << " queued nothing";
  }
  // Both lists are copied before the sync: the recorded requests are cleared next, and a
  // successful replay empties the queue.
  const QList<Sent> online = sentRequests(server);
  const QList<OfflineQueueAction> queued = store->pendingQueue();

  server.clearRequests();
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  testenv::run(store->syncPendingQueue());
  // Requests that only follow the replay are filtered out, so that index i means the same change
  // in both lists.
  const QList<Sent> replay = withoutFollowUps(sentRequests(server));
  ASSERT_EQ(replay.size(), online.size());
  ASSERT_TRUE(store->pendingQueue().isEmpty());

  for (qsizetype i = 0; i < online.size(); ++i) {
    const OnlineCase &c = cases[i];
    // The queued type leads to the operation's description, which says below whether a body is
    // expected at all.
    const StoreOps::Operation *op = StoreOps::operationOf(queued[i].type);
    ASSERT_TRUE(op) << c.what;
    EXPECT_EQ(online[i].method, replay[i].method) << c.what;
    EXPECT_EQ(online[i].path, replay[i].path) << c.what;
    Json trimmed = replay[i].body;
    // Each listed key must be present before it is removed. For the payment, report_id is taken
    // out and the remainder must equal the first attempt's body. An extra key that is not listed
    // makes that comparison fail.
    for (const QString &key : c.replayAdds) {
      EXPECT_TRUE(trimmed.contains(key.toStdString())) << c.what << ": the replay sends " << key.toStdString();
      trimmed.erase(key.toStdString());
    }
    if (op->body == StoreOps::Body::none)
      EXPECT_TRUE(online[i].body.is_null() && replay[i].body.is_null()) << c.what;
    else
      EXPECT_EQ(online[i].body, trimmed) << c.what << ": the first attempt sends what the replay sends";
  }
  // Looks a case up by name, so reordering the table does not break the checks below. An unknown
  // name gives -1, for which QList::value returns a default element instead of reading out of
  // range.
  auto indexOf = [&](std::string_view what) {
    for (std::size_t i = 0; i < std::size(cases); ++i)
      if (cases[i].what == what) return qsizetype(i);
    return qsizetype(-1);
  };
  auto replayOf = [&](std::string_view what) { return replay.value(indexOf(what)); };
  // The account's password goes out readable both times, though it waited protected.
  EXPECT_EQ(replayOf("staff").body, (Json{{"name", "Meena"}, {"password", "s3cret"}}));
  // The queue must not hold the password in the form in which it was typed.
  EXPECT_NE(jsonAt(queued.value(indexOf("staff")).payload, "password"), Json("s3cret"));
  EXPECT_EQ(replayOf("add tests").body, (Json{{"test_ids", {6}}})) << "only the test ids";
  EXPECT_EQ(replayOf("stock out").path, QStringLiteral("/inventory/stock-out"));
  // The direction has already chosen the path and still stays in the replayed body.
  EXPECT_EQ(jsonAt(replayOf("stock out").body, "is_stock_in"), Json(false));
  EXPECT_EQ(replayOf("patient edit").path, QStringLiteral("/patients/12"));
}
