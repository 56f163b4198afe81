// The replay against servers that lose answers, records made offline whose
// creates answer without an id, the id map across restarts, and the
// warnings about kept or lost queued work.
#include "support/fake_secret_protector.h"
#include "support/store_fixture.h"
#include "services/api_client.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <mutex>

using A = ErpStoreTestAccess;

namespace {

// A server's change log that honours Idempotency-Key: a key it has applied
// answers the first answer again and applies nothing. Shared with the
// server thread.
struct KeyedChanges {
  // Held for the whole of a request, so looking up a key, counting the change and storing its
  // answer happen as one step.
  std::mutex mutex;
  // Repeated and empty keys are recorded too, so the size after each push is the attempt number
  // passed to deliver.
  std::vector<std::string> keys; // as they arrived
  // Atomic because a test polls it from its own thread while the server thread raises it.
  std::atomic<int> applied = 0;
  std::map<std::string, Json> answers;

  // The returned handler keeps a pointer to this object, so the object must outlive every request
  // that can reach it. What the client receives is decided by deliver alone: it may drop or delay
  // an answer whose change is already counted.
  TestServer::Handler handler(std::function<TestServer::Response(const Json &answer, int attempt)> deliver) {
    return [this, deliver](const TestServer::Request &r) {
      std::lock_guard lock(mutex);
      const std::string key = r.header("Idempotency-Key");
      keys.push_back(key);
      const int attempt = int(keys.size());
      // A known key returns before the count is raised. It still passes through deliver, so a
      // repeated answer can be lost as well.
      if (!key.empty() && answers.count(key)) return deliver(answers[key], attempt);
      ++applied;
      const Json answer = {{"expense", {{"id", 700 + applied}}}};
      // Stored before delivery, so a dropped answer is still remembered for the next send. A
      // request without a key is not remembered, and each repeat of it would count as a new
      // change.
      if (!key.empty()) answers[key] = answer;
      return deliver(answer, attempt);
    };
  }
};

// Lists the changes the server received, in order, in a short form: substr(7) cuts the seven
// characters of "/api/v1", so a POST to /api/v1/expenses becomes "POST /expenses". Reads are left
// out, so a test that expects a lookup has to check for it separately.
QStringList changeLines(const TestServer &server) {
  QStringList out;
  for (const TestServer::Request &r : server.requests()) {
    if (r.method == "GET" || r.path.starts_with("/api/v1/desktop/")) continue;
    out << QString::fromStdString(r.method + ' ' + r.path.substr(7));
  }
  return out;
}

// Tells whether a local id leaked to the server. Records made offline have ids below zero, which
// mean nothing to the server, so one in a path (as in /expenses/-5) or in a body's id field means
// that the mapping to a server id was missed.
bool sentANegativeId(const TestServer &server) {
  for (const TestServer::Request &r : server.requests()) {
    if (r.path.find("/-") != std::string::npos) return true;
    const Json body = r.json();
    // Only the top level of the body is searched: {"expense_id": -5} is found, an id nested in an
    // array is not.
    if (body.is_object())
      for (const auto &[key, value] : body.items())
        if ((key == "id" || key.ends_with("_id")) && value.is_number_integer() && value.get<qint64>() < 0) return true;
  }
  return false;
}

// Takes the alerts out of the store, so a second call shows only what was raised since the first.
QStringList heldTitles(ErpStore &store) {
  QStringList titles;
  for (const ErpAlertEvent &a : store.takeHeldAlerts()) titles << a.title;
  return titles;
}

} // namespace

// Adds a restart to the fixture, so tests can tell what the store keeps on disk from what it only
// holds in memory.
class StoreReplay : public StoreOpsFixture {
protected:
  // The program ends (its store goes) and starts again on the same folder.
  // It is signed in again by hand (its saved sign-in is not restored here).
  void restart(const ErpStoreLimits &limits = fastLimits()) {
    // The store may already be gone, as when a test has cut it off in the middle of a replay.
    if (store) store->dispose();
    // Without this the new store would be built while the old one still exists, because the
    // assignment below destroys the old one last. Two stores would then share one folder.
    store.reset();
    QFile::remove(localFile("session.json"));
    store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
    store->api().configure(server.baseUrl());
    testenv::run(store->initialize());
  }
  void answerTheRest() {
    server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  }
};

