// Store core: start values, alerts, notification, dispose, the failure test.
#include "support/store_fixture.h"
#include "services/api_client.h"

#include <stdexcept>

using A = ErpStoreTestAccess;

// The store is built bare, without the fixture, so these are the values it holds before any
// sign-in or request.
TEST(StoreCoreStart, FieldsStartEmptyWithTheFixedValues) {
  ErpStore s;
  EXPECT_TRUE(s.isInitializing());
  EXPECT_FALSE(s.isBusy());
  EXPECT_FALSE(s.isOffline());
  EXPECT_FALSE(s.session());
  EXPECT_FALSE(s.errorMessage());
  EXPECT_FALSE(s.lastAlert());
  EXPECT_EQ(s.alertSequence(), 0);
  EXPECT_EQ(s.periodLabel(), QStringLiteral("All Dates"));
  EXPECT_FALSE(s.reportsStats());
  // The expected side is whatever each model parses from an empty JSON object, not literal zeros,
  // so no model defaults are repeated here.
  EXPECT_EQ(s.dashboard(), DashboardData::fromJson(Json::object()));
  EXPECT_EQ(s.financeSummary(), FinanceSummary::fromJson(Json::object()));
  EXPECT_EQ(s.staffStats(), StaffStatsModel::fromJson(Json::object()));
  EXPECT_TRUE(s.patients().isEmpty() && s.reports().isEmpty() && s.tests().isEmpty() && s.pendingQueue().isEmpty());
  EXPECT_EQ(s.pendingQueueCount(), 0);
  EXPECT_FALSE(s.hasHeartbeat());
  EXPECT_FALSE(s.isDisposed());
  EXPECT_EQ(s.storage().profileKey(), QStringLiteral("windows11"));
}

class StoreCore : public StoreFixture {};

// The three helpers draw ids from one counter, so the third alert carries id 3 and has replaced
// the first two.
TEST_F(StoreCore, AlertsNumberUpAndOnlyTheNewestIsKept) {
  A::emitAlert(*store, "First", "one");
  A::recordSuccess(*store, "Second", "two");
  A::recordFailure(*store, "Save Failed", "three");
  ASSERT_TRUE(store->lastAlert());
  // The last two flags tell the kind of alert: true, false for a failure, and false, true for the
  // success recorded below with the extra true argument.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{3, "Save Failed", "three", true, false}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("three"));
  EXPECT_EQ(notifications, 0) << "raising an alert does not notify; the operation does";

  A::recordSuccess(*store, "Patient Registered (Offline)", "queued", true);
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{4, "Patient Registered (Offline)", "queued", false, true}));
  EXPECT_FALSE(store->errorMessage()) << "a success clears the error message";
}

TEST_F(StoreCore, TriggerAlertWarnsClearsTheBannerAndNotifies) {
  // An error is set first so that its absence after the alert proves it was cleared.
  A::setErrorMessage(*store, QStringLiteral("Server down"));
  store->triggerAlert("Select Tests", "Pick at least one test.");
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Select Tests", "Pick at least one test.", false, true}));
  EXPECT_FALSE(store->errorMessage());
  EXPECT_EQ(notifications, 1);

  // triggerAlert has already emptied the message, so without a new one the next check would pass
  // even if clearMessages did nothing.
  A::setErrorMessage(*store, QStringLiteral("again"));
  store->clearMessages();
  EXPECT_FALSE(store->errorMessage());
  EXPECT_EQ(store->lastAlert()->id, 1) << "dismissing the banner leaves the alert";
  EXPECT_EQ(notifications, 2);
}

TEST_F(StoreCore, AfterDisposeALateAnswerChangesFieldsButNotifiesNobody) {
  signIn();
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, {{"kpis", {{"branch_count", 4}}}}));
  // Starting offline gives the later check meaning: the 200 answer has to turn the flag back off,
  // even on a disposed store.
  ErpStoreTestAccess::setOffline(*store, true);
  auto task = store->refreshDashboard(); // in flight
  store->dispose();
  testenv::run(std::move(task));
  EXPECT_TRUE(store->isDisposed());
  EXPECT_FALSE(store->isOffline());
  EXPECT_EQ(store->dashboard().branchCount, 4);
  EXPECT_EQ(notifications, 0);
  // A direct notify is silent too, so the silence does not depend on the refresh path.
  A::notify(*store);
  EXPECT_EQ(notifications, 0);
}

TEST(StoreCoreNetworkTest, TellsAnUnreachableServerFromOtherFailures) {
  struct Case {
    // An exception_ptr lets one table hold unrelated thrown types, including a plain int and no
    // exception at all.
    std::exception_ptr error;
    bool network;
  };
  // For an ApiException the wording alone does not count: the 401 says "Offline mode active" and
  // is still false. A runtime_error is told apart by its text, so "connection REFUSED" is true and
  // "disk full" false. The int 42 and the null pointer must give false.
  const Case cases[] = {
      {std::make_exception_ptr(ApiException(0, "Unable to reach server. Offline mode active.", std::nullopt, true)),
       true},
      {std::make_exception_ptr(ApiException(503, "Server returned status 503", std::nullopt, false)), false},
      {std::make_exception_ptr(ApiException(401, "Offline mode active", std::nullopt, false)), false},
      {std::make_exception_ptr(std::runtime_error("SocketException: reset")), true},
      {std::make_exception_ptr(std::runtime_error("Failed host lookup: lab.example")), true},
      {std::make_exception_ptr(std::runtime_error("Network is unreachable")), true},
      {std::make_exception_ptr(std::runtime_error("connection REFUSED")), true},
      {std::make_exception_ptr(std::runtime_error("Connection timed out")), true},
      {std::make_exception_ptr(std::runtime_error("ClientException")), true},
      {std::make_exception_ptr(std::runtime_error("disk full")), false},
      {std::make_exception_ptr(42), false},
      {nullptr, false},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each row that is wrong.
  for (const Case &c : cases) EXPECT_EQ(ErpStore::isNetworkException(c.error), c.network);
}
