// The application root over a whole run: signing in, out and in again, and
// going away while the store still waits for the server.
#include "qor_lab_erp_app.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "support/fake_secret_protector.h"
#include "support/store_fixture.h"
#include "ui/login_screen.h"
#include "services/api_client.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

using namespace std::chrono_literals;

namespace {
const std::string kLogin = "/api/v1/desktop/login";

Json loginAnswer() {
  return Json{{"token", "tok-1"},
              {"user", {{"id", 70}, {"name", "Asha"}, {"email", "asha@lab.test"}, {"lab_id", 7}}},
              {"lab", {{"id", 7}, {"name", "Qor Lab"}, {"code", "QOR"}}}};
}
} // namespace

class AppRootLifeTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Limits far beyond what a test may take, so only the teardown itself
    // can end a request that hangs.
    ErpStoreLimits slow = fastLimits();
    slow.request = slow.shortRequest = slow.onlineLogin = slow.loginRetry = 60s;
    slow.heartbeatInterval = 60s;
    store = std::make_unique<ErpStore>(slow, std::make_shared<FakeSecretProtector>());
    store->api().configure(server.baseUrl());
    store->storage().setPasswordIterations(50);
    server.on("POST", kLogin, TestServer::json(200, loginAnswer()));
  }

  std::unique_ptr<QorLabErpApp> makeRoot() {
    auto root = std::make_unique<QorLabErpApp>(WindowsAppProfile::instance(), std::move(store));
    EXPECT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::signIn; }));
    return root;
  }

  static void submitSignIn(QorLabErpApp &root) {
    auto *screen = qobject_cast<LoginScreen *>(root.currentView());
    ASSERT_NE(screen, nullptr);
    screen->emailField()->setText(QStringLiteral("asha@lab.test"));
    screen->passwordField()->setText(QStringLiteral("pw"));
    screen->submit();
  }

  bool seen(const std::string &method, const std::string &path) const {
    return testenv::waitUntil([&] { return !server.requests(method, path).empty(); });
  }
};

TEST_F(AppRootLifeTest, SignInSignOutAndSignInAgainShowsAFreshMainView) {
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  auto root = makeRoot();
  submitSignIn(*root);
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::main; }));
  QPointer<QWidget> firstShell = root->currentView();

  testenv::run(root->store().logout());
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::signIn; }));
  EXPECT_TRUE(firstShell.isNull());

  submitSignIn(*root);
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::main; }));
  EXPECT_NE(root->currentView(), nullptr);
  root.reset();
}

TEST_F(AppRootLifeTest, GoingAwayWithRequestsInFlightEndsAtOnceAndKeepsTheChange) {
  server.on("GET", "/api/v1/dashboard", TestServer::hanging());
  server.on("POST", "/api/v1/patients", TestServer::hanging());
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  auto root = makeRoot();
  submitSignIn(*root);
  // The sign-in's first sync now waits on the dashboard, a background
  // refresh on it too, and a registration on its answer.
  ASSERT_TRUE(seen("GET", "/api/v1/dashboard"));
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::main; }));
  Async::startDetached(root->store().refreshDashboard());
  Async::startDetached(root->store().savePatient(Json{{"name", "Ravi Kumar"}, {"age", 41}, {"gender", "Male"}}));
  ASSERT_TRUE(seen("POST", "/api/v1/patients"));
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/dashboard").size() == 2; }));

  QElapsedTimer clock;
  clock.start();
  root.reset();
  EXPECT_LT(clock.elapsed(), 5000) << "teardown waited for the requests' own limits";

  // The registration cut off at exit was kept as a queued change, on disk.
  const Json queue = localJson(QStringLiteral("offline_queue.json"));
  ASSERT_TRUE(queue.is_array()) << dumpJson(queue).toStdString();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(asStr(jsonAt(queue[0], "type")), "save_patient");
  EXPECT_EQ(asStr(jsonAt(jsonAt(queue[0], "payload"), "name")), "Ravi Kumar");
}
