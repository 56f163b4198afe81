// Sign-in, restore at start, heartbeat and sign-out against a loopback server.
#include "support/store_fixture.h"

#include "models/clock.h"
#include "support/fake_secret_protector.h"
#include "services/api_client.h"
#include "support/refused_writes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <thread>

using A = ErpStoreTestAccess;
using namespace std::chrono_literals;

namespace {

// Full paths, as the server's handlers are registered. The lists from requestLines() show the same
// requests without the leading /api/v1, such as "POST /desktop/login".
const std::string kLogin = "/api/v1/desktop/login";
const std::string kLogout = "/api/v1/desktop/logout";
const std::string kHeartbeat = "/api/v1/desktop/heartbeat";
const std::string kBootstrap = "/api/v1/sync/bootstrap";
const std::string kDashboard = "/api/v1/dashboard";

Json labJson(qint64 labId) {
  // The name and code follow from the id, so a test can tell whose record it sees: lab 7 becomes
  // "Lab 7" with code "L7".
  return Json{{"id", labId}, {"name", "Lab " + std::to_string(labId)}, {"code", "L" + std::to_string(labId)}};
}

// The user id is ten times the lab id, so lab 7 answers with user 70. The e-mail is the same
// whatever address was typed, which matters to tests that sign in under several addresses.
Json loginAnswer(qint64 labId, const std::string &token) {
  return Json{{"token", token},
              {"user", {{"id", labId * 10}, {"name", "Admin"}, {"email", "admin@demo.lab"}, {"lab_id", labId}}},
              {"lab", labJson(labId)}};
}

Json patientJson(qint64 id, const std::string &name) { return Json{{"id", id}, {"name", name}}; }

// A file that cannot be opened gives the same empty result as an empty one. A test that compares
// bytes before and after therefore has to make sure the first reading holds something.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<qint64> patientIds(const ErpStore &s) {
  QList<qint64> ids;
  for (const PatientModel &p : s.patients()) ids << p.id;
  return ids;
}

// An answer the server keeps back until the test lets it go, for requests of
// lab `heldLab`; other labs are answered at once with `otherwise`. The hold
// gives up after a few seconds so a failing test cannot hang the server.
TestServer::Handler heldForLab(std::shared_ptr<std::atomic<bool>> released, const std::string &heldLab, Json held,
                               Json otherwise) {
  // The handler outlives this call, so it captures by value. The shared flag stays alive as long
  // as a handler or the test holds it, and it is atomic because the test sets it while the handler
  // is waiting.
  return [=](const TestServer::Request &r) {
    if (r.header("X-Lab-Id") != heldLab) return TestServer::json(200, otherwise);
    // At most 1000 waits of 5 ms, so about 5 s, and then the held answer goes out even without a
    // release.
    for (int i = 0; i < 1000 && !*released; ++i) std::this_thread::sleep_for(5ms);
    return TestServer::json(200, held);
  };
}

} // namespace

class StoreSession : public StoreFixture {
public:
  void SetUp() override {
    StoreFixture::SetUp();
    remakeStore(limits());
  }

  // The fixture's limits with a heartbeat that stays out of the way.
  static ErpStoreLimits limits(std::chrono::milliseconds heartbeat = 60s) {
    ErpStoreLimits l = fastLimits();
    // Both sign-in limits lie well below the 1500 ms delay of loginUnreachable(). That gap is what
    // turns a late answer into a lost network, so raising either one past the delay would make
    // those sign-ins succeed online.
    l.onlineLogin = 300ms;
    l.loginRetry = 300ms;
    // With the default of 60 s no beat of the timer falls within a short test. The test that
    // counts running heartbeats looks for exactly this interval.
    l.heartbeatInterval = heartbeat;
    return l;
  }

  // A new store on the same folder (as at the next start of the program).
  void remakeStore(ErpStoreLimits l) {
    // The old store is disposed before a new one opens the same folder, so two stores do not work
    // on the files at once.
    if (store) store->dispose();
    // A fresh protector also drops a failure that a test had switched on, so such a switch has to
    // be set after this call.
    protector = std::make_shared<FakeSecretProtector>();
    store = std::make_unique<ErpStore>(l, protector);
    store->api().configure(server.baseUrl());
    store->storage().setPasswordIterations(50);
    // Counting starts anew with the new store. Tests that wait for a number of notifications rely
    // on this, and the store as context object ends the connection together with the store.
    notifications = 0;
    QObject::connect(store.get(), &ErpStore::changed, store.get(), [this] { ++notifications; });
  }

