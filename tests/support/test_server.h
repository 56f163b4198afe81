#pragma once
// A real HTTP(S) server on 127.0.0.1 for tests, running in its own thread.
//
//   TestServer server;                        // or TestServer server(TestServer::Tls::selfSigned);
//   server.on("POST", "/api/v1/patients", TestServer::json(201, {{"patient", {{"id", 7}}}}));
//   server.on("GET", "/api/v1/reports/*", [](const TestServer::Request &r) { ... });
//   ... run the client against server.baseUrl() ...
//   ASSERT_TRUE(server.waitForRequests(1));
//   EXPECT_EQ(server.requests()[0].header("X-Lab-Id"), "3");
//
// Every request is recorded (before it is answered, so a hanging request is
// visible too). Answers are looked up in this order: one-shot answers queued
// with `once` (in queue order), the standing answer set with `on`, the
// fallback handler, and finally a 404 with a JSON message.
//
// Paths are matched on the whole path without the query; a "*" segment matches
// any one segment and a trailing "/**" matches any rest.
//
// The server thread never touches Qt, so the test's event loop keeps turning
// while it waits (waitForRequests spins it).
#include "models/json.h"

#include <QString>
#include <gtest/gtest.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TestServer {
public:
  enum class Tls { off, selfSigned };

  struct Request {
    std::string method;
    std::string path;                                       // without the query
    std::string rawQuery;                                   // as sent, without "?"
    std::vector<std::pair<std::string, std::string>> query; // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First value of a header (name compared without case), or "" when absent.
    std::string header(const std::string &name) const;
    bool hasHeader(const std::string &name) const;
    // First value of a query parameter, or "" when absent.
    std::string param(const std::string &name) const;
    bool hasParam(const std::string &name) const;
    // The body parsed as JSON (null when it is not JSON).
    Json json() const;
    // "GET /api/v1/patients?x=1": handy in failure messages.
    std::string line() const;
  };

  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};        // wait before answering
    std::chrono::milliseconds trickleEvery{0}; // send the body one byte at a time
    bool drop = false;                         // close the connection without an answer
    bool hang = false;                         // never answer (until the server stops)

    Response &withHeader(std::string name, std::string value) {
      headers.emplace_back(std::move(name), std::move(value));
      return *this;
    }
    Response &delayed(std::chrono::milliseconds d) {
      delay = d;
      return *this;
    }
    Response &trickled(std::chrono::milliseconds every) {
      trickleEvery = every;
      return *this;
    }
  };

  using Handler = std::function<Response(const Request &)>;

  // Answer builders.
  static Response json(int status, const Json &body);
  static Response text(int status, std::string body, std::string contentType = "text/plain");
  static Response empty(int status);
  static Response dropped();
  static Response hanging();

  explicit TestServer(Tls tls = Tls::off);
  ~TestServer();
  TestServer(const TestServer &) = delete;
  TestServer &operator=(const TestServer &) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" (or https for the TLS variant), without a slash.
  QString baseUrl() const;

  // Standing answer for method + path (replaces an earlier one for the same pair).
  void on(const std::string &method, const std::string &path, Response response);
  void on(const std::string &method, const std::string &path, Handler handler);
  // One-shot answer: used for the next matching request only, before `on`.
  void once(const std::string &method, const std::string &path, Response response);
  void once(const std::string &method, const std::string &path, Handler handler);
  // Asked when nothing scripted matches; lets a test model a small server.
  void setFallback(Handler handler);
  // Forgets every scripted answer and the fallback (recorded requests stay).
  void clearAnswers();

  std::vector<Request> requests() const;
  std::vector<Request> requests(const std::string &method, const std::string &path) const;
  std::size_t requestCount() const;
  std::optional<Request> lastRequest() const;
  void clearRequests();

  // Spins the Qt event loop until at least `count` requests arrived.
  bool waitForRequests(std::size_t count, int timeoutMs = 5000) const;
  // Whether the program sent nothing beyond its first `count` requests: the
  // event loop is spun for `quietMs` (a request still on its way has that
  // long to arrive) and a failure names every request that came on top, e.g.
  //   EXPECT_TRUE(server.sentNothingBeyond(0));
  ::testing::AssertionResult sentNothingBeyond(std::size_t count, int quietMs = 50) const;

  // Stops the server and releases every delayed or hanging answer. Called by
  // the destructor; safe to call twice.
  void stop();

  // True when the path pattern matches (exposed for the fixture's own tests).
  static bool pathMatches(const std::string &pattern, const std::string &path);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
