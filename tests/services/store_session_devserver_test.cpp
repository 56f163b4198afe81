// Signing in through the store against the development lab server program,
// started from the build on a free port.
#include "services/store/erp_store.h"
#include "support/dev_lab_server.h"
#include "support/fake_secret_protector.h"
#include "support/test_env.h"
#include "services/api_client.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds a store on limits of whole seconds for the network calls, since a separate server process
// answers them. The password iterations are lowered before the first sign-in, so that accounts
// saved by it are quick to write and to check.
std::unique_ptr<ErpStore> makeStore(const QString &baseUrl) {
  ErpStoreLimits limits;
  limits.request = 5s;
  limits.shortRequest = 3s;
  limits.logout = 1s;
  limits.onlineLogin = 3s;
  limits.loginRetry = 300ms;
  auto store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
  store->storage().setPasswordIterations(50);
  store->api().configure(baseUrl);
  return store;
}

// Blocks until the sign-in coroutine ends and returns its result. It passes back the address the
// store was configured with, so the same helper serves with the server up or gone.
bool login(ErpStore &store, const char *password) {
  return testenv::run(store.login(store.api().baseUrl(), QString::fromUtf8(DevLabServerProcess::kEmail),
                                  QString::fromUtf8(password), QStringLiteral("WIN11-TEST")));
}

} // namespace

TEST(StoreSessionDevServer, DemoUserSignsInWorksOfflineAndIsRestored) {
  DevLabServerProcess server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  auto store = makeStore(server.baseUrl());

  // The wrong password comes while the server runs, so the refusal must carry the server's own
  // words.
  EXPECT_FALSE(login(*store, "not-the-password"));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Invalid email or password."));
  EXPECT_FALSE(store->session());

  ASSERT_TRUE(login(*store, DevLabServerProcess::kPassword));
  ASSERT_TRUE(store->session());
  EXPECT_EQ(store->session()->user.email, QString::fromUtf8(DevLabServerProcess::kEmail));
  EXPECT_EQ(store->session()->lab.code, QStringLiteral("DEMO"));
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->errorMessage());
  EXPECT_FALSE(store->tests().isEmpty()) << "the first sync filled the catalogue";
  EXPECT_FALSE(store->reports().isEmpty());
  EXPECT_GT(store->dashboard().reportCount, 0);
  testenv::run(store->sendHeartbeat());
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->errorMessage()) << "the server takes the new token";

  // The next start restores the sign-in and the server still knows it.
  store->dispose();
  store = makeStore(server.baseUrl());
  testenv::run(store->initialize());
  ASSERT_TRUE(store->session());
  // The restore returns before the server has confirmed the token, so the online state is polled
  // instead of checked at once.
  ASSERT_TRUE(testenv::waitUntil([&] { return !store->isOffline(); }));
  EXPECT_FALSE(store->errorMessage());

  testenv::run(store->logout());
  EXPECT_FALSE(store->session());

  // With the server gone, the demo account signs in from this workstation.
  server.stop();
  // This needs the earlier online sign-in: it left an offline account that the sign-out did not
  // remove.
  ASSERT_TRUE(login(*store, DevLabServerProcess::kPassword));
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(store->session()->lab.code, QStringLiteral("DEMO"));
  EXPECT_FALSE(store->tests().isEmpty()) << "the lab's own local database";
  testenv::run(store->logout());
  store->dispose();
}
