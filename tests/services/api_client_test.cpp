// ErpApiClient against a real loopback server: request form, answer decoding,
// rejection and transport failure mapping, and the overall time limit.
#include "services/api_client.h"
#include "services/http_transport.h"
#include "services/reply_finished.h"

#include "support/test_env.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QLibrary>
#include <gtest/gtest.h>
#include <random>

using namespace std::chrono_literals;

namespace {

struct Outcome {
  std::optional<Json> answer;
  std::optional<ApiException> failure;
};

Outcome outcomeOf(QCoro::Task<Json> task) {
  try {
    return {testenv::run(std::move(task)), std::nullopt};
  } catch (const ApiException &e) {
    return {std::nullopt, e};
  }
}

ApiException apiFailureOf(QCoro::Task<Json> task) {
  Outcome o = outcomeOf(std::move(task));
  if (!o.failure) {
    ADD_FAILURE() << "expected an ApiException, got " << dumpJson(*o.answer).toStdString();
    return ApiException(-1, QStringLiteral("no failure"));
  }
  return *o.failure;
}

class ApiClientTest : public ::testing::Test {
protected:
  TestServer server;
  ErpApiClient client{QStringLiteral("Qor-Lab-Win11"), server.baseUrl()};
};

// ---- request form ----------------------------------------------------------

TEST_F(ApiClientTest, UnconfiguredRequestCarriesOnlyTheJsonHeaders) {
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, {{"ok", true}}));
  EXPECT_EQ(testenv::run(client.get(QStringLiteral("dashboard"))), Json({{"ok", true}}));

  const auto r = server.requests().at(0);
  EXPECT_EQ(r.line(), "GET /api/v1/dashboard");
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("User-Agent"), "Qor-Lab-Win11 (windows)");
  EXPECT_FALSE(r.hasHeader("Authorization"));
  EXPECT_FALSE(r.hasHeader("X-Lab-Id"));
  EXPECT_EQ(r.body, "");
}

TEST_F(ApiClientTest, ConfiguredRequestsCarryTokenLabIdAndBodies) {
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  client.configure(server.baseUrl() + "/", 12, QStringLiteral("tok-1"));

  testenv::run(client.get(QStringLiteral("/patients/search"), {{QStringLiteral("q"), QStringLiteral("Ann & Bob=1+#2")},
                                                               {QStringLiteral("page"), QStringLiteral("2")}}));
  testenv::run(client.post(QStringLiteral("/patients"), Json{{"name", "Asha"}, {"age", 30}}));
  testenv::run(client.post(QStringLiteral("/desktop/heartbeat")));
  testenv::run(client.put(QStringLiteral("/reports/5/payment"), Json{{"amount", 12.5}}));
  testenv::run(client.put(QStringLiteral("/settings")));
  testenv::run(client.del(QStringLiteral("/patients/9")));

  const auto rs = server.requests();
  ASSERT_EQ(rs.size(), 6u);
  EXPECT_EQ(rs[0].line(), "GET /api/v1/patients/search?q=Ann+%26+Bob%3D1%2B%232&page=2");
  EXPECT_EQ(rs[0].param("q"), "Ann & Bob=1+#2");
  EXPECT_EQ(rs[0].query.size(), 2u);
  EXPECT_EQ(rs[1].line(), "POST /api/v1/patients");
  EXPECT_EQ(rs[1].body, R"({"name":"Asha","age":30})");
  EXPECT_EQ(rs[2].body, "{}");
  EXPECT_EQ(rs[3].line(), "PUT /api/v1/reports/5/payment");
  EXPECT_EQ(rs[3].body, R"({"amount":12.5})");
  EXPECT_EQ(rs[4].body, "{}");
  EXPECT_EQ(rs[5].line(), "DELETE /api/v1/patients/9");
  EXPECT_EQ(rs[5].body, "");
  for (const auto &r : rs) {
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-1") << r.line();
    EXPECT_EQ(r.header("X-Lab-Id"), "12") << r.line();
    EXPECT_EQ(r.header("Content-Type"), "application/json") << r.line();
    EXPECT_EQ(r.header("User-Agent"), "Qor-Lab-Win11 (windows)") << r.line();
  }

  // An empty token sends no Authorization; lab id 0 is still a lab id;
  // configure with the address alone clears both.
  client.configure(server.baseUrl(), 0, QString());
  testenv::run(client.get(QStringLiteral("/x"), {}));
  client.configure(server.baseUrl());
  testenv::run(client.get(QStringLiteral("/y")));
  const auto after = server.requests();
  EXPECT_FALSE(after[6].hasHeader("Authorization"));
  EXPECT_EQ(after[6].header("X-Lab-Id"), "0");
  EXPECT_EQ(after[6].line(), "GET /api/v1/x"); // an empty query writes no "?"
  EXPECT_FALSE(after[7].hasHeader("Authorization"));
  EXPECT_FALSE(after[7].hasHeader("X-Lab-Id"));
}