// ---- request ids --------------------------------------------------------------

TEST_F(StoreReplay, AChangeWhoseAnswerWasLostIsAnsweredNotAppliedAgain) {
  // Both cases reach the same state, a change the server has applied and the client still holds as
  // unsent, and then restart. The replay must send the key of the first attempt, so that the
  // server repeats its answer instead of adding a second expense.
  struct Case {
    const char *how;
    bool lostOnFirstAttempt; // else: the program is killed while a replay waits for the answer
  };
  for (const Case c : {Case{"first attempt's connection dropped after the server applied it", true},
                       Case{"program killed while the replay waited", false}}) {
    SCOPED_TRACE(c.how);
    server.clearAnswers();
    server.clearRequests();
    answerTheRest();
    KeyedChanges ledger;
    // Shared with the handler on the server thread, so the test can switch from losing answers to
    // giving them without registering a new handler.
    auto answering = std::make_shared<std::atomic<bool>>(false);
    const bool lostFirst = c.lostOnFirstAttempt;
    server.on("POST", "/api/v1/expenses", ledger.handler([lostFirst, answering](const Json &answer, int) {
      if (answering->load()) return TestServer::json(201, answer);
      if (lostFirst) return TestServer::dropped(); // every send of the first attempt, resends included
      // The delay leaves a gap in which the change is applied but its answer has not arrived. The
      // test ends the store inside that gap.
      return TestServer::json(201, answer).delayed(std::chrono::milliseconds(400));
    }));
    signIn();
    if (lostFirst) {
      // A lost connection still counts as success for the caller, because the change is kept in
      // the queue.
      EXPECT_TRUE(testenv::run(store->createExpense({{"category", "Rent"}, {"amount", 40}})));
    } else {
      // Queued directly, so that the very first send is made by the replay and not by
      // createExpense.
      testenv::run(A::queueOfflineAction(*store, "save_expense", {{"category", "Rent"}, {"amount", 40}}));
      auto replay = store->syncPendingQueue();
      // The count rises before the answer is delivered, so seeing 1 here means the server has the
      // change and the client does not know it yet.
      ASSERT_TRUE(testenv::waitUntil([&] { return ledger.applied == 1; }));
      store->dispose();
      store.reset(); // cut off with the answer still on its way
    }
    EXPECT_EQ(ledger.applied, 1);
    restart();
    ASSERT_EQ(store->pendingQueueCount(), 1) << "the change is still queued after the restart";
    const std::string firstKey = ledger.keys.front();
    EXPECT_FALSE(firstKey.empty());
    // The key in the reloaded queue equals the one the server saw first, so it was saved with the
    // action and not made anew for each send.
    EXPECT_EQ(store->pendingQueue()[0].requestId.toStdString(), firstKey);
    answering->store(true);
    signIn();
    testenv::run(store->syncPendingQueue());
    // At least one send from before the restart and one from after it; resends within an attempt
    // may add more.
    ASSERT_GE(ledger.keys.size(), 2u);
    for (const std::string &key : ledger.keys) EXPECT_EQ(key, firstKey) << "every send carries the first key";
    EXPECT_EQ(ledger.applied, 1) << "one expense on the server";
    EXPECT_EQ(store->pendingQueueCount(), 0);
  }
}

