// The loopback server fixture itself: what later store tests rely on.
#include "support/test_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// The read timeout ends a request after five seconds without data, so a broken server fails the
// test instead of blocking it.
httplib::Client clientFor(const TestServer &server) {
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(5, 0);
  return c;
}

TEST(TestServerFixture, RecordsRequestAndAnswersByMethodAndPath) {
  TestServer server;
  server.on("POST", "/api/v1/patients", TestServer::json(201, {{"id", 7}}).withHeader("X-Extra", "yes"));
  auto c = clientFor(server);
  // The query holds an encoded space, ampersand and plus, and a two-byte UTF-8 letter. The raw
  // form must stay as sent, while param() decodes after splitting: "%26" becomes part of the value
  // of q and does not start a new parameter.
  auto res = c.Post("/api/v1/patients?q=a%20b%26c%2B&x=%C3%A9", httplib::Headers{{"X-Lab-Id", "3"}}, "{\"a\":1}",
                    "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "{\"id\":7}");
  EXPECT_EQ(res->get_header_value("X-Extra"), "yes");

  ASSERT_EQ(server.requestCount(), 1u);
  const auto r = server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/v1/patients");
  EXPECT_EQ(r.rawQuery, "q=a%20b%26c%2B&x=%C3%A9");
  EXPECT_EQ(r.param("q"), "a b&c+");
  EXPECT_EQ(r.param("x"), "\xC3\xA9");
  // Sent as "X-Lab-Id" and asked for in lower case, since header names do not depend on case.
  EXPECT_EQ(r.header("x-lab-id"), "3");
  EXPECT_EQ(r.json(), Json({{"a", 1}}));

  // Unscripted paths get a JSON 404 that names the request.
  auto missing = c.Get("/api/v1/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_NE(missing->body.find("GET /api/v1/nothing"), std::string::npos);
}

TEST(TestServerFixture, OneShotAnswersComeFirstThenStandingThenFallback) {
  TestServer server;
  server.on("GET", "/api/v1/reports/*", TestServer::json(200, {{"kind", "standing"}}));
  // Registered after the standing answer for the same pattern, yet used first and only once.
  server.once("GET", "/api/v1/reports/*", TestServer::json(500, {{"kind", "once"}}));
  server.setFallback([](const TestServer::Request &r) { return TestServer::json(200, {{"fallback", r.path}}); });
  auto c = clientFor(server);

  EXPECT_EQ(c.Get("/api/v1/reports/4")->status, 500);
  EXPECT_EQ(c.Get("/api/v1/reports/4")->body, "{\"kind\":\"standing\"}");
  // "*" stands for a single path segment, so the extra "/payment" misses the pattern and reaches
  // the fallback.
  EXPECT_EQ(c.Get("/api/v1/reports/4/payment")->body, "{\"fallback\":\"/api/v1/reports/4/payment\"}");
  // The log counts both requests for the path, whichever answer they got, and leaves out the
  // payment one.
  EXPECT_EQ(server.requests("GET", "/api/v1/reports/*").size(), 2u);
}

TEST(TestServerFixture, EmptyAnswerHasOneZeroLength) {
  TestServer server;
  server.on("GET", "/e", TestServer::empty(500));
  auto c = clientFor(server);
  auto res = c.Get("/e");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // Counted because a second Content-Length, added by both the fixture and the library, would not
  // show when only reading the value.
  EXPECT_EQ(res->get_header_value_count("Content-Length"), 1u);
  EXPECT_EQ(res->get_header_value("Content-Length"), "0");
}

// Qt asks for compressed answers; compressing them (brotli at its slowest)
// took 0.4 s for a 150 KB list, enough to run out a test's request limit on
// a busy machine. Answers go out as scripted.
TEST(TestServerFixture, AnswersGoOutUncompressedWhateverTheClientAccepts) {
  TestServer server;
  Json list = Json::array();
  for (int i = 0; i < 2000; ++i) list.push_back({{"id", i}, {"name", "Ravi Kumar"}});
  const std::string sent = dumpJson(Json{{"rows", list}}).toStdString();
  server.on("GET", "/rows", TestServer::json(200, Json{{"rows", list}}));
  auto c = clientFor(server);
  // Leaves the body as it came over the wire; otherwise the client could unpack it and hide a
  // compression.
  c.set_decompress(false);
  auto res = c.Get("/rows", httplib::Headers{{"Accept-Encoding", "zstd, br, gzip, deflate"}});
  ASSERT_TRUE(res);
  EXPECT_FALSE(res->has_header("Content-Encoding")) << res->get_header_value("Content-Encoding");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(sent.size()));
  // Compared inside EXPECT_TRUE so that a failure does not print two very long bodies.
  EXPECT_TRUE(res->body == sent);
}

// "*" needs at least one character, so a path ending in "/" does not match, while "**" also runs
// across slashes. A pattern without either must equal the whole path.
TEST(TestServerFixture, PathPatterns) {
  struct Case {
    const char *pattern, *path;
    bool match;
  } cases[] = {
      {"/api/v1/patients", "/api/v1/patients", true},
      {"/api/v1/patients", "/api/v1/patients/1", false},
      {"/api/v1/patients/*", "/api/v1/patients/1", true},
      {"/api/v1/patients/*", "/api/v1/patients/", false},
      {"/api/v1/**", "/api/v1/a/b/c", true},
      {"/api/v1/**", "/api/v2/a", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TestServer::pathMatches(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

TEST(TestServerFixture, DroppedConnectionGivesNoAnswer) {
  TestServer server;
  server.on("GET", "/x", TestServer::dropped());
  auto c = clientFor(server);
  auto res = c.Get("/x");
  EXPECT_FALSE(res);
  // The request is recorded even though the client never gets an answer, so tests can still check
  // what was sent.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(TestServerFixture, StopReleasesHangingAnswer) {
  auto server = std::make_unique<TestServer>();
  server->on("GET", "/hang", TestServer::hanging());
  // The request blocks its caller, so it runs on its own thread while the test stops the server.
  std::thread t([&] {
    auto c = clientFor(*server);
    c.Get("/hang");
  });
  // Stopping before the request has arrived would not test the release of a hanging answer.
  ASSERT_TRUE(server->waitForRequests(1));
  server->stop();
  // Joined before the server object goes away, as the thread uses it by reference.
  t.join();
  SUCCEED();
}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
TEST(TestServerFixture, TlsVariantServesWithItsOwnCertificate) {
  TestServer server(TestServer::Tls::selfSigned);
  EXPECT_TRUE(server.baseUrl().startsWith("https://127.0.0.1:"));
  server.on("GET", "/ok", TestServer::json(200, {{"ok", true}}));
  httplib::SSLClient c("127.0.0.1", server.port());
  // No known authority signed the server's own certificate, so a checking client would refuse the
  // connection.
  c.enable_server_certificate_verification(false);
  auto res = c.Get("/ok");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "{\"ok\":true}");
}
#endif

} // namespace