TEST(ApiQueryEncoding, SearchTextCannotAddOrChangeParameters) {
  struct Case {
    QString value;
    QByteArray encoded;
  } cases[] = {
      {QStringLiteral("abc-XYZ_0.9~"), "abc-XYZ_0.9~"},
      {QStringLiteral("a b"), "a+b"},
      {QStringLiteral("a+b"), "a%2Bb"},
      {QStringLiteral("x&role=admin"), "x%26role%3Dadmin"},
      {QStringLiteral("#frag"), "%23frag"},
      {QStringLiteral("50%/?;:@,$!*'()[]"), "50%25%2F%3F%3B%3A%40%2C%24%21%2A%27%28%29%5B%5D"},
      {QStringLiteral("é₹"), "%C3%A9%E2%82%B9"},
      {QString(), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(formEncodeQuery({{QStringLiteral("q"), c.value}}), "q=" + c.encoded) << c.value.toStdString();
  EXPECT_EQ(formEncodeQuery({{QStringLiteral("a b"), QStringLiteral("1")}, {QStringLiteral("c"), QStringLiteral("")}}),
            "a+b=1&c=");
  EXPECT_EQ(formEncodeQuery({}), "");
}

TEST(ApiBaseUrl, Normalisation) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"  lab.example.com/  ", "https://lab.example.com"},
      {"http://10.0.0.5:8080", "http://10.0.0.5:8080"},
      {"https://lab.example.com/erp/", "https://lab.example.com/erp"},
      {"https://lab.example.com//", "https://lab.example.com/"},
      {"HTTPS://Lab.Example.com", "HTTPS://Lab.Example.com"}, // the scheme is not case-sensitive
      {"Http://h", "Http://h"},
      {"", "https://"},
      {"ftp://h", "https://ftp://h"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ErpApiClient::normalizeBaseUrl(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

  ErpApiClient client(QStringLiteral("id"), QStringLiteral(" lab.example.com/ "));
  EXPECT_EQ(client.baseUrl(), QStringLiteral("https://lab.example.com"));
}

TEST_F(ApiClientTest, SchemeInCapitalsStillReachesTheServer) {
  server.on("GET", "/api/v1/ping", TestServer::json(200, {{"pong", 1}}));
  client.configure(server.baseUrl().replace(QStringLiteral("http"), QStringLiteral("HTTP")));
  EXPECT_EQ(testenv::run(client.get(QStringLiteral("/ping"))), Json({{"pong", 1}}));
}

// ---- answers -----------------------------------------------------------------

TEST_F(ApiClientTest, AnsweredBodiesThatAreNotObjectsReadAsEmpty) {
  struct Case {
    const char *name;
    TestServer::Response response;
    Json expected;
  } cases[] = {
      {"204 empty", TestServer::empty(204), Json::object()},
      {"200 array", TestServer::text(200, "[1,2]", "application/json"), Json::object()},
      {"200 not json", TestServer::text(200, "<html>ok</html>", "text/html"), Json::object()},
      {"200 blank", TestServer::text(200, "  \n ", "application/json"), Json::object()},
      {"201 object", TestServer::json(201, {{"id", 4}}), Json({{"id", 4}})},
      {"200 bad utf-8", TestServer::text(200, "{\"name\":\"a\xff\"}", "application/json"),
       Json({{"name", "a\xEF\xBF\xBD"}})},
  };
  for (auto &c : cases) {
    server.on("GET", "/api/v1/case", c.response);
    const Outcome o = outcomeOf(client.get(QStringLiteral("/case")));
    ASSERT_TRUE(o.answer) << c.name << ": " << o.failure->message.toStdString();
    EXPECT_EQ(*o.answer, c.expected) << c.name;
  }
}

// A large answer is copied into one buffer made ahead for its announced
// length, a slice per turn; the bytes must come out whole and in order.
// (Not a JSON type: the test server would compress 9 MB for seconds.)
TEST_F(ApiClientTest, ALargeBodyArrivesWholeThroughItsAnnouncedBuffer) {
  std::mt19937 rng(7);
  std::string noise;
  for (int i = 0; i < (9 << 20); ++i) noise += char('a' + rng() % 26);
  server.on("GET", "/api/v1/big", TestServer::text(200, noise, "application/octet-stream"));
  const QByteArray body = testenv::run(client.getBody(QStringLiteral("/big")));
  ASSERT_EQ(body.size(), qsizetype(noise.size()));
  EXPECT_TRUE(body == QByteArray::fromStdString(noise));
}

// The announced length is the server's word: a header claiming a terabyte
// must not make the client reserve it. The cut body is a failure, not a crash.
TEST(ApiClientNetwork, AnAbsurdAnnouncedLengthIsNotReservedAhead) {
  QTcpServer liar;
  ASSERT_TRUE(liar.listen(QHostAddress::LocalHost));
  QObject::connect(&liar, &QTcpServer::newConnection, &liar, [&liar] {
    QTcpSocket *socket = liar.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      socket->readAll();
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: 1099511627776\r\n\r\nonly a few bytes");
      // Kept open a while, so the client is still reading when it would
      // have found out whether such a buffer can be made.
      QTimer::singleShot(300, socket, [socket] { socket->disconnectFromHost(); });
    });
  });
  ErpApiClient client(QStringLiteral("Qor-Lab-Win11"), QStringLiteral("http://127.0.0.1:%1").arg(liar.serverPort()));
  QCoro::Task<QByteArray> body = client.getBody(QStringLiteral("/big"));
  try {
    testenv::run(std::move(body));
    ADD_FAILURE() << "a cut body was taken as an answer";
  } catch (const ApiException &e) {
    EXPECT_TRUE(e.networkError);
  }
}