// A queue entry without a request id must get one on loading and have it saved at once. If the id
// lived only in memory, a restart after a lost answer would send the same change under a new key
// and it would be applied twice.
TEST_F(StoreReplay, AnOlderQueueFileGetsRequestIdsThatStayOnDisk) {
  ASSERT_TRUE(QDir().mkpath(localFile("")));
  QFile f(localFile("offline_queue.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"([{"id":"Q-1","type":"create_sample","payload":{"barcode":"B"},"created_at":"2026-12-15T09:30:00.000"}])");
  f.close();
  restart();
  ASSERT_EQ(store->pendingQueueCount(), 1);
  const QString key = store->pendingQueue()[0].requestId;
  EXPECT_FALSE(key.isEmpty());
  // Read before any sync, so a key found here was written by loading the file and not by sending
  // the action.
  const Json disk = localJson("offline_queue.json");
  ASSERT_TRUE(disk.is_array());
  QStringList keys;
  for (const auto &[k, v] : disk[0].items()) keys << QString::fromStdString(k);
  // The lists are compared in order, so the place of request_id between payload and created_at is
  // checked too.
  EXPECT_EQ(keys, (QStringList{"id", "type", "payload", "request_id", "created_at"}));
  EXPECT_EQ(disk[0]["request_id"], key.toStdString());

  signIn();
  answerTheRest();
  testenv::run(store->syncPendingQueue());
  ASSERT_FALSE(server.requests("POST", "/api/v1/samples").empty());
  EXPECT_EQ(server.requests("POST", "/api/v1/samples")[0].header("Idempotency-Key"), key.toStdString());
}

// ---- records made offline -----------------------------------------------------

TEST_F(StoreReplay, ChangesToAQueuedCreateFoldIntoItOrTakeItOut) {
  // While a create is still queued, an edit changes its payload and a delete removes it. A doctor
  // saved with phone 111 and then 222 goes out as one POST with 222; one saved and then deleted
  // sends nothing.
  struct Case {
    const char *what;
    std::function<void(ErpStore &)> create;
    // The store picks the local id itself, so each case reads it back from the list after the
    // create.
    std::function<qint64(ErpStore &)> localId;
    std::function<void(ErpStore &, qint64)> change;
    QStringList queuedTypes; // after the change
    QStringList sent;        // by the replay
    Json sentBody;           // of the one request, when one is sent
  };
  const QList<Case> cases = {
      {"doctor edited",
       [](ErpStore &s) {
         testenv::run(s.saveDoctor({{"name", "Dr A"}, {"phone", "111"}}));
       },
       [](ErpStore &s) { return s.doctors().first().id; },
       [](ErpStore &s, qint64 id) {
         testenv::run(s.saveDoctor({{"name", "Dr A"}, {"phone", "222"}}, id));
       },
       {"save_doctor"},
       {"POST /doctors"},
       Json{{"name", "Dr A"}, {"phone", "222"}}},
      {"doctor deleted",
       [](ErpStore &s) {
         testenv::run(s.saveDoctor({{"name", "Dr B"}}));
       },
       [](ErpStore &s) { return s.doctors().first().id; },
       [](ErpStore &s, qint64 id) {
         // The status change in between must disappear along with the create, since the case
         // expects an empty queue.
         testenv::run(s.toggleDoctorStatus(id));
         testenv::run(s.deleteDoctor(id));
       },
       {},
       {},
       nullptr},
      {"category edited",
       [](ErpStore &s) {
         testenv::run(s.saveTestMaster({{"name", "Haem"}}));
       },
       [](ErpStore &s) { return s.testMasterCategories().first().id; },
       [](ErpStore &s, qint64 id) {
         testenv::run(s.saveTestMaster({{"name", "Haematology"}}, id));
       },
       {"save_test_master"},
       {"POST /test-master"},
       Json{{"name", "Haematology"}}},
      {"expense deleted",
       [](ErpStore &s) {
         testenv::run(s.createExpense({{"category", "Rent"}, {"amount", 40}}));
       },
       [](ErpStore &s) { return s.expenses().first().id; },
       [](ErpStore &s, qint64 id) { testenv::run(s.deleteExpense(id)); },
       {},
       {},
       nullptr},
      {"income deleted",
       [](ErpStore &s) {
         testenv::run(s.createIncome({{"source", "Camp"}, {"amount", 90}}));
       },
       [](ErpStore &s) { return s.incomes().first().id; },
       [](ErpStore &s, qint64 id) { testenv::run(s.deleteIncome(id)); },
       {},
       {},
       nullptr},
      {"staff member deleted",
       [](ErpStore &s) {
         testenv::run(s.createStaff({{"name", "Meena"}, {"email", "m@lab.test"}}));
       },
       [](ErpStore &s) { return s.allStaff().first().id; },
       [](ErpStore &s, qint64 id) {
         testenv::run(s.toggleStaffStatus(id));
         testenv::run(s.deleteStaff(id));
       },
       {},
       {},
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    signIn();
    server.clearAnswers();
    server.clearRequests();
    goOffline();
    c.create(*store);
    const qint64 local = c.localId(*store);
    ASSERT_LT(local, 0);
    c.change(*store, local);
    QStringList types;
    for (const OfflineQueueAction &a : store->pendingQueue()) types << a.type;
    EXPECT_EQ(types, c.queuedTypes);
    // The file must agree with memory, or a restart at this point would replay something else.
    EXPECT_EQ(queueOnDisk().size(), c.queuedTypes.size());

    // Forgets what was sent up to now, so the lists below hold only the replay's requests.
    server.clearRequests();
    answerTheRest();
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(changeLines(server), c.sent);
    if (!c.sentBody.is_null() && !server.requests().empty()) {
      Json body = server.requests()[0].json();
      // Only the listed fields are compared; others may be present, while a missing one reads as
      // null and fails.
      for (const auto &[k, v] : c.sentBody.items()) EXPECT_EQ(body[k], v) << k;
    }
    EXPECT_FALSE(sentANegativeId(server));
  }
}

// The server confirms the create but gives no id, so the delete queued behind it has no target.
// The store must look for the new record in the list, and use it only when exactly one fits.
TEST_F(StoreReplay, ACreateAnsweredWithoutAnIdIsFoundThroughItsListOrWaits) {
  const qint64 local = -1765000000003;
  const Json ours = {{"id", 77}, {"category", "Rent"}, {"amount", 40}};
  struct Case {
    const char *list;
    TestServer::Response answer;
    QStringList sent;
    bool warned;
  };
  // Expense 5 has the same fields but was known before, so 77 is the one new match. With 77 and 78
  // both new, and 40.0 equal to 40, the choice is open. Expense 79 has amount 41 and does not fit.
  const QList<Case> cases = {
      {"one new match",
       TestServer::json(200, {{"expenses", {{{"id", 5}, {"category", "Rent"}, {"amount", 40}}, ours}}}),
       {"POST /expenses", "DELETE /expenses/77"},
       false},
      {"two new matches",
       TestServer::json(200, {{"expenses", {ours, {{"id", 78}, {"category", "Rent"}, {"amount", 40.0}}}}}),
       {"POST /expenses"},
       true},
      {"no match",
       TestServer::json(200, {{"expenses", {{{"id", 79}, {"category", "Rent"}, {"amount", 41}}}}}),
       {"POST /expenses"},
       true},
      {"list unreachable", TestServer::dropped(), {"POST /expenses"}, true},
  };
  // No answer here hangs: a limit that two busy cores under wine cannot
  // outlast keeps a create that was answered from being taken for unsent.
  ErpStoreLimits limits = fastLimits();
  limits.request = std::chrono::seconds(10);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.list);
    restart(limits);
    signIn();
    server.clearAnswers();
    server.clearRequests();
    answerTheRest();
    server.on("POST", "/api/v1/expenses", TestServer::json(201, {{"message", "Expense added."}}));
    server.on("GET", "/api/v1/expenses", c.answer);
    server.on("GET", "/api/v1/sync/bootstrap", TestServer::dropped());
    // The expense with id 5 is one this workstation already knew.
    A::applyBootstrapMap(*store, {{"expenses", {{{"id", 5}, {"category", "Rent"}, {"amount", 40}}}}});
    // The delete names the expense by the create's local id, so it can only be sent once that id
    // has a server id.
    seedQueue({queued("save_expense", {{"category", "Rent"}, {"amount", 40}}, 7, local),
               queued("delete_expense", {{"expense_id", local}})});
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(changeLines(server), c.sent);
    EXPECT_FALSE(sentANegativeId(server));
    // In the warned cases the delete stays queued: it is neither dropped nor sent with a guessed
    // or negative id.
    EXPECT_EQ(store->pendingQueueCount(), c.warned ? 1 : 0);
    EXPECT_EQ(heldTitles(*store).contains(QStringLiteral("Queued Changes Waiting")), c.warned);
    if (c.warned) {
      EXPECT_TRUE(store->errorMessage().has_value());
    }
  }
}

// The map's file is written straight from the maps, not through a tree: its
// text must be the tree's, whatever the kinds, ids and payloads hold.
TEST_F(StoreReplay, TheIdMapIsWrittenAsItsTreeWouldBe) {
  // The first kind and the payload hold quotes, a backslash, a control character, a line break and
  // non-ASCII text, which a direct writer has to escape as the tree does. The largest signed
  // 64-bit number shows that ids do not pass through a double. Entries are sorted by kind, then by
  // local id: -12 comes before -11.
  const Json map = {{"ids",
                     {{{"kind", "odd \"kind\" \\ \u00e9\u0001"}, {"local_id", -4}, {"server_id", 8}},
                      {{"kind", "patient"}, {"local_id", -1765000000009}, {"server_id", 501}},
                      {{"kind", "patient"}, {"local_id", -2}, {"server_id", 9223372036854775807}},
                      {{"kind", "report"}, {"local_id", -3}, {"server_id", 7}}}},
                    {"lines",
                     {{{"report_id", 7}, {"local_line_id", -12}, {"server_line_id", 71}},
                      {{"report_id", 7}, {"local_line_id", -11}, {"server_line_id", 70}}}},
                    {"unanswered_ids",
                     {{{"kind", "expense"},
                       {"local_id", -5},
                       {"payload", {{"category", "Rent \"May\"\n"}, {"amount", 40.5}, {"note", "\u0939\u093f"}}}}}}};
  // The empty object covers a map with no entries at all.
  for (const Json &m : {Json::object(), map}) {
    ErpStore fresh;
    A::applyIdMap(fresh, m);
    const auto [written, tree] = A::idMapTexts(fresh);
    EXPECT_EQ(written.toStdString(), tree.toStdString());
    // Read back, it is the same map.
    ErpStore again;
    A::applyIdMap(again, parseJson(written));
    EXPECT_EQ(A::idMapTexts(again).first.toStdString(), written.toStdString());
  }
  // Nothing is lost on the way (the map keeps its entries in this order).
  ErpStore fresh;
  A::applyIdMap(fresh, map);
  EXPECT_EQ(parseJson(A::idMapTexts(fresh).first), map);
}

// The first run creates the patient and learns that its local id is 501 on the server. After the
// restart an edit still uses the local id, and it can only become a PUT to /patients/501 if that
// pair was saved to disk.
TEST_F(StoreReplay, TheIdMapSurvivesARestartAndAFailedSync) {
  const qint64 local = -1765000000009;
  answerTheRest();
  server.on("POST", "/api/v1/patients", TestServer::json(201, {{"patient", {{"id", 501}}}}));
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::dropped()); // the cache keeps the local record
  signIn();
  PatientModel p;
  p.id = local;
  p.name = QStringLiteral("Asha");
  A::setPatients(*store, {p});
  seedQueue({queued("save_patient", {{"name", "Asha"}}, 7, local)});
  testenv::run(store->syncPendingQueue());
  ASSERT_EQ(changeLines(server), QStringList{"POST /patients"});

  restart();
  signIn();
  A::setPatients(*store, {p});
  // Drops the first run's POST, so a second create would show up in the list below.
  server.clearRequests();
  testenv::run(A::queueOfflineAction(*store, "save_patient", {{"id", local}, {"name", "Asha K"}}));
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(changeLines(server), QStringList{"PUT /patients/501"});
}

