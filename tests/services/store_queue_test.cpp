// Offline queue and replay: the request of every action type, outcomes,
// lab binding, concurrency, path ids (the id mapping of records made offline
// is in store_queue_ids_test.cpp).
#include "store_queue_fixture.h"
#include "services/api_client.h"
#include "support/refused_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using A = ErpStoreTestAccess;
using namespace storequeue;

TEST_F(StoreQueue, EveryActionTypeBecomesItsRequest) {
  signIn();
  answerEverything();
  const QString protectedPassword = *store->storage().secrets().protect(QStringLiteral("s3cret"));
  const Json findings = {{"report_id", 3},
                         {"status", "verified"},
                         {"clinical_notes", "ok"},
                         {"verified_by_name", "Dr A"},
                         {"results", {{{"item_id", 44}, {"result_value", "5"}}}}};
  struct Case {
    const char *type;
    Json payload;
    Sent expected;
  };
  const QList<Case> cases = {
      {"test_entry",
       {{"patient_name", "Asha"}, {"test_ids", {1, 2}}},
       {"POST", "/test-entry", {{"patient_name", "Asha"}, {"test_ids", {1, 2}}}}},
      {"save_patient", {{"id", 12}, {"name", "Ravi"}}, {"PUT", "/patients/12", {{"id", 12}, {"name", "Ravi"}}}},
      {"save_patient", {{"name", "New"}}, {"POST", "/patients", {{"name", "New"}}}},
      {"create_patient", {{"id", nullptr}, {"name", "N"}}, {"POST", "/patients", {{"id", nullptr}, {"name", "N"}}}},
      {"delete_patient", {{"patient_id", 12}}, {"DELETE", "/patients/12", nullptr}},
      {"update_findings", findings, {"PUT", "/reports/3/results", findings}},
      {"record_payment",
       {{"report_id", 3}, {"amount", 50.5}, {"payment_mode", "UPI"}},
       {"PUT", "/reports/3/payment", {{"report_id", 3}, {"amount", 50.5}, {"payment_mode", "UPI"}}}},
      {"add_tests",
       {{"report_id", 3}, {"test_ids", {4, 5}}, {"note", "x"}},
       {"POST", "/reports/3/add-tests", {{"test_ids", {4, 5}}}}},
      {"remove_test", {{"report_id", 3}, {"item_id", 44}}, {"DELETE", "/reports/3/items/44", nullptr}},
      {"delete_report", {{"report_id", 3}}, {"DELETE", "/reports/3", nullptr}},
      {"update_print_preferences",
       {{"print_with_header", false}, {"report_id", 3}},
       {"PUT", "/settings/print-preferences", {{"print_with_header", false}, {"report_id", 3}}}},
      {"create_sample", {{"barcode", "B1"}}, {"POST", "/samples", {{"barcode", "B1"}}}},
      {"update_sample_status",
       {{"sample_id", 8}, {"status", "received"}},
       {"PUT", "/samples/8/status", {{"status", "received"}}}},
      {"create_inventory_item", {{"name", "Reagent"}}, {"POST", "/inventory/items", {{"name", "Reagent"}}}},
      {"stock_movement",
       {{"is_stock_in", false}, {"inventory_item_id", 4}, {"quantity", 2}},
       {"POST", "/inventory/stock-out", {{"is_stock_in", false}, {"inventory_item_id", 4}, {"quantity", 2}}}},
      {"stock_movement",
       {{"is_stock_in", true}, {"inventory_item_id", 4}},
       {"POST", "/inventory/stock-in", {{"is_stock_in", true}, {"inventory_item_id", 4}}}},
      {"save_test", {{"id", 9}, {"name", "CBC"}}, {"PUT", "/tests/9", {{"id", 9}, {"name", "CBC"}}}},
      {"delete_test", {{"test_id", 9}}, {"DELETE", "/tests/9", nullptr}},
      {"save_test_master", {{"name", "Haematology"}}, {"POST", "/test-master", {{"name", "Haematology"}}}},
      {"delete_test_master", {{"category_id", 2}}, {"DELETE", "/test-master/2", nullptr}},
      {"save_doctor", {{"id", 6}, {"name", "Dr B"}}, {"PUT", "/doctors/6", {{"id", 6}, {"name", "Dr B"}}}},
      {"toggle_doctor_status", {{"doctor_id", 6}}, {"POST", "/doctors/6/toggle-status", Json::object()}},
      {"delete_doctor", {{"doctor_id", 6}}, {"DELETE", "/doctors/6", nullptr}},
      {"disburse_doctor",
       {{"doctor_id", 6}, {"paid_amount", 100}, {"payment_mode", "Cash"}},
       {"POST", "/doctors/6/disburse", {{"doctor_id", 6}, {"paid_amount", 100}, {"payment_mode", "Cash"}}}},
      {"disburse_single_commission",
       {{"commission_id", 31}, {"paid_amount", 20}},
       {"POST", "/doctors/commissions/31/disburse", {{"commission_id", 31}, {"paid_amount", 20}}}},
      {"save_expense", {{"id", 4}, {"amount", 10}}, {"POST", "/expenses", {{"id", 4}, {"amount", 10}}}},
      {"delete_expense", {{"expense_id", 4}}, {"DELETE", "/expenses/4", nullptr}},
      {"save_income", {{"id", 5}, {"amount", 7}}, {"POST", "/incomes", {{"id", 5}, {"amount", 7}}}},
      {"delete_income", {{"income_id", 5}}, {"DELETE", "/incomes/5", nullptr}},
      {"create_staff",
       {{"name", "Meena"}, {"password", protectedPassword.toStdString()}},
       {"POST", "/staff", {{"name", "Meena"}, {"password", "s3cret"}}}},
      {"toggle_staff_status", {{"staff_id", 3}}, {"PUT", "/staff/3/toggle-status", Json::object()}},
      {"delete_staff", {{"staff_id", 3}}, {"DELETE", "/staff/3", nullptr}},
      {"create_branch", {{"name", "North"}}, {"POST", "/branches", {{"name", "North"}}}},
      {"save_settings", {{"lab_name", "Qor"}}, {"PUT", "/settings", {{"lab_name", "Qor"}}}},
  };
  QList<OfflineQueueAction> queue;
  QList<Sent> expected;
  for (const Case &c : cases) {
    queue.append(queued(c.type, c.payload));
    expected.append(c.expected);
  }
  seedQueue(queue);
  testenv::run(store->syncPendingQueue());

  EXPECT_EQ(withoutFollowUps(sentRequests(server)), expected);
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_TRUE(queueOnDisk().isEmpty());
  ASSERT_TRUE(store->lastAlert());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Cloud Sync Complete"));
  EXPECT_EQ(store->lastAlert()->message,
            QStringLiteral("Synced %1 queued offline record(s) to cloud.").arg(cases.size()));
  EXPECT_FALSE(store->isBusy());
  EXPECT_NE(protectedPassword, QStringLiteral("s3cret")) << "the queue holds only the protected form";
}

