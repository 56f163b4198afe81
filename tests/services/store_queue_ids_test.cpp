// Offline queue and replay: records made offline keep one identity on the
// server (creates answered with new ids, later actions rewritten to them).
#include "store_queue_fixture.h"

using namespace storequeue;

// Mend: records made offline keep one identity on the server.
class StoreQueueIds : public StoreQueue {
protected:
  // A small server: creates answer with new ids; everything is recorded.
  void SetUp() override {
    StoreQueue::SetUp();
    signIn();
    server.setFallback([](const TestServer::Request &r) {
      // The name is echoed from the request, while the id is fixed at 501, so a test that creates
      // one patient can expect /patients/501 in every later path.
      if (r.method == "POST" && r.path == "/api/v1/patients")
        return TestServer::json(201, {{"patient", {{"id", 501}, {"name", r.json()["name"]}}}});
      // One offline entry stands for two server records: report 900 and patient 601. Their ids
      // differ so that a mix-up of the two shows in the expected requests. The items pair each
      // report line with its catalogue test: 11 with 9001, 12 with 9002.
      if (r.method == "POST" && r.path == "/api/v1/test-entry")
        return TestServer::json(
            201, {{"report",
                   {{"id", 900},
                    {"patient_id", 601},
                    {"items", {{{"id", 9001}, {"test_catalog_id", 11}}, {{"id", 9002}, {"test_catalog_id", 12}}}}}},
                  {"patient", {{"id", 601}}}});
      // Edits, deletes and the replay's follow-up GETs all succeed with an empty object, so these
      // actions leave the queue unless a test registers its own answer.
      return TestServer::json(200, Json::object());
    });
  }
  // Negative, so it cannot be mistaken for the positive ids the server hands out. A create carries
  // it as the last argument of queued(), and later actions name the same value in their payload.
  const qint64 local = -1765800000123;
};

// The create's answer supplies 501, which must replace the local id both in the edit's path and in
// the id inside its body.
TEST_F(StoreQueueIds, CreateThenEditBecomesOnePostAndAPutOfTheServerId) {
  seedQueue({queued("save_patient", {{"name", "Asha"}}, 7, local),
             queued("save_patient", {{"id", local}, {"name", "Asha K"}}, 7)});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(withoutFollowUps(sentRequests(server)),
            (QList<Sent>{{"POST", "/patients", {{"name", "Asha"}}},
                         {"PUT", "/patients/501", {{"id", 501}, {"name", "Asha K"}}}}));
}

TEST_F(StoreQueueIds, CreateThenDeleteDeletesTheServersRecord) {
  seedQueue(
      {queued("save_patient", {{"name", "Asha"}}, 7, local), queued("delete_patient", {{"patient_id", local}}, 7)});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(withoutFollowUps(sentRequests(server)),
            (QList<Sent>{{"POST", "/patients", {{"name", "Asha"}}}, {"DELETE", "/patients/501", nullptr}}));
}

// The same local id resolves by the field that holds it: report_id becomes 900,
// existing_patient_id becomes 601. The findings name their line by catalogue test 12, which the
// answer's items turn into 9002. The last entry has its own identity, local - 1, so that it does
// not share the first one's.
TEST_F(StoreQueueIds, PaymentsAndFindingsOnAnOfflineEntryReachTheServersReport) {
  const Json entry = {{"patient_name", "Ravi"}, {"test_ids", {11, 12}}, {"paid_amount", 0}};
  seedQueue(
      {queued("test_entry", entry, 7, local),
       queued("record_payment", {{"report_id", local}, {"amount", 150}, {"payment_mode", "Cash"}}, 7),
       queued(
           "update_findings",
           {{"report_id", local}, {"status", "completed"}, {"results", {{{"item_id", 12}, {"result_value", "5.1"}}}}},
           7),
       queued("test_entry", {{"existing_patient_id", local}, {"test_ids", {11}}}, 7, local - 1)});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(
      withoutFollowUps(sentRequests(server)),
      (QList<Sent>{
          {"POST", "/test-entry", entry},
          {"PUT", "/reports/900/payment", {{"report_id", 900}, {"amount", 150}, {"payment_mode", "Cash"}}},
          {"PUT",
           "/reports/900/results",
           {{"report_id", 900}, {"status", "completed"}, {"results", {{{"item_id", 9002}, {"result_value", "5.1"}}}}}},
          {"POST", "/test-entry", {{"existing_patient_id", 601}, {"test_ids", {11}}}},
      }));
}

// Report 40 already exists on the server, so only the new line needs an id.
TEST_F(StoreQueueIds, LinesAddedOfflineAreFoundOnTheServersReport) {
  server.on("POST", "/api/v1/reports/40/add-tests",
            TestServer::json(
                200, {{"report",
                       {{"id", 40},
                        {"items", {{{"id", 1}, {"test_catalog_id", 5}}, {{"id", 77}, {"test_catalog_id", 6}}}}}}}));
  OfflineQueueAction add = queued("add_tests", {{"report_id", 40}, {"test_ids", {6}}}, 7);
  add.localItemIds = {{"6", -123456}};
  seedQueue(
      {add,
       queued("update_findings", {{"report_id", 40}, {"results", {{{"item_id", -123456}, {"result_value", "7"}}}}}, 7),
       queued("remove_test", {{"report_id", 40}, {"item_id", -123456}}, 7)});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(
      withoutFollowUps(sentRequests(server)),
      (QList<Sent>{
          {"POST", "/reports/40/add-tests", {{"test_ids", {6}}}},
          {"PUT", "/reports/40/results", {{"report_id", 40}, {"results", {{{"item_id", 77}, {"result_value", "7"}}}}}},
          {"DELETE", "/reports/40/items/77", nullptr}}));
}

// A 503 keeps the create queued, so no server id exists for the edit, which must stay unsent too.
// The sample does not refer to that patient and still goes out.
TEST_F(StoreQueueIds, AnEditWaitsWithItsCreateWhenTheCreateCannotGoYet) {
  server.on("POST", "/api/v1/patients", TestServer::json(503, {{"message", "busy"}}));
  seedQueue({queued("save_patient", {{"name", "Asha"}}, 7, local),
             queued("save_patient", {{"id", local}, {"name", "Asha K"}}, 7),
             queued("create_sample", {{"barcode", "S"}}, 7)});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(withoutFollowUps(sentRequests(server)),
            (QList<Sent>{{"POST", "/patients", {{"name", "Asha"}}}, {"POST", "/samples", {{"barcode", "S"}}}}));
  // Both remain, create first, so the next replay can learn the id before it reaches the edit.
  EXPECT_EQ(typesOf(store->pendingQueue()), (QStringList{"save_patient", "save_patient"}));
}

TEST_F(StoreQueueIds, TheStoredQueueIsRewrittenOnceTheServerIdIsKnown) {
  // The edit is refused for now (rate limit): it stays, with the server's id.
  server.on("PUT", "/api/v1/patients/501", TestServer::json(429, {{"message", "slow down"}}));
  seedQueue({queued("save_patient", {{"name", "Asha"}}, 7, local),
             queued("save_patient", {{"id", local}, {"name", "Asha K"}}, 7)});
  testenv::run(store->syncPendingQueue());
  const QList<OfflineQueueAction> disk = queueOnDisk();
  // Only the edit is left, since the answered create is off the queue; the size is asserted first
  // because the next line indexes the list.
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].payload["id"], 501);
}

// Mend: ids that go into a path must be integers.