// The entry's answer holds only report id 900, without its lines. The findings name their line by
// test 12, so the store has to fetch the report and find the item whose test_catalog_id is 12,
// which is 9002. If the report cannot be fetched, the findings must wait.
TEST_F(StoreReplay, FindingsOnAnEntryAnsweredWithoutLinesAreMappedFromTheReport) {
  const qint64 local = -1765000000011;
  struct Case {
    const char *detail;
    TestServer::Response answer;
    QStringList sent;
  };
  const QList<Case> cases = {
      {"report detail answered",
       TestServer::json(
           200, {{"report",
                  {{"id", 900},
                   {"items", {{{"id", 9001}, {"test_catalog_id", 11}}, {{"id", 9002}, {"test_catalog_id", 12}}}}}}}),
       {"POST /test-entry", "PUT /reports/900/results"}},
      {"report detail unreachable", TestServer::dropped(), {"POST /test-entry"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detail);
    restart();
    signIn();
    server.clearAnswers();
    server.clearRequests();
    answerTheRest();
    server.on("POST", "/api/v1/test-entry", TestServer::json(201, {{"report", {{"id", 900}}}}));
    // This lookup is a GET, so it does not appear in the lists that changeLines returns.
    server.on("GET", "/api/v1/reports/900", c.answer);
    seedQueue(
        {queued("test_entry", {{"patient_name", "Ravi"}, {"test_ids", {11, 12}}}, 7, local),
         queued("update_findings", {{"report_id", local}, {"results", {{{"item_id", 12}, {"result_value", "5.1"}}}}})});
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(changeLines(server), c.sent);
    const auto results = server.requests("PUT", "/api/v1/reports/900/results");
    if (!results.empty()) {
      EXPECT_EQ(results[0].json()["results"][0]["item_id"], 9002);
    } else {
      ASSERT_EQ(store->pendingQueueCount(), 1) << "the findings wait until their lines are known";
      EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("update_findings"));
    }
  }
}