TEST_F(StoreQueue, AnsweredRejectedAndUnreachableThenBootstrapAndDashboard) {
  signIn();
  server.on("POST", "/api/v1/samples", TestServer::json(201, Json::object()));
  server.on("POST", "/api/v1/branches", TestServer::json(422, {{"message", "Name taken"}}));
  server.on("POST", "/api/v1/expenses", TestServer::dropped());
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, Json::object()));
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
  ErpStoreTestAccess::setOffline(*store, true);
  seedQueue({queued("create_sample", {{"barcode", "1"}}), queued("create_branch", {{"name", "x"}}),
             queued("save_expense", {{"amount", 3}})});
  testenv::run(store->syncPendingQueue());

  EXPECT_EQ(requestLines(), (QStringList{"POST /samples", "POST /branches", "POST /expenses", "GET /sync/bootstrap",
                                         "GET /dashboard"}));
  EXPECT_EQ(typesOf(store->pendingQueue()), QStringList{"save_expense"});
  EXPECT_EQ(typesOf(queueOnDisk()), QStringList{"save_expense"});
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Synced 1 queued offline record(s) to cloud."));
  EXPECT_FALSE(store->lastAlert()->isError || store->lastAlert()->isWarning);
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->isBusy());
}

TEST_F(StoreQueue, NothingSentMeansNoAlertAndAnUnknownTypeVanishesUnsent) {
  signIn();
  ErpStoreTestAccess::setOffline(*store, true);
  server.on("POST", "/api/v1/samples", TestServer::dropped());
  seedQueue({queued("teleport_patient", {{"id", 1}}), queued("create_sample", Json::object())});
  const int before = notifications;
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(requestLines(), QStringList{"POST /samples"});
  EXPECT_EQ(typesOf(store->pendingQueue()), QStringList{"create_sample"});
  EXPECT_FALSE(store->lastAlert());
  EXPECT_TRUE(store->isOffline()) << "a replay that sent nothing leaves the flag";
  EXPECT_EQ(notifications - before, 2) << "busy on, busy off";
}