TEST_F(ApiClientTest, RejectionBodies) {
  struct Case {
    const char *name;
    TestServer::Response response;
    int status;
    QString message;
    std::optional<QString> errorCode;
    std::optional<Json> errors;
  } cases[] = {
      {"message", TestServer::json(400, {{"message", "Patient name is required"}}), 400,
       QStringLiteral("Patient name is required"), std::nullopt, std::nullopt},
      {"field errors replace the message",
       TestServer::json(422, {{"message", "The given data was invalid."},
                              {"errors", {{"email", {"Taken.", "Too long."}}, {"phone", "plain text"}}}}),
       422, QStringLiteral("Taken."), std::nullopt,
       Json({{"email", {"Taken.", "Too long."}}, {"phone", "plain text"}})},
      {"several fields joined",
       TestServer::json(422, {{"errors", {{"a", {"First."}}, {"b", Json::array()}, {"c", {"Second.", "x"}}}}}), 422,
       QStringLiteral("First. Second."), std::nullopt,
       Json({{"a", {"First."}}, {"b", Json::array()}, {"c", {"Second.", "x"}}})},
      {"error code", TestServer::json(401, {{"message", "Unauthenticated."}, {"error_code", "TOKEN_EXPIRED"}}), 401,
       QStringLiteral("Unauthenticated."), QStringLiteral("TOKEN_EXPIRED"), std::nullopt},
      {"numeric message and code", TestServer::json(409, {{"message", 7}, {"error_code", 12}}), 409,
       QStringLiteral("7"), QStringLiteral("12"), std::nullopt},
      {"empty body", TestServer::empty(500), 500, QStringLiteral("Server returned status 500"), std::nullopt,
       std::nullopt},
      {"null message", TestServer::json(404, {{"message", nullptr}}), 404, QStringLiteral("Server returned status 404"),
       std::nullopt, std::nullopt},
      {"html body", TestServer::text(502, "<h1>Bad gateway</h1>", "text/html"), 502,
       QStringLiteral("Server returned status 502"), std::nullopt, std::nullopt},
  };
  for (auto &c : cases) {
    server.on("POST", "/api/v1/case", c.response);
    const ApiException e = apiFailureOf(client.post(QStringLiteral("/case"), Json::object()));
    EXPECT_EQ(e.statusCode, c.status) << c.name;
    EXPECT_EQ(e.message, c.message) << c.name;
    EXPECT_EQ(e.errorCode, c.errorCode) << c.name;
    EXPECT_EQ(e.errors, c.errors) << c.name;
    EXPECT_FALSE(e.networkError) << c.name;
    EXPECT_STREQ(e.what(), c.message.toStdString().c_str()) << c.name;
  }
}