// ---- kept and lost work is shown --------------------------------------------

TEST_F(StoreReplay, KeptAndLostActionsAreHeldForTheShellAndReportedOnce) {
  // The two cases differ in what happens to the action: a refused one stays in the queue, while a
  // staff account whose password cannot be used leaves it. Both must raise an alert, so that
  // neither passes unnoticed.
  struct Case {
    const char *what;
    OfflineQueueAction action;
    TestServer::Response answer;
    QString title;
    int kept;
  };
  const QList<Case> cases = {
      {"refused with 403", queued("create_sample", {{"barcode", "B"}}),
       TestServer::json(403, {{"message", "Not allowed."}}), QStringLiteral("Queued Changes Refused"), 1},
      {"password protected for another user",
       queued("create_staff", {{"name", "Meena"}, {"email", "m@lab.test"}, {"password", "qsec1:other-user:AAAA"}}),
       TestServer::json(201, Json::object()), QStringLiteral("Staff Account Not Sent"), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    signIn();
    server.clearAnswers();
    answerTheRest();
    server.on("POST", "/api/v1/samples", c.answer);
    // The staff request would be answered with 201, so the expected "Not Sent" alert cannot come
    // from a server refusal.
    server.on("POST", "/api/v1/staff", c.answer);
    seedQueue({c.action});
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(store->pendingQueueCount(), c.kept);
    EXPECT_EQ(heldTitles(*store), QStringList{c.title});
    EXPECT_TRUE(store->errorMessage().has_value()) << "the banner says it too";
    // The refused action is still queued and meets the same 403 answer again, but that must not
    // raise a second alert.
    testenv::run(store->syncPendingQueue());
    EXPECT_TRUE(heldTitles(*store).isEmpty()) << "each once";
  }
}

// Signing in offline depends on the saved accounts. When their file cannot be parsed, the login
// must fail and the reason must be held as an alert, not look like a plain wrong password.
TEST_F(StoreReplay, UnreadableOfflineAccountsAreHeldForTheShell) {
  ASSERT_TRUE(QDir().mkpath(localFile("")));
  QFile f(localFile("offline_auth.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The text stops after the colon, as a half-written file would, so it is not valid JSON.
  f.write("{\"a@lab\":");
  f.close();
  goOffline();
  EXPECT_FALSE(
      testenv::run(store->login(server.baseUrl(), QStringLiteral("a@lab"), QStringLiteral("pw"), QStringLiteral("W"))));
  EXPECT_EQ(heldTitles(*store), QStringList{QStringLiteral("Offline Accounts Unreadable")});
}