TEST_F(StoreQueue, SignedOutOrEmptyDoesNothing) {
  seedQueue({queued("create_sample", Json::object())});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(store->pendingQueueCount(), 1);
  EXPECT_EQ(notifications, 0);

  signIn();
  seedQueue({});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(notifications, 0);
}

// Mend: a rejection that may pass later (expired token, rate limit, a proxy's
// 5xx) keeps the action; a 401 stops the replay and says why.
TEST_F(StoreQueue, RetryableRejectionsKeepTheActionAndOthersDropIt) {
  signIn();
  struct Case {
    int status;
    bool kept;
  };
  for (const Case c : {Case{403, true}, Case{408, true}, Case{429, true}, Case{500, true}, Case{502, true},
                       Case{503, true}, Case{400, false}, Case{404, false}, Case{409, false}, Case{422, false}}) {
    SCOPED_TRACE(c.status);
    server.clearAnswers();
    server.on("POST", "/api/v1/samples", TestServer::json(c.status, {{"message", "no"}}));
    seedQueue({queued("create_sample", Json::object())});
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(store->pendingQueueCount(), c.kept ? 1 : 0);
    EXPECT_EQ(queueOnDisk().size(), c.kept ? 1 : 0);
  }
}

TEST_F(StoreQueue, AnExpiredTokenStopsTheReplayAndKeepsEverything) {
  signIn();
  server.on("POST", "/api/v1/samples", TestServer::json(401, {{"message", "Token expired"}}));
  answerEverything();
  seedQueue({queued("create_sample", Json::object()), queued("record_payment", {{"report_id", 3}, {"amount", 5}})});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(requestLines(), QStringList{"POST /samples"});
  EXPECT_EQ(typesOf(store->pendingQueue()), (QStringList{"create_sample", "record_payment"}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Token expired"));
  EXPECT_FALSE(store->isBusy());
}

// Mend: when one replay meets an expired sign-in and a refusal, the banner
// says to sign in again, in whichever order they came; the refusal keeps its
// own warning. Before, the refusal's warning also took the banner.
TEST_F(StoreQueue, AnExpiredTokenOutranksARefusalOfTheSameReplay) {
  signIn();
  answerEverything();
  const QString expired = QStringLiteral("Your session has expired. Please sign in again.");
  server.on("POST", "/api/v1/samples", TestServer::json(401, {{"message", expired.toStdString()}}));
  server.on("POST", "/api/v1/branches", TestServer::json(403, {{"message", "Not allowed for your role."}}));
  struct Case {
    const char *order;
    QStringList types;
    QStringList sent;
    QStringList held;
  };
  const QList<Case> cases = {
      {"403 then 401",
       {"create_branch", "create_sample"},
       {"POST /branches", "POST /samples"},
       {"Queued Changes Refused"}},
      {"401 then 403", {"create_sample", "create_branch"}, {"POST /samples"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.order);
    server.clearRequests();
    A::setErrorMessage(*store, std::nullopt);
    QList<OfflineQueueAction> queue;
    for (const QString &type : c.types) queue.append(queued(type, {{"name", "x"}}));
    seedQueue(queue);
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(requestLines(), c.sent);
    EXPECT_EQ(store->errorMessage(), expired);
    QStringList held;
    for (const ErpAlertEvent &alert : store->takeHeldAlerts()) held << alert.title;
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(typesOf(store->pendingQueue()), c.types) << "both stay queued";
  }
}

// Mend: the queue is bound to the lab it was made in.
TEST_F(StoreQueue, OnlyTheSignedInLabsActionsAreSent) {
  signIn(7);
  answerEverything();
  seedQueue({queued("create_sample", {{"barcode", "lab8"}}, 8), queued("create_sample", {{"barcode", "lab7"}}, 7),
             queued("create_sample", {{"barcode", "older file"}}, std::nullopt)});
  testenv::run(store->syncPendingQueue());
  const QList<Sent> sent = withoutFollowUps(sentRequests(server));
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].body["barcode"], "lab7");
  EXPECT_EQ(sent[1].body["barcode"], "older file");
  ASSERT_EQ(store->pendingQueueCount(), 1);
  EXPECT_EQ(store->pendingQueue()[0].labId, 8);

  // The other lab's user signs in and sends it.
  server.clearRequests();
  signIn(8, 80);
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(withoutFollowUps(sentRequests(server)).size(), 1);
  EXPECT_EQ(store->pendingQueueCount(), 0);
}

TEST_F(StoreQueue, QueueingRecordsTheLabAndUserAndIsOnDiskBeforeItReturns) {
  signIn(7, 70);
  testenv::run(A::queueOfflineAction(*store, "delete_patient", {{"patient_id", 4}}));
  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].labId, 7);
  EXPECT_EQ(disk[0].userId, 70);
  EXPECT_EQ(disk[0].payload, (Json{{"patient_id", 4}}));
  EXPECT_TRUE(disk[0].id.startsWith(QStringLiteral("Q-")));
  const Json file = localJson("offline_queue.json");
  ASSERT_TRUE(file.is_array());
  EXPECT_EQ(file[0]["lab_id"], 7);
}