TEST_F(ApiClientTest, RedirectIsARejectionAndIsNotFollowed) {
  TestServer other;
  other.on("GET", "/api/v1/steal", TestServer::json(200, {{"got", "token"}}));
  server.on("GET", "/api/v1/moved",
            TestServer::empty(302).withHeader("Location", (other.baseUrl() + "/api/v1/steal").toStdString()));
  client.configure(server.baseUrl(), 1, QStringLiteral("secret"));

  const ApiException e = apiFailureOf(client.get(QStringLiteral("/moved")));
  EXPECT_EQ(e.statusCode, 302);
  EXPECT_EQ(e.message, QStringLiteral("Server returned status 302"));
  EXPECT_FALSE(e.networkError);
  EXPECT_EQ(other.requestCount(), 0u);
}

// ---- transport failures ------------------------------------------------------

TEST_F(ApiClientTest, DelayedAnswerEndsAtTheLimit) {
  server.on("GET", "/api/v1/slow", TestServer::json(200, {{"late", true}}).delayed(10s));
  client.setDefaultTimeout(300ms);
  QElapsedTimer t;
  t.start();
  const ApiException e = apiFailureOf(client.get(QStringLiteral("/slow")));
  EXPECT_EQ(e.message, QStringLiteral("Connection timed out while contacting server."));
  EXPECT_EQ(e.statusCode, 0);
  EXPECT_TRUE(e.networkError);
  EXPECT_FALSE(e.errorCode);
  EXPECT_FALSE(e.errors);
  EXPECT_GE(t.elapsed(), 290);
  EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(ApiClientTest, PerCallLimitOverridesTheDefault) {
  server.on("DELETE", "/api/v1/staff/3", TestServer::hanging());
  server.on("PUT", "/api/v1/settings", TestServer::hanging());
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(apiFailureOf(client.del(QStringLiteral("/staff/3"), 200ms)).message, ApiException::kTimeoutMessage);
  EXPECT_EQ(apiFailureOf(client.put(QStringLiteral("/settings"), Json::object(), 200ms)).message,
            ApiException::kTimeoutMessage);
  EXPECT_LT(t.elapsed(), 5000); // the 25 s default played no part
}

TEST_F(ApiClientTest, TricklingBodyStillEndsAtTheLimit) {
  // Headers arrive at once and a byte follows every half second: the link is
  // never silent, yet the call must end at its overall limit.
  server.on("GET", "/api/v1/trickle", TestServer::json(200, {{"data", std::string(200, 'x')}}).trickled(500ms));
  client.setDefaultTimeout(1600ms);
  QElapsedTimer t;
  t.start();
  const ApiException e = apiFailureOf(client.get(QStringLiteral("/trickle")));
  EXPECT_EQ(e.message, ApiException::kTimeoutMessage);
  EXPECT_TRUE(e.networkError);
  EXPECT_EQ(e.statusCode, 0);
  EXPECT_GE(t.elapsed(), 1580);
  EXPECT_LT(t.elapsed(), 5000);
}

TEST(ApiClientNetwork, ClosedPortIsUnreachable) {
  quint16 port = 0;
  {
    QTcpServer probe; // take a free port, then close it again
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  ErpApiClient client(QStringLiteral("Qor-Lab-Win11"), QStringLiteral("http://127.0.0.1:%1").arg(port));
  const ApiException e = apiFailureOf(client.get(QStringLiteral("/dashboard")));
  EXPECT_EQ(e.message, QStringLiteral("Unable to reach server. Offline mode active."));
  EXPECT_EQ(e.statusCode, 0);
  EXPECT_TRUE(e.networkError);
}

TEST_F(ApiClientTest, DroppedConnectionIsUnreachable) {
  server.on("POST", "/api/v1/test-entry", TestServer::dropped());
  const ApiException e = apiFailureOf(client.post(QStringLiteral("/test-entry"), Json::object()));
  EXPECT_EQ(e.message, ApiException::kUnreachableMessage);
  EXPECT_TRUE(e.networkError);
}

// A connection that closes before the answer ends the attempt: the toolkit's
// own silent resend would make the server apply a change twice. Checked on a
// fresh connection and on a kept-alive one that an earlier answer left open.
TEST_F(ApiClientTest, ADroppedRequestReachesTheServerOnce) {
  struct Case {
    const char *method;
    std::function<QCoro::Task<Json>()> send;
  };
  const QString path = QStringLiteral("/patients/5");
  const QList<Case> cases = {
      {"GET", [&] { return client.get(path); }},
      {"POST",
       [&] {
         return client.post(path, Json{{"name", "Asha"}});
       }},
      {"PUT",
       [&] {
         return client.put(path, Json{{"name", "Asha"}});
       }},
      {"DELETE", [&] { return client.del(path); }},
  };
  for (const bool reused : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.method) + (reused ? " on a kept-alive connection" : " on a new connection"));
      server.clearRequests();
      if (reused) {
        server.once("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
        ASSERT_EQ(testenv::run(client.get(QStringLiteral("/dashboard"))), Json::object());
      }
      server.once(c.method, "/api/v1/patients/5", TestServer::dropped());
      const ApiException e = apiFailureOf(c.send());
      EXPECT_TRUE(e.networkError);
      EXPECT_EQ(e.message, ApiException::kUnreachableMessage);
      // The reply has finished, so a resend would have arrived by now.
      EXPECT_EQ(server.requests(c.method, "/api/v1/patients/5").size(), 1u);
    }
  }
  // A body still goes out whole, and the next request is answered as usual.
  server.once("POST", "/api/v1/patients", TestServer::json(201, {{"patient", {{"id", 9}}}}));
  EXPECT_EQ(testenv::run(client.post(QStringLiteral("/patients"), Json{{"name", "Ravi"}})),
            Json({{"patient", {{"id", 9}}}}));
  EXPECT_EQ(server.lastRequest()->json(), Json({{"name", "Ravi"}}));
}