  // The server of lab `labId`: sign-in, sync, dashboard, heartbeat, sign-out.
  void serveLab(qint64 labId, const std::string &token, Json patients = Json::array()) {
    // A later registration for the same method and path takes the place of the earlier one. Tests
    // therefore call this first and then replace single answers, or call it again to turn the
    // server into another lab's.
    server.on("POST", kLogin, TestServer::json(200, loginAnswer(labId, token)));
    Json bootstrap{{"lab", labJson(labId)}};
    // Null leaves the key out, while an empty array sends an empty list. The two differ for the
    // store: a list that is missing from the sync keeps what the same lab had before.
    if (!patients.is_null()) bootstrap["patients"] = patients;
    server.on("GET", kBootstrap, TestServer::json(200, bootstrap));
    server.on("GET", kDashboard, TestServer::json(200, Json::object()));
    server.on("POST", kHeartbeat, TestServer::json(200, Json{{"ok", true}}));
    server.on("POST", kLogout, TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, Json{{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, Json{{"commissions", Json::array()}}));
  }

  // The login answers too late: the client gives up, as with no network.
  void loginUnreachable() { server.on("POST", kLogin, TestServer::json(200, loginAnswer(7, "late")).delayed(1500ms)); }

  // Builds a session as an earlier sign-in would have left it. The address and the workstation
  // name are set by hand because the login answer does not carry them, and a restore sends its
  // requests to the address stored here.
  LabSession labSession(qint64 labId, const QString &token = QStringLiteral("tok-saved")) {
    LabSession s = LabSession::fromJson(loginAnswer(labId, token.toStdString()));
    s.baseUrl = server.baseUrl();
    s.token = token;
    s.workstationName = QStringLiteral("WIN11-PC");
    s.user = UserInfo::fromJson(loginAnswer(labId, "").at("user"));
    s.lab = LabInfo::fromJson(labJson(labId));
    return s;
  }

  // Stores the account without an online sign-in, and waits until it is written so the next
  // attempt can find it. The session given here is the one an offline sign-in brings back, its
  // token included.
  void seedAccount(const QString &email, const QString &password, const LabSession &session) {
    testenv::run(store->storage().saveOfflineAccount(email, QString(), password, session));
  }

  // bootstrap_cache.json of lab `labId` (null: a database without a lab).
  void seedCache(std::optional<qint64> labId, Json patients) {
    // Without a lab id the key is still written, but with null as its value, which gives a local
    // database that names no owner.
    Json cache{{"lab", labId ? labJson(*labId) : Json(nullptr)}, {"patients", patients}};
    testenv::run(store->storage().saveBootstrapCache(cache));
  }

  // Signs in at the address the client has now, so a test chooses the server through configure()
  // and the outcome through the registered answers. The last argument is the "Stay signed in"
  // choice.
  bool login(const QString &email = QStringLiteral("admin@demo.lab"), const QString &password = QStringLiteral("pw"),
             bool stay = true) {
    return testenv::run(store->login(store->api().baseUrl(), email, password, QStringLiteral("WIN11-PC"), stay));
  }

  // The address of a server that has gone: every request fails at once.
  QString deadServerUrl() {
    if (!deadServer) {
      deadServer = std::make_unique<TestServer>();
      // The address is read while the server still listens and is kept, so that later calls return
      // the same one without starting another server.
      deadUrl = deadServer->baseUrl();
      deadServer->stop();
    }
    return deadUrl;
  }
  std::unique_ptr<TestServer> deadServer;
  QString deadUrl;

  std::size_t loginRequests() const { return server.requests("POST", kLogin).size(); }

  // Shared with the store, so a test can make protecting fail after the store has been built.
  std::shared_ptr<FakeSecretProtector> protector;
};

// ---------------------------------------------------------------------------
// Online sign-in

TEST_F(StoreSession, OnlineSignInSendsCleanCredentialsThenSignsEveryLaterRequest) {
  serveLab(7, "tok-1", Json::array({patientJson(5, "Asha")}));
  std::vector<std::pair<bool, bool>> busyAndError;
  // Records the state at each notification, since the final state cannot show that the store was
  // busy in between.
  QObject::connect(store.get(), &ErpStore::changed, store.get(),
                   [&] { busyAndError.emplace_back(store->isBusy(), store->errorMessage().has_value()); });
  // Planted without a notification of its own. The first recorded pair must come from the sign-in,
  // and it would read (false, true) if this call announced the message.
  A::setErrorMessage(*store, QStringLiteral("old message"));

  // The e-mail is trimmed and put in lower case and the workstation name is trimmed, but the
  // password goes out as typed: " pw 1" keeps its leading blank.
  ASSERT_TRUE(testenv::run(store->login(store->api().baseUrl(), QStringLiteral("  Admin@Demo.LAB "),
                                        QStringLiteral(" pw 1"), QStringLiteral("  WIN11-PC "))));

  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  const TestServer::Request &first = requests[0];
  EXPECT_EQ(first.method + " " + first.path, "POST " + kLogin);
  // Comparing the whole text also fixes the order of the fields and shows that nothing else is
  // sent.
  EXPECT_EQ(first.body, R"({"email":"admin@demo.lab","password":" pw 1","workstation_name":"WIN11-PC"})");
  EXPECT_FALSE(first.hasHeader("Authorization"));
  EXPECT_FALSE(first.hasHeader("X-Lab-Id"));
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  EXPECT_EQ(requestLines(), (QStringList{"POST /desktop/login", "GET /sync/bootstrap", "GET /dashboard", "GET /doctors",
                                         "GET /doctors/commissions"}));
  // Starts at 1 because request 0 is the sign-in itself, which has neither a token nor a lab yet.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].header("Authorization"), "Bearer tok-1") << requests[i].line();
    EXPECT_EQ(requests[i].header("X-Lab-Id"), "7") << requests[i].line();
  }

  ASSERT_TRUE(store->session());
  EXPECT_EQ(store->session()->token, QStringLiteral("tok-1"));
  EXPECT_EQ(store->session()->baseUrl, server.baseUrl());
  EXPECT_EQ(store->session()->workstationName, QStringLiteral("WIN11-PC"));
  EXPECT_EQ(store->session()->lab.id, 7);
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->isBusy());
  EXPECT_FALSE(store->isInitializing());
  EXPECT_FALSE(store->errorMessage());
  EXPECT_TRUE(store->hasHeartbeat());
  ASSERT_FALSE(busyAndError.empty());
  EXPECT_EQ(busyAndError.front(), std::make_pair(true, false)) << "busy and the old message cleared at once";

  // The files: the token only in protected form, the account under the clean e-mail.
  const QByteArray sessionText = fileBytes(localFile("session.json"));
  EXPECT_FALSE(sessionText.contains("tok-1"));
  EXPECT_TRUE(asStr(parseJson(sessionText)["token"]).startsWith(QLatin1String(SecretProtector::kProtectedMarker)));
  const QByteArray authText = fileBytes(localFile("offline_auth.json"));
  EXPECT_FALSE(authText.contains("tok-1"));
  const Json auth = parseJson(authText);
  ASSERT_TRUE(auth.contains("admin@demo.lab"));
  // The password is checked with its leading blank, so the saved account must have been made from
  // the untrimmed text, as the request was.
  EXPECT_TRUE(store->storage().verifyOfflinePassword(auth["admin@demo.lab"], QStringLiteral(" pw 1")));
  EXPECT_EQ(localJson("last_user.json"), (Json{{"email", "admin@demo.lab"}}));
}

TEST_F(StoreSession, RejectedSignInShowsTheServerMessageAndNeverTriesTheOfflineAccount) {
  // This account would accept the same password. If the store treated the 401 like a lost network,
  // the sign-in would succeed, so the refusal below proves that the two are kept apart.
  seedAccount(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), labSession(7));
  server.on("POST", kLogin, TestServer::json(401, Json{{"message", "Invalid email or password."}}));

  EXPECT_FALSE(login());
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Invalid email or password."));
  EXPECT_FALSE(store->session());
  EXPECT_FALSE(store->isBusy());
  // A single request: a refusal is final and is not tried a second time.
  EXPECT_EQ(requestLines(), QStringList{"POST /desktop/login"});
  EXPECT_FALSE(QFile::exists(localFile("session.json")));
}