TEST_F(StoreQueue, ActionsWithoutAnIntegerPathIdAreDroppedUnsent) {
  signIn();
  answerEverything();
  seedQueue({queued("delete_patient", {{"patient_id", "12; DROP"}}), queued("delete_patient", {{"patient_id", 1.5}}),
             queued("delete_report", Json::object()), queued("save_patient", {{"id", "../staff"}}),
             queued("remove_test", {{"report_id", 3}, {"item_id", nullptr}}),
             queued("update_sample_status", {{"sample_id", true}, {"status", "x"}})});
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// Mend: one replay at a time, and the live queue is respected.
TEST_F(StoreQueue, TwoReplaysAtOnceSendEachActionOnce) {
  signIn();
  server.setFallback([](const TestServer::Request &) {
    return TestServer::json(200, Json::object()).delayed(std::chrono::milliseconds(30));
  });
  seedQueue({queued("create_sample", {{"n", 1}}), queued("create_sample", {{"n", 2}}),
             queued("create_branch", Json::object())});
  auto first = store->syncPendingQueue();
  auto second = store->syncPendingQueue();
  EXPECT_TRUE(store->isReplaying());
  testenv::run(std::move(second)); // the joined request ends with the running replay
  EXPECT_FALSE(store->isReplaying());
  testenv::run(std::move(first));
  EXPECT_EQ(withoutFollowUps(sentRequests(server)).size(), 3);
  EXPECT_EQ(server.requests("GET", "/api/v1/sync/bootstrap").size(), 1u);
}

TEST_F(StoreQueue, AppendedDuringAReplayWaitsAndRemovedIsNotSent) {
  signIn();
  server.setFallback([](const TestServer::Request &) {
    return TestServer::json(200, Json::object()).delayed(std::chrono::milliseconds(30));
  });
  seedQueue({queued("create_sample", Json::object()),
             queued("update_print_preferences", {{"print_with_header", true}, {"report_id", 1}})});
  auto replay = store->syncPendingQueue();
  ASSERT_TRUE(server.waitForRequests(1));
  A::dropQueuedActions(*store, "update_print_preferences");
  testenv::run(A::queueOfflineAction(*store, "create_branch", {{"name", "late"}}));
  testenv::run(std::move(replay));
  EXPECT_EQ(withoutFollowUps(sentRequests(server)), (QList<Sent>{{"POST", "/samples", Json::object()}}));
  EXPECT_EQ(typesOf(store->pendingQueue()), QStringList{"create_branch"});
  EXPECT_EQ(typesOf(queueOnDisk()), QStringList{"create_branch"});
}

TEST_F(StoreQueue, TheFileFollowsEachOutcomeSoNothingSentIsResent) {
  // With no outcome allowed on its way to the disk, as a program does that
  // cannot rely on the server honouring request ids.
  ErpStoreLimits strict = fastLimits();
  strict.replayUnrecordedOutcomes = 0;
  store = std::make_unique<ErpStore>(strict, std::make_shared<FakeSecretProtector>());
  store->api().configure(server.baseUrl());
  signIn();
  const QString path = localFile("offline_queue.json");
  std::string fileWhenSecondArrived;
  server.on("POST", "/api/v1/samples", TestServer::json(200, Json::object()));
  server.on("POST", "/api/v1/branches", [&](const TestServer::Request &) {
    // The queue as a restart would read it: the file with its journal.
    fileWhenSecondArrived = OfflineQueueFile::readNow(path).actions.dump();
    return TestServer::json(200, Json::object());
  });
  answerEverything();
  seedQueue({queued("create_sample", Json::object()), queued("create_branch", Json::object())});
  testenv::run(store->syncPendingQueue());
  const Json seen = Json::parse(fileWhenSecondArrived, nullptr, false);
  ASSERT_TRUE(seen.is_array());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["type"], "create_branch");
}