TEST(ApiClientNetwork, SelfSignedServerIsANetworkFailure) {
  TestServer tls(TestServer::Tls::selfSigned);
  tls.on("POST", "/api/v1/desktop/login", TestServer::json(200, {{"token", "t"}}));
  ErpApiClient client(QStringLiteral("Qor-Lab-Win11"), tls.baseUrl());
  const ApiException e = apiFailureOf(client.post(QStringLiteral("/desktop/login"), Json{{"email", "a@b.c"}}));
  EXPECT_TRUE(e.message.startsWith(QStringLiteral("Connection error: "))) << e.message.toStdString();
  EXPECT_TRUE(e.networkError);
  EXPECT_EQ(e.statusCode, 0);
  EXPECT_EQ(tls.requestCount(), 0u); // nothing was sent over the untrusted link
}

TEST(ApiClientNetwork, UnusableAddressIsAConnectionError) {
  ErpApiClient client(QStringLiteral("Qor-Lab-Win11"), QString());
  const ApiException e = apiFailureOf(client.get(QStringLiteral("/dashboard")));
  EXPECT_TRUE(e.message.startsWith(QStringLiteral("Connection error: "))) << e.message.toStdString();
  EXPECT_TRUE(e.networkError);
}

// ---- shutting down -------------------------------------------------------------