// A 200 that carries no token (a captive portal's page, a proxy's answer, a
// body that is no JSON object) fails the sign-in with a plain reason and
// changes nothing: no session, no files, the client as it was.
TEST_F(StoreSession, SuccessWithoutATokenSignsNobodyIn) {
  struct Case {
    const char *name;
    TestServer::Response answer;
  };
  // The list does hold a token, but inside an element, where it does not count. The last two
  // answers are well formed and show that a missing token and an empty one are treated alike.
  const Case cases[] = {
      {"a web page", TestServer::text(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html")},
      {"a JSON list", TestServer::text(200, R"([{"token":"t"}])", "application/json")},
      {"an empty answer", TestServer::empty(200)},
      {"user and lab but no token", TestServer::json(200, Json{{"user", {{"id", 70}}}, {"lab", labJson(7)}})},
      {"an empty token", TestServer::json(200, loginAnswer(7, ""))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    remakeStore(limits());
    // Removed after remakeStore(), which has disposed the store of the round before, so this case
    // starts with no files of the last one.
    QDir(localFile("")).removeRecursively();
    serveLab(7, "unused");
    server.on("POST", kLogin, c.answer);
    // An earlier token and lab 3 are planted so that "left as it was" can be told from "cleared".
    // This has to follow remakeStore(), which configures the client with the address alone.
    store->api().configure(server.baseUrl(), 3, QStringLiteral("tok-before"));
    server.clearRequests();

    EXPECT_FALSE(login());
    EXPECT_FALSE(store->session());
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(QLatin1String("Login failed: ")))
        << store->errorMessage()->toStdString();
    EXPECT_TRUE(store->errorMessage()->contains(QLatin1String("no sign-in token")));
    EXPECT_FALSE(store->isBusy());
    EXPECT_FALSE(store->hasHeartbeat());
    EXPECT_EQ(requestLines(), QStringList{"POST /desktop/login"}) << "no sync with an unsigned client";
    EXPECT_EQ(store->api().token(), QStringLiteral("tok-before"));
    EXPECT_EQ(store->api().labId(), 3);
    EXPECT_FALSE(QFile::exists(localFile("session.json")));
    EXPECT_FALSE(QFile::exists(localFile("last_user.json")));
    // The account is asked for through the storage, which also covers an offline_auth.json that
    // exists but holds no such entry.
    EXPECT_FALSE(testenv::run(store->storage().getOfflineAccount(QStringLiteral("admin@demo.lab"))));
  }
}

// A sign-in that fails after the server answered leaves nobody signed in.
TEST_F(StoreSession, SignInFailingAfterTheAnswerIsRolledBack) {
  struct Case {
    const char *name;
    // Takes the fixture as an argument so that the fault is applied to the protector and folder of
    // the current round, not to those present when the table was built.
    std::function<void(StoreSession &)> breakIt;
  };
  // The second case puts a directory where bootstrap_cache.json belongs, so writing a file of that
  // name fails while the rest of the folder can still be written.
  const Case cases[] = {
      {"the token cannot be protected", [](StoreSession &t) { t.protector->failProtect = true; }},
      {"the first sync cannot save the local database",
       [](StoreSession &t) { ASSERT_TRUE(QDir().mkpath(t.localFile("bootstrap_cache.json"))); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    remakeStore(limits());
    QDir(localFile("")).removeRecursively();
    serveLab(7, "tok-1");
    // Comes after the new store and the emptied folder. Done earlier, the first would replace the
    // failing protector and the second would delete the blocking directory.
    c.breakIt(*this);

    EXPECT_FALSE(login());
    EXPECT_FALSE(store->session());
    ASSERT_TRUE(store->errorMessage());
    EXPECT_TRUE(store->errorMessage()->startsWith(QLatin1String("Login failed: ")))
        << store->errorMessage()->toStdString();
    EXPECT_FALSE(store->isBusy());
    EXPECT_FALSE(store->hasHeartbeat());
    // Unlike the answer without a token, which leaves the client's old token in place, here the
    // new one was already there to be signed with. Rolling back therefore means clearing it.
    EXPECT_FALSE(store->api().token()) << "the client forgets the refused session's token";
    EXPECT_FALSE(QFile::exists(localFile("session.json")));
    // The fault is taken away before the next start. Otherwise that start could come up signed out
    // because of the fault and not because the sign-in was rolled back.
    protector->failProtect = false;
    QDir(localFile("bootstrap_cache.json")).removeRecursively();

    remakeStore(limits());
    testenv::run(store->initialize());
    EXPECT_FALSE(store->session()) << "nothing of the failed sign-in is restored";
  }
}

// ---------------------------------------------------------------------------
// Offline sign-in

TEST_F(StoreSession, OfflineSignInUsesTheAccountAndSendsNothingMore) {
  seedAccount(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), labSession(7));
  seedCache(7, Json::array({patientJson(5, "Cached")}));
  loginUnreachable();

  // The address is typed with a blank and capitals and still finds the account, so the offline
  // lookup uses the same cleaned form as the online request.
  ASSERT_TRUE(login(QStringLiteral(" ADMIN@demo.lab")));
  // One attempt is enough when the workstation knows the account. An unknown address gets a second
  // one, as the failure table in the next test shows.
  EXPECT_EQ(loginRequests(), 1u);
  EXPECT_EQ(requestLines(), QStringList{"POST /desktop/login"}) << "no request after the failed attempt";
  ASSERT_TRUE(store->session());
  EXPECT_EQ(store->session()->token, QStringLiteral("tok-saved"));
  EXPECT_EQ(store->api().token(), QStringLiteral("tok-saved"));
  EXPECT_EQ(store->api().labId(), 7);
  EXPECT_TRUE(store->isOffline());
  EXPECT_FALSE(store->isBusy());
  EXPECT_FALSE(store->errorMessage());
  EXPECT_TRUE(store->hasHeartbeat());
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
  EXPECT_FALSE(fileBytes(localFile("session.json")).contains("tok-saved"));
  EXPECT_EQ(localJson("last_user.json"), (Json{{"email", "admin@demo.lab"}}));
}

TEST_F(StoreSession, OfflineSignInFailuresNameTheReason) {
  struct Case {
    const char *email;
    const char *password;
    bool corruptSession;
    // How many sign-in requests the server must have seen when the attempt ends.
    std::size_t loginAttempts;
    QString message;
  };
  // A known address goes to the offline check after one attempt. An unknown one has nothing to
  // fall back on, so it is tried online twice before the message, which quotes the cleaned
  // address. "pw " fails because the blank at its end is part of the password.
  const Case cases[] = {
      {"admin@demo.lab", "wrong", false, 1, QStringLiteral("Invalid password.")},
      {"admin@demo.lab", "pw ", false, 1, QStringLiteral("Invalid password.")},
      {" Nobody@Lab.Test", "pw", false, 2,
       QStringLiteral("Offline Mode: No offline record found for \"nobody@lab.test\". Please connect to the "
                      "internet for initial login.")},
      {"admin@demo.lab", "pw", true, 1, QStringLiteral("Cached session corrupted. Please reconnect to the internet.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.email + std::string(" / ") + c.password);
    remakeStore(limits());
    // Requests are counted per case, so those of the case before have to go.
    server.clearRequests();
    seedAccount(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), labSession(7));
    if (c.corruptSession) {
      Json auth = localJson("offline_auth.json");
      // Just the saved session is emptied. The password part of the entry stays valid, so the
      // check passes and the failure comes from the session that cannot be used.
      auth["admin@demo.lab"]["session"] = Json::object();
      QFile f(localFile("offline_auth.json"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(dumpJson(auth));
    }
    loginUnreachable();

    EXPECT_FALSE(login(QString::fromUtf8(c.email), QString::fromUtf8(c.password)));
    EXPECT_EQ(store->errorMessage(), c.message);
    EXPECT_EQ(loginRequests(), c.loginAttempts);
    EXPECT_FALSE(store->session());
    EXPECT_FALSE(store->isBusy());
    EXPECT_FALSE(store->hasHeartbeat());
  }
}

TEST_F(StoreSession, SecondTryAnsweredSignsInOnline) {
  // This answer is used for the first request and the one from serveLab() for those after it. The
  // first is given up at 300 ms, long before its 1500 ms are over, and the token "late" must not
  // end up in the session.
  server.once("POST", kLogin, TestServer::json(200, loginAnswer(7, "late")).delayed(1500ms));
  serveLab(7, "tok-2");
  // The address has no offline account, which is what leads to the second attempt.
  ASSERT_TRUE(login(QStringLiteral("new@lab.test")));
  EXPECT_EQ(loginRequests(), 2u);
  EXPECT_EQ(store->session()->token, QStringLiteral("tok-2"));
  EXPECT_FALSE(store->isOffline());
}

// ---------------------------------------------------------------------------
// Sign-out

TEST_F(StoreSession, SignOutWithTheServerGoneIsQuickAndKeepsQueueAndAccounts) {
  serveLab(7, "tok-1", Json::array({patientJson(5, "Asha")}));
  ASSERT_TRUE(login());
  // Queued after the sign-in, so that the action is not sent by the sign-in's own refresh and is
  // still waiting at the sign-out.
  seedQueue({queued(QStringLiteral("save_patient"), Json{{"name", "Ravi"}})});
  const QByteArray queueBefore = fileBytes(localFile("offline_queue.json"));
  const QByteArray accountsBefore = fileBytes(localFile("offline_auth.json"));
  // An empty reading would also match a missing file later on, so the comparisons below would
  // prove nothing without these two checks.
  ASSERT_FALSE(queueBefore.isEmpty());
  ASSERT_FALSE(accountsBefore.isEmpty());
  // Replaces the quick answer from serveLab() with one that does not come, so the sign-out can end
  // only through its own limit.
  server.on("POST", kLogout, TestServer::hanging());
  server.clearRequests();

  QElapsedTimer clock;
  clock.start();
  testenv::run(store->logout());
  EXPECT_LT(clock.elapsed(), 1500) << "the logout limit (here 300 ms) bounds the wait";

  ASSERT_EQ(server.requests("POST", kLogout).size(), 1u);
  EXPECT_EQ(server.requests("POST", kLogout)[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(server.requests("POST", kLogout)[0].body, "{}");
  EXPECT_FALSE(store->session());
  EXPECT_FALSE(store->hasHeartbeat());
  // The figures go with the session, while the lists checked at the end stay in memory.
  EXPECT_EQ(store->dashboard(), DashboardData{});
  EXPECT_FALSE(QFile::exists(localFile("session.json")));
  EXPECT_EQ(fileBytes(localFile("offline_queue.json")), queueBefore);
  EXPECT_EQ(fileBytes(localFile("offline_auth.json")), accountsBefore);
  EXPECT_EQ(store->pendingQueueCount(), 1);
  EXPECT_EQ(patientIds(*store), QList<qint64>{5}) << "cached lists stay for the next user of this lab";
}

// ---------------------------------------------------------------------------
// Heartbeat

TEST_F(StoreSession, HeartbeatReportsPresenceAndFollowsTheServersAnswer) {
  // A beat (and the sign-in) is given up after 3 s, not the quick limits of
  // the other cases: on two busy cores under wine a request answered at once
  // can take longer than those, and the store is then rightly offline.
  ErpStoreLimits beating = limits(100ms);
  beating.shortRequest = 3s;
  beating.onlineLogin = 3s;
  beating.loginRetry = 3s;
  remakeStore(beating);
  serveLab(7, "tok-1");
  // The clock is fixed at 09:30 for the sign-in and at 09:32 after it. A stamp of 09:32 can then
  // come only from something later than the sign-in, here the beat. The timer itself keeps running
  // in real time.
  testenv::fixClock(QDateTime(QDate(2026, 3, 7), QTime(9, 30)));
  ASSERT_TRUE(login());
  testenv::fixClock(QDateTime(QDate(2026, 3, 7), QTime(9, 32)));

  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", kHeartbeat).empty(); }));
  const TestServer::Request beat = server.requests("POST", kHeartbeat)[0];
  EXPECT_EQ(beat.body, R"({"workstation_name":"WIN11-PC"})");
  EXPECT_EQ(beat.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(beat.header("X-Lab-Id"), "7");
  ASSERT_TRUE(testenv::waitUntil([&] { return store->session()->lastSyncedAt.startsWith("2026-03-07T09:32"); }));
  // Waited for on its own, because the file is written after the session in memory has changed.
  EXPECT_TRUE(testenv::waitUntil([&] {
    return asStr(localJson("session.json")["last_synced_at"]).startsWith(QLatin1String("2026-03-07T09:32"));
  }));

  // The server no longer takes the token: the user stays signed in and is told.
  server.on("POST", kHeartbeat, TestServer::json(401, Json{{"message", "Session expired."}}));
  // A 401 is still an answer, so the message appears but the store stays online and the user keeps
  // the session.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->errorMessage() == QStringLiteral("Session expired."); }));
  EXPECT_TRUE(store->session());
  EXPECT_FALSE(store->isOffline());

  // Unreachable: offline; answered again: online.
  server.on("POST", kHeartbeat, TestServer::json(200, Json::object()).delayed(5s));
  // The answer takes 5 s and a beat is given up after 3 s, so the change to offline needs more
  // than 3 s. The wait is therefore raised to 10 s.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->isOffline(); }, 10000));
  server.on("POST", kHeartbeat, TestServer::json(200, Json::object()));
  ASSERT_TRUE(testenv::waitUntil([&] { return !store->isOffline(); }, 10000));
  EXPECT_TRUE(store->session());
}

TEST_F(StoreSession, HeartbeatIsRestartedNeverDoubledAndStopsAtSignOut) {
  serveLab(7, "tok-1");
  ASSERT_TRUE(login());
  // A second sign-in without a sign-out in between, so a heartbeat is already running when the
  // next one is started.
  ASSERT_TRUE(login());
  QCoreApplication::processEvents();
  // Finds the heartbeat among the store's timers by its interval of 60000 ms, the default of
  // limits(). If that default changes, this number has to change with it, or the count drops to 0.
  auto running = [&] {
    int n = 0;
    for (QTimer *t : store->findChildren<QTimer *>())
      if (t->isActive() && t->interval() == 60000) ++n;
    return n;
  };
  EXPECT_EQ(running(), 1);
  testenv::run(store->logout());
  EXPECT_EQ(running(), 0);
}

// ---------------------------------------------------------------------------
// Restore at start

TEST_F(StoreSession, FirstStartWithoutFilesShowsTheSignInAndSendsNothing) {
  std::vector<bool> initializing;
  QObject::connect(store.get(), &ErpStore::changed, store.get(),
                   [&] { initializing.push_back(store->isInitializing()); });
  testenv::run(store->initialize());
  // Exactly two notifications: one as the start begins and one as it ends. A further one in
  // between would make the list longer and fail the test.
  EXPECT_EQ(initializing, (std::vector<bool>{true, false}));
  EXPECT_FALSE(store->session());
  EXPECT_FALSE(store->hasHeartbeat());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StoreSession, UnreadableQueueAtStartIsReportedNotEmptiedSilently) {
  // Nothing has been saved yet, so the folder may not exist, and opening a file in it would fail.
  ASSERT_TRUE(QDir().mkpath(localFile("")));
  QFile f(localFile("offline_queue.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Stops after the first field, as a write that was cut short would leave it, so the text is not
  // valid JSON.
  f.write("[{\"id\":\"Q-1\",");
  f.close();
  testenv::run(store->initialize());
  // The count alone looks like an empty queue, which is why the warning and the untouched file are
  // checked as well.
  EXPECT_EQ(store->pendingQueueCount(), 0);
  // No shell is up at start: the warning waits for it (and is in the banner).
  const QList<ErpAlertEvent> held = store->takeHeldAlerts();
  ASSERT_EQ(held.size(), 1);
  EXPECT_EQ(held[0].title, QStringLiteral("Offline Queue Unreadable"));
  EXPECT_TRUE(held[0].isWarning);
  EXPECT_TRUE(store->errorMessage().has_value());
  // The broken text has to stay byte for byte, since it may be the last trace of unsent work.
  EXPECT_EQ(fileBytes(localFile("offline_queue.json")), QByteArray("[{\"id\":\"Q-1\","));
}

TEST_F(StoreSession, RestoreShowsTheCacheOfflineThenSendsTheQueuedActionOnce) {
  // The server has patient 6 and the local database patient 5, so the id on screen tells which of
  // the two is shown.
  serveLab(7, "tok-saved", Json::array({patientJson(6, "From server")}));
  server.on("POST", "/api/v1/patients", TestServer::json(201, Json{{"patient", patientJson(99, "Ravi")}}));
  // Session, local database and queue are written straight to the storage, which is the state left
  // by a program closed with work still waiting.
  testenv::run(store->storage().saveSession(labSession(7)));
  seedCache(7, Json::array({patientJson(5, "Cached")}));
  testenv::run(store->storage().savePendingQueue({queued(QStringLiteral("save_patient"), Json{{"name", "Ravi"}})}));

  testenv::run(store->initialize());
  EXPECT_FALSE(store->isInitializing());
  ASSERT_TRUE(store->session());
  EXPECT_EQ(store->api().token(), QStringLiteral("tok-saved"));
  EXPECT_EQ(store->api().labId(), 7);
  // No events are processed between the end of initialize() and these checks, so they see what the
  // start left behind, before the background refresh can change it.
  EXPECT_TRUE(store->isOffline()) << "offline until the server answers";
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
  EXPECT_EQ(store->pendingQueueCount(), 1);
  EXPECT_TRUE(store->hasHeartbeat());

  // Both conditions are needed: the queue may already be empty while the replay is still
  // finishing.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->pendingQueueCount() == 0 && !store->isReplaying(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return patientIds(*store) == QList<qint64>{6}; }));
  EXPECT_EQ(server.requests("POST", "/api/v1/patients").size(), 1u) << "exactly one copy of the queued request";
  // The beat goes first and settles whether the server can be reached before the queued action is
  // sent.
  EXPECT_EQ(requestLines().first(), QStringLiteral("POST /desktop/heartbeat"));
  EXPECT_TRUE(requestLines().contains(QStringLiteral("GET /dashboard")));
  EXPECT_FALSE(store->isOffline());
  EXPECT_TRUE(queueOnDisk().isEmpty());
}

TEST_F(StoreSession, RestoreWithoutNetworkKeepsTheCacheAndTheQueue) {
  LabSession saved = labSession(7);
  // The restore must take the address from the saved session. The client itself was configured
  // with the running server, which would answer and hide the lost network.
  saved.baseUrl = deadServerUrl();
  testenv::run(store->storage().saveSession(saved));
  seedCache(7, Json::array({patientJson(5, "Cached")}));
  testenv::run(store->storage().savePendingQueue({queued(QStringLiteral("save_patient"), Json{{"name", "Ravi"}})}));

  testenv::run(store->initialize());
  // Two for the start, then heartbeat, sync and dashboard each report the lost network.
  ASSERT_TRUE(testenv::waitUntil([&] { return notifications >= 5; }));
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
  // An action that could not be sent has to be in the file still, not just in memory, or it would
  // be lost at the next start.
  EXPECT_EQ(queueOnDisk().size(), 1);
}

// ---------------------------------------------------------------------------
// The cached lists belong to one lab

TEST_F(StoreSession, CachedDatabaseIsAppliedOnlyForTheSameLab) {
  struct Case {
    const char *name;
    std::optional<qint64> cacheLab;
    QList<qint64> expected;
  };
  // A database without a lab is treated like that of another lab: when the owner is unknown, the
  // lists are not shown.
  const Case cases[] = {
      {"same lab", 7, {5}},
      {"another lab", 9, {}},
      {"no lab named", std::nullopt, {}},
  };
  // A restore and an offline sign-in both load the local database, so the rule is tried on both
  // ways in: two times three cases.
  for (const bool offlineSignIn : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(offlineSignIn ? "offline sign-in, " : "restore, ") + c.name);
      remakeStore(limits());
      QDir(localFile("")).removeRecursively();
      seedCache(c.cacheLab, Json::array({patientJson(5, "Cached")}));
      if (offlineSignIn) {
        seedAccount(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), labSession(7));
        loginUnreachable();
        ASSERT_TRUE(login());
      } else {
        LabSession saved = labSession(7);
        saved.baseUrl = deadServerUrl();
        testenv::run(store->storage().saveSession(saved));
        testenv::run(store->initialize());
      }
      ASSERT_TRUE(store->session());
      EXPECT_EQ(patientIds(*store), c.expected);
      // The lab record must not come from the database either. With the cache of lab 9 the name
      // would otherwise turn into "Lab 9".
      EXPECT_EQ(store->session()->lab.name, QStringLiteral("Lab 7"));
      // A restore goes on refreshing in the background, and this must end before the next round
      // replaces the store. The offline sign-in sends nothing after its failed attempt, so there
      // is nothing to wait for.
      if (!offlineSignIn) {
        ASSERT_TRUE(testenv::waitUntil([&] { return notifications >= 5; })) << "the refresh ends";
      }
      // Drops the delayed login answer, so it does not carry over into the next round.
      server.clearAnswers();
    }
  }
}

TEST_F(StoreSession, AnotherLabsListsNeverReachTheNextUsersScreens) {
  serveLab(9, "tok-9", Json::array({patientJson(90, "Lab nine patient")}));
  ASSERT_TRUE(login());
  testenv::run(store->logout());
  // Confirms that lab 9's list is still in memory after the sign-out. Without it there would be
  // nothing to leak and the test would pass for no reason.
  ASSERT_EQ(patientIds(*store), QList<qint64>{90});

  // Lab 7's sync returns no patient list at all.
  serveLab(7, "tok-7", nullptr);
  bool leaked = false;
  // Looks at the lists on each notification, because a list shown briefly and then cleared would
  // not be seen at the end.
  QObject::connect(store.get(), &ErpStore::changed, store.get(), [&] {
    if (store->session() && store->session()->lab.id == 7 && !store->patients().isEmpty()) leaked = true;
  });
  ASSERT_TRUE(login(QStringLiteral("other@lab.test")));
  EXPECT_FALSE(leaked);
  EXPECT_TRUE(store->patients().isEmpty());

  // Offline, the local database (now lab 7's) is not applied for lab 9 either.
  testenv::run(store->logout());
  loginUnreachable();
  // This must bring back lab 9, although the last sign-in was for lab 7 and both answers named the
  // same e-mail. Accounts are thus kept under the address that was typed, not under the one in the
  // answer.
  ASSERT_TRUE(login());
  EXPECT_EQ(store->session()->lab.id, 9);
  EXPECT_TRUE(store->patients().isEmpty());
}

// A restore's sync that answers after its user signed out and a user of
// another lab signed in: nothing of it reaches the new session, and the
// rest of that refresh (replaying lab 3's queue among it) does not run.
TEST_F(StoreSession, ARestoresLateSyncNeverLandsInTheNextLabsSession) {
  serveLab(9, "tok-9", Json::array({patientJson(90, "Lab nine patient")}));
  auto released = std::make_shared<std::atomic<bool>>(false);
  // Replaces the sync answer from serveLab(), so it has to come after it. Lab 3's request is held,
  // while lab 9's sign-in gets its own list at once.
  server.on("GET", kBootstrap,
            heldForLab(released, "3",
                       Json{{"lab", labJson(3)}, {"patients", Json::array({patientJson(30, "Lab three patient")})}},
                       Json{{"lab", labJson(9)}, {"patients", Json::array({patientJson(90, "Lab nine patient")})}}));
  // Lab 3's beat is refused, so its queued action is still waiting when lab 9 signs in.
  server.on("POST", kHeartbeat, [](const TestServer::Request &r) {
    // The header decides: lab 3 gets a 500 and lab 9 a 200, so the refusal does not disturb the
    // session that follows.
    return TestServer::json(r.header("X-Lab-Id") == "3" ? 500 : 200, Json::object());
  });
  testenv::run(store->storage().saveSession(labSession(3, QStringLiteral("tok-3"))));
  // The last argument marks the action as belonging to lab 3, which is what must keep it from
  // being sent under lab 9's token.
  testenv::run(store->storage().savePendingQueue({queued(QStringLiteral("save_patient"), Json{{"name", "Ravi"}}, 3)}));

  testenv::run(store->initialize());
  // The sign-out has to wait until lab 3's request has reached the server. Otherwise it might not
  // be under way yet, and no late answer would come.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", kBootstrap).empty(); }));
  testenv::run(store->logout());
  ASSERT_TRUE(login(QStringLiteral("nine@lab.test")));
  ASSERT_EQ(store->session()->lab.id, 9);

  released->store(true);
  // Requests, file operations and replay must all have come to rest. The checks below are mostly
  // that something did not happen, and they would pass too early while the late answer was still
  // on its way.
  ASSERT_TRUE(testenv::waitUntil([&] {
    return store->api().requestsInFlight() == 0 && store->storage().operationsInFlight() == 0 && !store->isReplaying();
  }));
  EXPECT_EQ(store->session()->lab.id, 9);
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Lab 9"));
  EXPECT_EQ(patientIds(*store), QList<qint64>{90});
  EXPECT_EQ(store->api().labId(), 9);
  // The file is checked besides the memory, since a late save could leave lab 3 on disk behind a
  // correct screen.
  EXPECT_EQ(localJson("session.json")["lab"]["id"], 9);
  EXPECT_TRUE(server.requests("POST", "/api/v1/patients").empty()) << "lab 3's action waits for lab 3";
  EXPECT_EQ(store->pendingQueueCount(), 1);
  // Token and lab must change together: a request with the new token under the old lab id would
  // mix the two sessions.
  for (const TestServer::Request &r : server.requests()) {
    if (r.header("Authorization") == "Bearer tok-9") {
      EXPECT_EQ(r.header("X-Lab-Id"), "9") << r.line();
    }
  }

  remakeStore(limits());
  testenv::run(store->initialize());
  ASSERT_TRUE(store->session());
  EXPECT_EQ(store->session()->lab.id, 9) << "the next start restores lab 9";
}

// The same for a fetch a page started: its answer for lab 3 arrives after
// lab 9 signed in and changes nothing there.
TEST_F(StoreSession, AFetchAnsweredAfterTheNextSignInChangesNothing) {
  struct Case {
    const char *name;
    std::string path;
    Json lab3Answer;
    Json lab9Answer;
    // Starts the fetch on the store of the current round and hands back its task, so the test can
    // let it wait across the change of users.
    std::function<QCoro::Task<>(ErpStore &)> start;
  };
  const Json labThree = labJson(3);
  // Two of the answers also carry lab 3's own record, which could rename the lab of the session as
  // well as fill a list.
  const QList<Case> cases = {
      {"patients", "/api/v1/patients", Json{{"patients", Json::array({patientJson(30, "Three")})}},
       Json{{"patients", Json::array({patientJson(90, "Nine")})}}, [](ErpStore &s) { return s.fetchPatients(); }},
      {"reports with the lab record", "/api/v1/reports",
       Json{{"lab", labThree}, {"reports", Json::array({Json{{"id", 31}}})}}, Json{{"reports", Json::array()}},
       [](ErpStore &s) { return s.fetchReports({}); }},
      {"settings", "/api/v1/settings", Json{{"lab", labThree}, {"branches", Json::array({Json{{"id", 33}}})}},
       Json{{"lab", labJson(9)}}, [](ErpStore &s) { return s.fetchSettings(); }},
      {"referral doctors", "/api/v1/doctors", Json{{"doctors", Json::array({Json{{"id", 32}, {"name", "Dr Three"}}})}},
       Json{{"doctors", Json::array()}}, [](ErpStore &s) { return s.fetchDoctors(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    remakeStore(limits());
    QDir(localFile("")).removeRecursively();
    serveLab(3, "tok-3");
    ASSERT_TRUE(login(QStringLiteral("three@lab.test")));
    // Made anew for each case, because the flag stays set once it has been released.
    auto released = std::make_shared<std::atomic<bool>>(false);
    // Registered after lab 3's sign-in, whose own refresh asks for the doctors too. Set up
    // earlier, the hold would catch that request as well as the fetch under test.
    server.on("GET", c.path, heldForLab(released, "3", c.lab3Answer, c.lab9Answer));
    // A QCoro task starts running when it is created, so the request goes out although the task is
    // not awaited yet. It is kept here and finished after the release.
    QCoro::Task<> late = c.start(*store);
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", c.path).empty(); }));

    testenv::run(store->logout());
    serveLab(9, "tok-9", Json::array({patientJson(90, "Nine")}));
    // Needed a second time because serveLab(9) registers its own answer for the doctors' path and
    // would replace the held one.
    server.on("GET", c.path, heldForLab(released, "3", c.lab3Answer, c.lab9Answer));
    ASSERT_TRUE(login(QStringLiteral("nine@lab.test")));
    // Taken after lab 9's sign-in and before the release, so a difference found later can come
    // only from the late answer.
    const std::optional<LabSession> before = store->session();
    const QList<qint64> patientsBefore = patientIds(*store);
    released->store(true);
    testenv::run(std::move(late));
    // The task has ended by now, but a save it started may still be running, and session.json is
    // read below.
    ASSERT_TRUE(testenv::waitUntil([&] { return store->storage().operationsInFlight() == 0; }));

    EXPECT_EQ(store->session()->lab.id, 9);
    EXPECT_EQ(store->session()->lab.name, before->lab.name);
    EXPECT_EQ(patientIds(*store), patientsBefore);
    EXPECT_TRUE(store->reports().isEmpty());
    EXPECT_TRUE(store->branches().isEmpty());
    for (const ReferralDoctorModel &d : store->doctors()) EXPECT_NE(d.id, 32);
    EXPECT_EQ(localJson("session.json")["lab"]["id"], 9);
    server.clearAnswers();
  }
}

TEST_F(StoreSession, SameLabSignInKeepsTheListsTheSyncDoesNotReturn) {
  serveLab(7, "tok-1", Json::array({patientJson(5, "Asha")}));
  ASSERT_TRUE(login());
  testenv::run(store->logout());
  // The sync leaves out the patient list and the lab is the same one, so the earlier list stays.
  // For another lab the same answer must leave the list empty.
  serveLab(7, "tok-2", nullptr);
  ASSERT_TRUE(login(QStringLiteral("colleague@lab.test")));
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
}

// One commission with a payment history written as {} must not lock the lab
// out: the sign-in's sync and the local database at the next start keep the
// cached commissions and apply every other list.
TEST_F(StoreSession, AMalformedCommissionNeitherFailsTheSignInNorTheRestore) {
  // The history is an object where a list is expected, while the rest of the entry is in order.
  const Json broken = Json::array({Json{{"id", 9}, {"referral_doctor_id", 4}, {"payment_history", Json::object()}}});
  serveLab(7, "tok-1");
  server.on("GET", kBootstrap,
            TestServer::json(200, Json{{"lab", labJson(7)},
                                       {"patients", Json::array({patientJson(5, "Asha")})},
                                       {"commissions", broken}}));
  ASSERT_TRUE(login());
  EXPECT_EQ(store->session()->lab.id, 7);
  EXPECT_EQ(patientIds(*store), QList<qint64>{5});
  EXPECT_TRUE(store->commissions().isEmpty());
  EXPECT_TRUE(QFile::exists(localFile("session.json")));

  // The next start, offline, finds one in the local database too.
  remakeStore(limits());
  // The registered answers have to go first, since the fallback serves only requests without one.
  // After that each connection is dropped, which the client sees as a lost network.
  server.clearAnswers();
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  // Patient 6 instead of the 5 from the sync, so the list shown after the start must have come
  // from this file.
  seedCache(7, Json::array({patientJson(6, "Ravi")}));
  // seedCache() takes patients alone, so the broken commissions are added to the saved text and
  // written once more.
  Json cache = localJson("bootstrap_cache.json");
  cache["commissions"] = broken;
  testenv::run(store->storage().saveBootstrapCache(cache));
  EXPECT_NO_THROW(testenv::run(store->initialize()));
  ASSERT_TRUE(store->session());
  EXPECT_EQ(patientIds(*store), QList<qint64>{6});
  EXPECT_TRUE(store->commissions().isEmpty());
}

// ---------------------------------------------------------------------------
// "Stay signed in on this workstation"

TEST_F(StoreSession, StaySignedInDecidesWhetherTheNextStartRestores) {
  for (const bool stay : {true, false}) {
    SCOPED_TRACE(stay ? "stay signed in" : "not kept");
    // A beat every 100 ms makes sure that the heartbeat's save of the session takes place within
    // the test.
    remakeStore(limits(100ms));
    QDir(localFile("")).removeRecursively();
    serveLab(7, "tok-1");
    server.clearRequests();
    ASSERT_TRUE(login(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), stay));
    // A heartbeat and a local-database save also keep session.json current.
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", kHeartbeat).empty(); }));
    testenv::run(store->persistLocalDatabase());
    // Checked after the heartbeat and the save above, as either could write session.json although
    // the user chose not to be kept.
    EXPECT_EQ(QFile::exists(localFile("session.json")), stay);

    remakeStore(limits());
    testenv::run(store->initialize());
    EXPECT_EQ(store->session().has_value(), stay);

    // The offline account works either way.
    if (store->session()) testenv::run(store->logout());
    loginUnreachable();
    EXPECT_TRUE(login());
    EXPECT_TRUE(store->isOffline());
  }
}

// An unticked "Stay signed in" holds for every later save of the session,
// not only for the sign-in: the directory fetch that brings the lab record
// and both steps of a print switch (applied here first, then answered).
TEST_F(StoreSession, NotStayingSignedInHoldsForEveryLaterSessionSave) {
  serveLab(7, "tok-1");
  server.on("GET", "/api/v1/reports", TestServer::json(200, Json{{"lab", labJson(7)}, {"reports", Json::array()}}));
  server.on("PUT", "/api/v1/settings/print-preferences", TestServer::json(200, Json{{"lab", labJson(7)}}));
  ASSERT_TRUE(login(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), false));
  // Must hold before the cases run, or a file left by the sign-in would be blamed on the first of
  // them.
  ASSERT_FALSE(QFile::exists(localFile("session.json")));

  struct Case {
    const char *writer;
    std::function<void()> run;
  };
  // Each set changes one switch and leaves the other unset, so the second update is a change of
  // its own and not a repeat of the first.
  ErpStore::PrintSwitches header;
  header.printWithHeader = false;
  ErpStore::PrintSwitches footer;
  footer.printWithFooter = true;
  const QList<Case> cases = {
      {"reports fetch carrying the lab", [&] { testenv::run(store->fetchReports({})); }},
      {"print switch, answered", [&] { EXPECT_TRUE(testenv::run(store->updatePrintPreferences(4, header))); }},
      {"print switch, kept offline",
       [&] {
         // Forces the offline path although the server would answer. The flag is not put back,
         // which is why this case comes last.
         A::setOffline(*store, true);
         EXPECT_TRUE(testenv::run(store->updatePrintPreferences(4, footer)));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.writer);
    c.run();
    testenv::run(store->persistLocalDatabase()); // the detached saves have ended by then
    EXPECT_FALSE(QFile::exists(localFile("session.json")));
  }
  remakeStore(limits());
  testenv::run(store->initialize());
  EXPECT_FALSE(store->session()) << "the next start shows the sign-in screen";
}

// ---------------------------------------------------------------------------
// Development server address

TEST_F(StoreSession, DevelopmentVariableChoosesTheServerAtStart) {
  const QString before = store->api().baseUrl();
  // The first start runs without the variable and must leave the configured address alone.
  testenv::run(store->initialize());
  EXPECT_EQ(store->api().baseUrl(), before);

  qputenv(ErpStore::kDevelopmentBaseUrlVariable, " http://127.0.0.1:8787/ ");
  // The new store is first given the test server's address. That initialize() replaces it shows
  // that the variable is read at the start and wins over what was configured, with blanks and the
  // final slash taken off.
  remakeStore(limits());
  testenv::run(store->initialize());
  // Unset as soon as the start is over, because the variable belongs to the whole process and
  // later tests would read it too.
  qunsetenv(ErpStore::kDevelopmentBaseUrlVariable);
  EXPECT_EQ(store->api().baseUrl(), QStringLiteral("http://127.0.0.1:8787"));
}

// ---------------------------------------------------------------------------
// A disk that takes no more

#ifdef Q_OS_UNIX
// Mend: with the data folder full, "Sign In" emptied offline_auth.json and
// bootstrap_cache.json and said nothing; later, with the disk free and the
// server gone, the offline sign-in with the same account was refused. Now
// the sign-in fails with the reason, in a lab's words, and every file is
// as it was, so the offline sign-in still works.
TEST_F(StoreSession, ASignInOnAFullDiskKeepsEveryFileAndSaysWhy) {
  serveLab(7, "tok-new", Json::array({patientJson(6, "From server")}));
  seedAccount(QStringLiteral("admin@demo.lab"), QStringLiteral("pw"), labSession(7));
  // The server would sync patient 6 and the file holds patient 5, so the byte comparison would
  // notice the new list being written.
  seedCache(7, Json::array({patientJson(5, "Cached")}));
  const QStringList files{"offline_auth.json", "bootstrap_cache.json"};
  QList<QByteArray> before;
  for (const QString &f : files) before << fileBytes(localFile(f));

  // Starts as true, so the check below fails unless the sign-in really reported a failure.
  bool signedIn = true;
  {
    // The limit ends with this block. The files are compared and the offline sign-in runs after
    // it, with room on the disk again.
    FileSizeLimit full(8);
    signedIn = login();
  }
  EXPECT_FALSE(signedIn);
  for (qsizetype i = 0; i < files.size(); ++i)
    EXPECT_EQ(fileBytes(localFile(files[i])), before[i]) << files[i].toStdString();
  const QString said = store->errorMessage().value_or(QString());
  EXPECT_TRUE(said.startsWith(QStringLiteral("Login failed: Could not save the sign-in on this computer: the file is "
                                             "larger than this computer allows.")))
      << said.toStdString();
  // A slash would mean that a file path had reached the message, which is of no use to the person
  // reading it.
  EXPECT_FALSE(said.contains(QLatin1Char('/'))) << said.toStdString();
  EXPECT_FALSE(store->session());

  // The seeded account has to work still, which shows that the failed save damaged neither the
  // password data nor the stored session.
  loginUnreachable();
  EXPECT_TRUE(login()) << store->errorMessage().value_or(QString()).toStdString();
  EXPECT_TRUE(store->isOffline());
}

// Mend: a full disk during a restore's sync emptied bootstrap_cache.json
// and session.json (the next start was signed out), silently. The files
// keep what they had, and the failure is said once, however many saves of
// the refresh then fail too.
TEST_F(StoreSession, ARestoreOnAFullDiskKeepsTheFilesAndSaysSoOnce) {
  serveLab(7, "tok-saved", Json::array({patientJson(6, "From server")}));
  testenv::run(store->storage().saveSession(labSession(7)));
  seedCache(7, Json::array({patientJson(5, "Cached")}));
  const QByteArray cache = fileBytes(localFile("bootstrap_cache.json"));
  const QByteArray session = fileBytes(localFile("session.json"));
  // Holds the ids of the alerts, not the number of notifications. The same alert stays the last
  // one through many changes, and the set counts it once.
  QSet<qint64> told;
  QObject::connect(store.get(), &ErpStore::changed, store.get(), [&] {
    if (store->lastAlert() && store->lastAlert()->title == QLatin1String("Not Saved on This Computer"))
      told.insert(store->lastAlert()->id);
  });
  {
    FileSizeLimit full(8);
    testenv::run(store->initialize());
    // Once this request has been seen the refresh has gone through its earlier steps, so their
    // saves have met the full disk.
    ASSERT_TRUE(
        testenv::waitUntil([&] { return requestLines().contains(QStringLiteral("GET /doctors/commissions")); }));
    // The saves the refresh started are done once the writer has served two reads.
    testenv::run(store->storage().loadBootstrapCacheText());
    testenv::run(store->storage().loadBootstrapCacheText());
  }
  // The lists in memory follow the server even when they cannot be written; the failed save costs
  // the file its update, not the user the new data.
  EXPECT_EQ(patientIds(*store), QList<qint64>{6}) << "the sync itself went through";
  EXPECT_EQ(fileBytes(localFile("bootstrap_cache.json")), cache);
  EXPECT_EQ(fileBytes(localFile("session.json")), session);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(store->lastAlert()->isError);
  EXPECT_TRUE(store->lastAlert()->message.contains(QStringLiteral("the file is larger than this computer allows")))
      << store->lastAlert()->message.toStdString();
  EXPECT_FALSE(store->lastAlert()->message.contains(QLatin1Char('/')));

  // With room again the next save goes through, and a later failure is said again.
  testenv::run(store->persistLocalDatabase());
  // The saved text must differ now, since it holds patient 6 in place of 5. This save succeeding
  // is what allows the next failure to be told.
  EXPECT_NE(fileBytes(localFile("bootstrap_cache.json")), cache);
  {
    FileSizeLimit full(8);
    testenv::run(store->persistLocalDatabase());
  }
  // One alert from the restore and one from this save. It stays at 1 if the store remains silent
  // after the successful save in between.
  EXPECT_EQ(told.size(), 2);
}
#endif