// A replay writes its outcomes a few at a time; a change made meanwhile
// takes the outcomes already in memory to the file with it, so once that
// change is on disk the file says what memory does, in memory's order.
TEST_F(StoreQueue, AChangeMadeDuringAReplayFindsTheFileAsMemoryHoldsIt) {
  signIn();
  server.on("POST", "/api/v1/samples", TestServer::json(200, Json::object()));
  server.on("POST", "/api/v1/branches", TestServer::json(200, Json::object()).delayed(std::chrono::milliseconds(400)));
  answerEverything();
  seedQueue({queued("create_sample", Json::object()), queued("create_sample", {{"notes", "second"}}),
             queued("create_branch", {{"name", "slow"}}), queued("create_sample", {{"notes", "last"}})});
  const QString path = localFile("offline_queue.json");
  auto replay = store->syncPendingQueue();
  ASSERT_TRUE(server.waitForRequests(3)); // two samples answered, the branch on its way
  testenv::run(A::queueOfflineAction(*store, "save_expense", {{"amount", 5}}));
  QList<OfflineQueueAction> onDisk;
  for (const Json &a : OfflineQueueFile::readNow(path).actions) onDisk.append(OfflineQueueAction::fromJson(a));
  EXPECT_EQ(typesOf(onDisk), typesOf(store->pendingQueue()));
  EXPECT_EQ(typesOf(onDisk), (QStringList{"create_branch", "create_sample", "save_expense"}));
  testenv::run(std::move(replay));
  EXPECT_EQ(typesOf(queueOnDisk()), QStringList{"save_expense"});
}

TEST_F(StoreQueue, BusyIsClearedEvenWhenTheQueueCannotBeWritten) {
  signIn();
  answerEverything();
  seedQueue({queued("create_sample", Json::object())});
  QFile::remove(localFile("offline_queue.json"));
  QDir().mkpath(localFile("offline_queue.json")); // writes now fail
  EXPECT_NO_THROW(testenv::run(store->syncPendingQueue()));
  EXPECT_FALSE(store->isBusy());
  EXPECT_TRUE(store->pendingQueue().isEmpty()) << "memory holds the outcome";
}

// ---- Changes the queue file cannot take --------------------------------------------------

namespace {

// Whether an operation reported the change as saved (true, or a record).
using OfflineChange = std::function<QCoro::Task<bool>(ErpStore &)>;

template <typename T> QCoro::Task<bool> reportedSaved(QCoro::Task<std::optional<T>> call) {
  const std::optional<T> result = co_await std::move(call);
  co_return result.has_value();
}

} // namespace