// Awaits a request the way the store does and keeps how it ended.
QCoro::Task<> awaitEnd(QCoro::Task<Json> request, std::optional<ApiException> &failure, bool &ended) {
  try {
    co_await std::move(request);
  } catch (const ApiException &e) {
    failure = e;
  }
  ended = true;
}

TEST_F(ApiClientTest, ShutDownOrDestructionEndsAHangingRequestWithATransportFailure) {
  server.on("GET", "/api/v1/dashboard", TestServer::hanging());
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "shut down");
    server.clearRequests();
    auto own = std::make_unique<ErpApiClient>(QStringLiteral("Qor-Lab-Win11"), server.baseUrl());
    own->setDefaultTimeout(60s);
    std::optional<ApiException> failure;
    bool ended = false;
    QCoro::Task<Json> request = own->get(QStringLiteral("/dashboard"));
    QCoro::Task<> waiting = awaitEnd(std::move(request), failure, ended);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(own->requestsInFlight(), 1);

    if (destroy) {
      own.reset();
    } else {
      own->shutDown();
    }
    // Resumed before the call returned: nothing is left to wake up later.
    ASSERT_TRUE(ended);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->networkError);
    EXPECT_EQ(failure->statusCode, 0);
    EXPECT_EQ(failure->message, ApiException::kCancelledMessage);
    if (destroy) continue;

    EXPECT_EQ(own->requestsInFlight(), 0);
    // A shut-down client refuses at once, without reaching the server.
    const ApiException later = apiFailureOf(own->post(QStringLiteral("/patients"), Json::object()));
    EXPECT_EQ(later.message, ApiException::kCancelledMessage);
    EXPECT_TRUE(later.networkError);
    EXPECT_EQ(server.requestCount(), 1u);
  }
}

TEST_F(ApiClientTest, ConfigureDuringARequestAffectsOnlyLaterOnes) {
  server.once("GET", "/api/v1/a", TestServer::json(200, Json::object()).delayed(300ms));
  server.on("GET", "/api/v1/b", TestServer::json(200, Json::object()));
  client.configure(server.baseUrl(), 1, QStringLiteral("first"));
  auto first = client.get(QStringLiteral("/a"));
  client.configure(server.baseUrl(), 2, QStringLiteral("second"));
  testenv::run(client.get(QStringLiteral("/b")));
  testenv::run(std::move(first));
  const auto a = server.requests("GET", "/api/v1/a").at(0);
  const auto b = server.requests("GET", "/api/v1/b").at(0);
  EXPECT_EQ(a.header("Authorization"), "Bearer first");
  EXPECT_EQ(a.header("X-Lab-Id"), "1");
  EXPECT_EQ(b.header("Authorization"), "Bearer second");
  EXPECT_EQ(b.header("X-Lab-Id"), "2");
}

} // namespace

namespace {

// A reply the test ends by hand, as often as it likes.
class HandEndedReply : public HttpReply {
public:
  HandEndedReply() : m_body(new QBuffer) { m_body->open(QIODevice::ReadOnly); }
  ~HandEndedReply() override { delete m_body.data(); }
  void end() {
    m_finished = true;
    emit m_body->readChannelFinished();
  }
  QIODevice *body() const override { return m_body; }
  QMetaObject::Connection onFinished(QObject *context, std::function<void()> f) override {
    return QObject::connect(m_body.data(), &QIODevice::readChannelFinished, context ? context : m_body.data(),
                            std::move(f));
  }
  bool isFinished() const override { return m_finished; }
  void abort() override {}
  int status() const override { return 0; }
  HttpFailure failure() const override { return HttpFailure::none; }
  QString errorString() const override { return {}; }
  qint64 announcedLength() const override { return -1; }
  QUrl url() const override { return {}; }

private:
  QPointer<QBuffer> m_body;
  bool m_finished = false;
};

QCoro::Task<> countWake(HttpReply *reply, int &wakes) {
  co_await ReplyFinished(reply, ReplyFinished::Wake::atOnce);
  ++wakes;
}

// The reply is this coroutine's own and is deleted when it ends.
QCoro::Task<> ownReplyEnds(std::unique_ptr<HttpReply> reply, int &wakes) {
  co_await ReplyFinished(reply.get());
  ++wakes;
}

} // namespace

TEST(ReplyFinishedTest, WakesItsCoroutineOnceEvenWhenTheReplyEndsTwice) {
  // An aborted reply whose answer was already on its way reports finished()
  // a second time; the first waiter has ended and its frame is gone by then.
  HandEndedReply reply;
  int wakes = 0;
  {
    QCoro::Task<> waiting = countWake(&reply, wakes);
    reply.end();
    EXPECT_EQ(wakes, 1);
  }
  reply.end();
  EXPECT_EQ(wakes, 1);
}

TEST(ReplyFinishedTest, AReplyDeletedUnfinishedStillWakesItsWaiter) {
  auto *reply = new HandEndedReply;
  int wakes = 0;
  QCoro::Task<> waiting = countWake(reply, wakes);
  EXPECT_EQ(wakes, 0);
  delete reply;
  EXPECT_EQ(wakes, 1);
}

TEST(ReplyFinishedTest, AnEndedReplyIsNotWaitedFor) {
  HandEndedReply reply;
  reply.end();
  int wakes = 0;
  QCoro::Task<> waiting = countWake(&reply, wakes);
  EXPECT_EQ(wakes, 1);
}

TEST(ReplyFinishedTest, ByDefaultTheWaiterRunsOnOnlyAfterTheReplysOwnCallHasReturned) {
  // A deadline aborting a reply: the report comes from inside abort(). The
  // coroutine deletes the reply when it ends, so it must not run on there.
  auto *reply = new HandEndedReply;
  QPointer<QIODevice> alive(reply->body());
  int wakes = 0;
  {
    QCoro::Task<> waiting = ownReplyEnds(std::unique_ptr<HttpReply>(reply), wakes);
    reply->end();
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(alive.isNull());
    ASSERT_TRUE(testenv::waitUntil([&] { return wakes == 1; }));
  }
  EXPECT_TRUE(alive.isNull());
}

TEST(NetworkModuleTest, TheModuleIsOpenedFromTheFolderItIsAskedForAndNoOther) {
  // The build puts the module beside the program; this test binary links the
  // same file, so opening it must give the entry point already loaded.
  QString why;
#ifdef Q_OS_WIN
  // Beside orvanta.exe. Here a function's address taken in the program is
  // that of its import stub, so the one the loaded DLL exports is compared.
  const QString beside = testenv::buildDir() + QStringLiteral("/runner");
  QLibrary linked(beside + QStringLiteral("/orvanta_network"));
  const auto expected = reinterpret_cast<HttpTransportMaker>(linked.resolve("orvantaHttpTransport"));
  ASSERT_NE(expected, nullptr) << linked.errorString().toStdString();
#else
  const QString beside = testenv::buildDir() + QStringLiteral("/orvanta");
  const auto expected = &orvantaHttpTransport;
#endif
  EXPECT_EQ(loadHttpTransportModule(beside, &why), expected) << why.toStdString();
  // Not found along any search path: only the folder given is looked in.
  QTemporaryDir empty;
  why.clear();
  EXPECT_EQ(loadHttpTransportModule(empty.path(), &why), nullptr);
  EXPECT_FALSE(why.isEmpty());
}