// Each kind of offline change, with the data folder refusing writes: no
// success is reported, the failure alert says that the change could not be
// kept and why, the cached lists and the queue are as they were, and the
// queue on disk too. The first refusal is of a journal line; it leaves the
// file to be written whole, so the later ones are of whole writes, and the
// file catches up once writes go through again.
TEST_F(StoreQueue, AnOfflineChangeTheQueueFileRefusesIsNotKept) {
  signIn();
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  A::applyBootstrapMap(
      *store,
      {{"patients", Json::array({{{"id", 1}, {"name", "Asha"}, {"patient_id", "QOR-P00001"}}})},
       {"reports",
        Json::array(
            {{{"id", 4},
              {"report_number", "R-4"},
              {"total_amount", 1000},
              {"items", Json::array({{{"id", 41}, {"test_name", "Haemoglobin"}, {"result_value", "14.1"}}})}}})},
       {"tests", Json::array({{{"id", 1}, {"name", "CBC"}, {"price", 300}}})},
       {"doctors", Json::array({{{"id", 6}, {"name", "Dr Rao"}, {"pending_payout", 500}, {"is_active", true}}})},
       {"commissions", Json::array({{{"id", 31}, {"referral_doctor_id", 6}, {"commission_amount", 500}}})}});
  seedQueue({queued("delete_income", {{"income_id", 1}})});
  // Records made offline, whose later changes fold into their queued create.
  ASSERT_TRUE(testenv::run(store->saveDoctor({{"name", "Dr Sen"}})));
  const qint64 localDoctor = store->doctors()[0].id;
  ASSERT_TRUE(testenv::run(store->createExpense({{"title", "Ink"}, {"amount", 20}})));
  const qint64 localExpense = store->expenses()[0].id;
  const QList<OfflineQueueAction> onDisk = queueOnDisk();
  ASSERT_EQ(typesOf(onDisk), (QStringList{"delete_income", "save_doctor", "save_expense"}));
  const QString folder = QFileInfo(localFile(QStringLiteral("offline_queue.json"))).absolutePath();

  struct Case {
    const char *name;
    OfflineChange change;
    const char *title;
  };
  const QList<Case> cases = {
      {"expense",
       [](ErpStore &s) {
         return s.createExpense({{"title", "Tea"}, {"amount", 50}});
       },
       "Save Failed"},
      {"new patient",
       [](ErpStore &s) {
         return s.savePatient({{"name", "Ravi"}});
       },
       "Save Failed"},
      {"patient edit",
       [](ErpStore &s) {
         return s.savePatient({{"name", "Asha K"}}, 1);
       },
       "Save Failed"},
      {"patient delete", [](ErpStore &s) { return s.deletePatient(1); }, "Delete Failed"},
      {"test entry",
       [](ErpStore &s) {
         return reportedSaved(s.createTestEntry({{"patient_name", "Ravi"}, {"test_ids", {1}}}));
       },
       "Save Failed"},
      {"report payment", [](ErpStore &s) { return reportedSaved(s.recordReportPayment(4, 200, "Cash")); },
       "Payment Failed"},
      {"findings",
       [](ErpStore &s) {
         return reportedSaved(s.updateReportResults(4, QStringLiteral("completed"), std::nullopt, std::nullopt,
                                                    {{{"item_id", 41}, {"result_value", "15.0"}}}));
       },
       "Save Failed"},
      {"new doctor",
       [](ErpStore &s) {
         return s.saveDoctor({{"name", "Dr Sen"}});
       },
       "Save Failed"},
      {"doctor status", [](ErpStore &s) { return s.toggleDoctorStatus(6); }, "Status Update Failed"},
      {"doctor payout", [](ErpStore &s) { return s.disburseDoctorCommission(6, 100, "Cash", "", ""); }, "Save Failed"},
      {"commission payment", [](ErpStore &s) { return s.disburseSingleCommission(31, 100, "Cash", "", ""); },
       "Payment Failed"},
      {"sample",
       [](ErpStore &s) {
         return s.createSample({{"patient_id", 1}, {"sample_type", "Serum"}});
       },
       "Save Failed"},
      {"lab settings",
       [](ErpStore &s) {
         return s.updateLabSettings({{"name", "Renamed Lab"}});
       },
       "Save Failed"},
      {"edit of a doctor made offline",
       [localDoctor](ErpStore &s) {
         return s.saveDoctor({{"name", "Dr Sen K"}}, localDoctor);
       },
       "Save Failed"},
      {"delete of an entry made offline", [localExpense](ErpStore &s) { return s.deleteExpense(localExpense); },
       "Delete Failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray cached = A::localDatabaseText(*store);
    const QList<OfflineQueueAction> queue = store->pendingQueue();
    const qint64 alerts = store->alertSequence();
    bool saved = true;
    {
      RefusedQueueWrites refused(folder);
      saved = testenv::run(c.change(*store));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(store->alertSequence(), alerts + 1) << "one alert, the failure";
    ASSERT_TRUE(store->lastAlert());
    EXPECT_TRUE(store->lastAlert()->isError);
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_TRUE(store->lastAlert()->message.startsWith(
        QStringLiteral("This computer could not keep the change. Could not save the offline queue on this computer: ")))
        << store->lastAlert()->message.toStdString();
    EXPECT_FALSE(store->lastAlert()->message.contains(QLatin1Char('/'))) << "in a lab's words, without the path";
    EXPECT_EQ(store->errorMessage(), store->lastAlert()->message);
    EXPECT_EQ(A::localDatabaseText(*store), cached) << "nothing shows that is not queued";
    EXPECT_EQ(store->pendingQueue(), queue);
    EXPECT_FALSE(store->isBusy());
  }
  EXPECT_EQ(queueOnDisk(), onDisk);

  EXPECT_TRUE(testenv::run(store->createExpense({{"title", "Tea"}, {"amount", 50}})));
  EXPECT_EQ(typesOf(queueOnDisk()), (QStringList{"delete_income", "save_doctor", "save_expense", "save_expense"}));
}

#ifdef Q_OS_UNIX
// A full disk. The queue's whole write (the first change after a start)
// used to rename a short file over the queue and report success, and a
// journal line cut short spoilt the line appended after it: now the change
// is refused, and the queue on disk keeps every action it had.
TEST_F(StoreQueue, AQueueWriteThatRunsOutOfRoomKeepsTheQueueOnDisk) {
  signIn();
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  struct Case {
    const char *name;
    bool restarted; // the queue was loaded and waits to be written whole
  };
  for (const Case &c : {Case{"whole write", true}, Case{"journal line", false}}) {
    SCOPED_TRACE(c.name);
    if (c.restarted) seedQueue({queued("delete_income", {{"income_id", 1}})});
    const QList<OfflineQueueAction> onDisk = queueOnDisk();
    const QList<OfflineQueueAction> queue = store->pendingQueue();
    bool saved = true;
    {
      FileSizeLimit full(32);
      saved = testenv::run(store->createExpense({{"title", "Tea"}, {"amount", 50}}));
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(store->lastAlert()->isError);
    // The reason is said: it used to end in an empty one ("...offline_queue.json: ").
    EXPECT_TRUE(store->lastAlert()->message.contains(QStringLiteral(": the file is larger than this computer allows.")))
        << store->lastAlert()->message.toStdString();
    EXPECT_EQ(store->pendingQueue(), queue);
    EXPECT_EQ(queueOnDisk(), onDisk);

    // Room again: the next change is kept beside what was there.
    EXPECT_TRUE(testenv::run(store->createExpense({{"title", "Coffee"}, {"amount", 60}})));
    const QList<OfflineQueueAction> now = queueOnDisk();
    ASSERT_EQ(now.size(), onDisk.size() + 1);
    EXPECT_EQ(now.mid(0, onDisk.size()), onDisk);
    EXPECT_EQ(now.last().payload, (Json{{"title", "Coffee"}, {"amount", 60}}));
  }
}

// A whole write of the queue that runs out of room fails and leaves the
// file as it was; it used to rename a short (here empty) file over it.
TEST_F(StoreQueue, AWholeQueueWriteThatRunsOutOfRoomKeepsTheOldFile) {
  LocalStorageService &files = store->storage();
  const QList<OfflineQueueAction> kept{queued("delete_income", {{"income_id", 1}})};
  testenv::run(files.savePendingQueue(kept));
  {
    FileSizeLimit full(32);
    EXPECT_THROW(testenv::run(files.savePendingQueue({kept[0], queued("save_expense", {{"title", "Tea"}})})),
                 StorageError);
  }
  EXPECT_EQ(queueOnDisk(), kept);
}

// A journal line the disk had no room for is taken back whole: the part
// that got written would run into the next line appended (the replay appends
// its outcomes without rewriting the file) and spoil it.
TEST_F(StoreQueue, AJournalLineCutShortLeavesNothingBehind) {
  LocalStorageService &files = store->storage();
  const OfflineQueueAction first = queued("save_expense", {{"title", "Tea"}});
  const OfflineQueueAction second = queued("save_expense", {{"title", "Coffee"}});
  {
    FileSizeLimit full(32);
    EXPECT_THROW(testenv::run(files.journalPut(first)), StorageError);
  }
  testenv::run(files.journalPut(second));
  EXPECT_EQ(queueOnDisk(), QList<OfflineQueueAction>{second});
}
#endif

// The id map is written whole beside the queue, through the queue's thread.
// Two writes of it in a row make the first moot, but one is never put off
// past a journal line started after it: that line drops the create whose id
// the map holds, and a kill between the two would leave the create done on
// disk with its id forgotten.
TEST_F(StoreQueue, AnIdMapWriteIsNotPutOffPastTheJournalLineAfterIt) {
  QTemporaryDir dir;
  const QString queuePath = dir.filePath(QStringLiteral("offline_queue.json"));
  const QString idsPath = dir.filePath(QStringLiteral("offline_queue_ids.json"));
  auto fileText = [](const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  };
  struct Case {
    const char *detail;
    bool lineBetween;
    QByteArray idsBeforeSecond; // the map file when the second write is made
    int firstMade;              // times the first write's text was made
  };
  for (const Case &c : {Case{"back to back: one write", false, "(missing)", 0},
                        Case{"a journal line between: both, in order", true, "first", 1}}) {
    SCOPED_TRACE(c.detail);
    QFile::remove(idsPath);
    QFile::remove(OfflineQueueFile::journalPath(queuePath));
    OfflineQueueFile file;
    // The thread is held so that the writes are taken as one batch.
    std::atomic<bool> open{false};
    QFuture<bool> held = file.run<bool>([&open] {
      while (!open) QThread::yieldCurrentThread();
      return true;
    });
    int firstMade = 0;
    QByteArray idsBeforeSecond, journalBeforeSecond;
    QFuture<QString> first = file.writeWhole(idsPath, std::function<QByteArray()>([&] {
                                               ++firstMade;
                                               return QByteArray("first");
                                             }));
    if (c.lineBetween) file.append(queuePath, QByteArray("{\"drop\":\"r-1\"}\n"));
    QFuture<QString> second = file.writeWhole(idsPath, std::function<QByteArray()>([&] {
                                                idsBeforeSecond = fileText(idsPath);
                                                journalBeforeSecond =
                                                    fileText(OfflineQueueFile::journalPath(queuePath));
                                                return QByteArray("second");
                                              }));
    open = true;
    ASSERT_TRUE(testenv::waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.result(), QString());
    EXPECT_EQ(second.result(), QString());
    EXPECT_EQ(firstMade, c.firstMade);
    EXPECT_EQ(idsBeforeSecond, c.idsBeforeSecond);
    if (c.lineBetween) {
      EXPECT_EQ(journalBeforeSecond, QByteArray("{\"drop\":\"r-1\"}\n"));
    }
    EXPECT_EQ(fileText(idsPath), QByteArray("second"));
  }
}

// Whenever the server sees a request, the files say what a restart would
// read: every create that is off the queue on disk has its server id in the
// map on disk (otherwise the restart would send its edits with a local id).
// That holds also while the map cannot be written (a folder in its place
// here; on Windows, a virus scanner holding it open for longer than the
// writer waits): the queue's writes after it wait for it, and once it can be
// written, the map and then the queue catch up.
TEST_F(StoreQueue, EveryCreateDoneOnDiskHasItsIdOnDisk) {
  struct Case {
    const char *detail;
    std::size_t offDiskAtMost;
    int creates;
    int mapRefusedUntil; // the request at which the map can be written again (0: never refused)
  };
  for (const Case &c : {Case{"outcomes written a few at a time", 8, 20, 0}, Case{"each outcome written", 0, 8, 0},
                        Case{"the map refused for the first ten requests", 8, 20, 10},
                        Case{"the map refused, each outcome written", 0, 8, 7}}) {
    SCOPED_TRACE(c.detail);
    ErpStoreLimits limits = fastLimits();
    limits.replayUnrecordedOutcomes = c.offDiskAtMost;
    // Every request reads both files before it is answered, which on two
    // busy cores under wine can outlast the quick limit of the other cases:
    // a request given up would leave its action queued.
    limits.request = std::chrono::seconds(10);
    store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
    store->api().configure(server.baseUrl());
    signIn();
    const QString idsPath = localFile("offline_queue_ids.json");
    QFile::remove(idsPath);
    if (c.mapRefusedUntil > 0) {
      ASSERT_TRUE(QDir().mkpath(idsPath + QStringLiteral("/held")));
    }
    QList<OfflineQueueAction> queue;
    std::map<QString, qint64> createOf; // request id -> local id
    for (int i = 0; i < c.creates; ++i) {
      const qint64 local = -1765900000000 - i;
      queue << queued("save_patient", {{"name", "Asha"}}, 7, local)
            << queued("save_patient", {{"id", local}, {"name", "Asha K"}})
            << queued("create_sample", {{"patient_id", local}, {"sample_type", "Blood"}});
      createOf[queue[queue.size() - 3].requestId] = local;
    }
    std::atomic<qint64> nextId{501};
    std::atomic<int> checked{0};
    QStringList forgotten;
    std::mutex seen;
    const QString queuePath = localFile("offline_queue.json");
    std::atomic<int> requests{0};
    server.setFallback([&](const TestServer::Request &r) {
      if (++requests == c.mapRefusedUntil) QDir(idsPath).removeRecursively();
      // The queue first: a map read after it is at least as new.
      std::set<QString> stillQueued;
      for (const Json &a : OfflineQueueFile::readNow(queuePath).actions)
        stillQueued.insert(asStr(jsonAt(a, "request_id")));
      std::set<qint64> mapped;
      const Json ids = localJson("offline_queue_ids.json");
      for (const Json &e : jsonAt(ids, "ids").is_array() ? jsonAt(ids, "ids") : Json::array())
        mapped.insert(jsonAt(e, "local_id").get<qint64>());
      {
        const std::lock_guard lock(seen);
        for (const auto &[requestId, local] : createOf)
          if (!stillQueued.count(requestId) && !mapped.count(local)) forgotten << QString::number(local);
        ++checked;
      }
      if (r.method == "POST" && r.path == "/api/v1/patients")
        return TestServer::json(201, {{"patient", {{"id", nextId++}}}});
      return TestServer::json(200, Json::object());
    });
    seedQueue(queue);
    testenv::run(store->syncPendingQueue());
    EXPECT_EQ(store->pendingQueueCount(), 0);
    EXPECT_EQ(queueOnDisk(), QList<OfflineQueueAction>()) << "the queue on disk catches up";
    EXPECT_GE(checked.load(), 3 * c.creates);
    EXPECT_EQ(forgotten, QStringList());
    const QStringList lines = requestLines();
    EXPECT_FALSE(lines.join(' ').contains(QLatin1String("/patients/-")));
  }
}
