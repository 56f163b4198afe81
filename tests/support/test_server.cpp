/*
 * Answers HTTP requests on a loopback port with what a test has arranged, and records what
 * arrived. The constructor binds the port and starts the listening thread; each request then runs
 * Impl::handle on a thread of the HTTP library, which records it, picks a handler through
 * answerFor and turns its Response into a reply, a delay, a hang or a dropped connection. The
 * test's thread arranges answers and reads the record meanwhile, so one mutex guards the routes,
 * the record and the stop flag. stop() must wake the waiting requests before it joins the
 * listening thread.
 */
#include "support/test_server.h"

#include "support/test_env.h"

#include <httplib.h>

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#endif

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

bool sameTextNoCase(const std::string &a, const std::string &b) {
  // The sizes are compared first because std::equal reads `b` as far as `a` goes. The casts keep
  // negative chars out of tolower, which is undefined for them.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Gives 0 to 15, or -1 for no hex digit, on which formDecode leaves the percent sign as it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XY" a byte; anything malformed stays as sent.
std::string formDecode(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      // "%2F" becomes 2 * 16 + 15 = 47, a slash; the step below then skips its two digits.
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits before decoding, so an encoded "%26" stays inside its value. Order and repeated names are
// kept and empty parts skipped: "a=1&&b" gives (a, 1) and (b, empty).
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string &raw) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= raw.size() && !raw.empty()) {
    std::size_t end = raw.find('&', start);
    if (end == std::string::npos) end = raw.size();
    const std::string part = raw.substr(start, end - start);
    if (!part.empty()) {
      // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
      const std::size_t eq = part.find('=');
      if (eq == std::string::npos)
        out.emplace_back(formDecode(part), std::string());
      else
        out.emplace_back(formDecode(part.substr(0, eq)), formDecode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

// Empty parts are kept: "/a/" becomes "", "a" and "", so a trailing slash makes a different path
// for pathMatches.
std::vector<std::string> splitPath(const std::string &path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Closes the server side of the connection that carries `req` without sending
// anything. The TLS server gives its socket directly; for plain connections
// the socket is found among the process's descriptors by its two ports.
#ifdef _WIN32
// Windows has no list of the process's descriptors, but socket handles are
// small multiples of four: the one whose two ports are the request's is the
// connection (any other handle is refused as not a socket).
void shutdownConnection(const httplib::Request &req) {
  for (UINT_PTR value = 4; value < 0x10000; value += 4) {
    const SOCKET sock = static_cast<SOCKET>(value);
    sockaddr_in local{}, peer{};
    int localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(sock, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 || local.sin_family != AF_INET)
      continue;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0) continue;
    // A client in this same process has a socket with the two ports the other way round, so this
    // order picks the server's end.
    if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
      ::shutdown(sock, SD_BOTH);
      break;
    }
  }
}
#else
void shutdownConnection(const httplib::Request &req) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  if (req.ssl) {
    const int fd = SSL_get_fd(req.ssl);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    return;
  }
#endif
  DIR *dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent *entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    // Skips the standard streams, and with them "." and "..", which atoi turns into 0.
    if (fd <= 2) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 || local.sin_family != AF_INET)
      continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0) continue;
    if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  ::closedir(dir);
}
#endif

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// A throw-away certificate for 127.0.0.1, signed by itself.
struct SelfSigned {
  EVP_PKEY *key = nullptr;
  X509 *cert = nullptr;
  SelfSigned() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
    // The value 2 means X.509 version 3, which the extension added below needs.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, so a slightly different clock does not refuse
    // it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // This is the address a client compares with the host it connected to.
    if (X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers everything set above, the extension
    // included.
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign a test certificate");
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};
#endif

} // namespace

// ---------------------------------------------------------------------------

std::string TestServer::Request::header(const std::string &name) const {
  // Header names ignore case and the first match wins. A missing header reads like an empty one;
  // hasHeader() tells them apart.
  for (const auto &[k, v] : headers)
    if (sameTextNoCase(k, name)) return v;
  return {};
}

bool TestServer::Request::hasHeader(const std::string &name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return sameTextNoCase(h.first, name); });
}

std::string TestServer::Request::param(const std::string &name) const {
  // Query names, unlike header names, must match in case; a repeated name gives its first value.
  for (const auto &[k, v] : query)
    if (k == name) return v;
  return {};
}

bool TestServer::Request::hasParam(const std::string &name) const {
  return std::any_of(query.begin(), query.end(), [&](const auto &q) { return q.first == name; });
}

Json TestServer::Request::json() const { return parseJson(QByteArray::fromStdString(body)); }

// The query is shown undecoded, as in "GET /patients?page=2".
std::string TestServer::Request::line() const {
  return method + " " + path + (rawQuery.empty() ? std::string() : "?" + rawQuery);
}

TestServer::Response TestServer::json(int status, const Json &body) {
  Response r;
  r.status = status;
  r.body = dumpJson(body).toStdString();
  return r;
}

TestServer::Response TestServer::text(int status, std::string body, std::string contentType) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

TestServer::Response TestServer::empty(int status) { return text(status, std::string(), std::string()); }

TestServer::Response TestServer::dropped() {
  Response r;
  r.drop = true;
  return r;
}

// Holds the request's thread until stop(); the client gets nothing meanwhile.
TestServer::Response TestServer::hanging() {
  Response r;
  r.hang = true;
  return r;
}

bool TestServer::pathMatches(const std::string &pattern, const std::string &path) {
  const auto want = splitPath(pattern);
  const auto have = splitPath(path);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Anywhere but at the end, "**" is compared as plain text.
    if (want[i] == "**" && i + 1 == want.size()) return have.size() >= want.size();
    if (i >= have.size()) return false;
    if (want[i] == "*") {
      if (have[i].empty()) return false;
      continue;
    }
    if (want[i] != have[i]) return false;
  }
  return want.size() == have.size();
}

// ---------------------------------------------------------------------------

struct TestServer::Impl {
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
  };

  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  bool tls = false;

  mutable std::mutex mutex;
  std::condition_variable released;
  // Set by stop() and not cleared again, so a pause that begins later ends at once too.
  bool stopping = false;
  std::vector<Request> recorded;
  std::vector<Route> standing;
  std::deque<Route> oneShot;
  Handler fallback;

  // Waits up to `d` (forever when d is negative) or until the server stops.
  // Returns false when it was stopped.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    if (d.count() < 0) {
      released.wait(lock, [&] { return stopping; });
      return false;
    }
    // wait_for returns the flag's state, so the negation gives true after a full wait. The mutex
    // is free during the wait and other requests go on.
    return !released.wait_for(lock, d, [&] { return stopping; });
  }

  // Tries the one-shot routes from the oldest, then the standing ones from the newest, then the
  // fallback, which may be null. The handler is returned by value and called without the lock, so
  // it may itself call on() or requests() without a deadlock.
  Handler answerFor(const Request &r) {
    std::lock_guard lock(mutex);
    for (auto it = oneShot.begin(); it != oneShot.end(); ++it) {
      if (sameTextNoCase(it->method, r.method) && pathMatches(it->path, r.path)) {
        // Taken out under the lock, so two requests at once cannot both use it, and moved before
        // erase() destroys the route.
        Handler h = std::move(it->handler);
        oneShot.erase(it);
        return h;
      }
    }
    // Later registrations win, so a test can override a fixture's answer.
    for (auto it = standing.rbegin(); it != standing.rend(); ++it)
      if (sameTextNoCase(it->method, r.method) && pathMatches(it->path, r.path)) return it->handler;
    return fallback;
  }

  void handle(const httplib::Request &req, httplib::Response &res) {
    Request r;
    r.method = req.method;
    const std::size_t q = req.target.find('?');
    // Cut from the raw target, so percent escapes stay in the path and a pattern must contain them
    // too. "/a?b=1" gives "/a" and "b=1".
    r.path = q == std::string::npos ? req.target : req.target.substr(0, q);
    r.rawQuery = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    r.query = parseQuery(r.rawQuery);
    for (const auto &[k, v] : req.headers) r.headers.emplace_back(k, v);
    r.body = req.body;
    {
      // Recorded before it is answered, so hanging and dropped requests count too. A test that
      // waits for the count may go on before the client has its answer.
      std::lock_guard lock(mutex);
      recorded.push_back(r);
    }

    const Handler handler = answerFor(r);
    // The message names the request, so a test that forgot to arrange an answer shows which one.
    Response answer = handler ? handler(r) : json(404, Json{{"message", "No test answer for " + r.line()}});

    // The delay comes first, so it can be combined with a hang or a drop.
    if (answer.delay.count() > 0 && !pause(answer.delay)) {
      res.status = 503;
      return;
    }
    if (answer.hang) {
      pause(std::chrono::milliseconds(-1));
      res.status = 503;
      return;
    }
    if (answer.drop) {
      // Done before returning, so the status set below no longer reaches the client.
      shutdownConnection(req);
      res.status = 500;
      return;
    }
    res.status = answer.status;
    for (const auto &[k, v] : answer.headers) res.set_header(k, v);
    if (answer.trickleEvery.count() > 0 && !answer.body.empty()) {
      // The provider runs after handle() has returned and `answer` is gone, so the lambda shares
      // ownership of the body.
      auto body = std::make_shared<std::string>(std::move(answer.body));
      const auto every = answer.trickleEvery;
      res.set_content_provider(body->size(), answer.contentType,
                               [this, body, every](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                 // One byte goes out per interval: 20 bytes at 100 ms take about
                                 // two seconds. Returning false breaks the transfer off when the
                                 // server stops.
                                 if (!pause(every)) return false;
                                 return sink.write(body->data() + offset, 1);
                               });
    } else if (!answer.body.empty()) {
      // Sent as it is, never compressed: httplib would brotli-compress a
      // JSON or text answer for a client that accepts it (Qt's does) at the
      // slowest setting, 0.4 s for 150 KB and more on a busy machine, and a
      // request's time limit in tests is below a second. (A body handed
      // over by a provider of known length goes out unchanged.)
      auto body = std::make_shared<std::string>(std::move(answer.body));
      res.set_content_provider(body->size(), answer.contentType,
                               [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 return sink.write(body->data() + offset, length);
                               });
    } else if (answer.status >= 200 && answer.status != 204 && answer.status != 304) {
      // An empty answer still says so; without a length the client would
      // wait for the connection to close.
      res.set_header("Content-Length", "0");
    }
  }
};

TestServer::TestServer(Tls tls) : m_impl(std::make_unique<Impl>()) {
  if (tls == Tls::selfSigned) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    // Freed at the end of this block; the server's TLS context holds its own references to the
    // certificate and key.
    SelfSigned made;
    m_impl->server = std::make_unique<httplib::SSLServer>(made.cert, made.key);
    m_impl->tls = true;
#else
    // No OpenSSL to link against (the Windows test build).
    throw std::runtime_error("this build's test server has no TLS");
#endif
  } else {
    m_impl->server = std::make_unique<httplib::Server>();
  }
  httplib::Server &svr = *m_impl->server;
  if (!svr.is_valid()) throw std::runtime_error("test server could not be set up");
  // An answer goes out as two writes, its head and its body. Without
  // TCP_NODELAY the body waits for the client's delayed acknowledgement of
  // the head, 40 ms on Linux's loopback (and under wine), so every request
  // took at least that long, a loaded machine's more: enough to carry a
  // request of a case past the limit it was given.
  svr.set_tcp_nodelay(true);
  Impl *impl = m_impl.get();
  const auto handler = [impl](const httplib::Request &req, httplib::Response &res) { impl->handle(req, res); };
  svr.Get(".*", handler);
  svr.Post(".*", handler);
  svr.Put(".*", handler);
  svr.Patch(".*", handler);
  svr.Delete(".*", handler);
  svr.Options(".*", handler);
  // Bound before the thread starts, so the port is known once the constructor ends. The system
  // picks a free one, so several servers can run side by side.
  m_impl->port = svr.bind_to_any_port("127.0.0.1");
  if (m_impl->port <= 0) throw std::runtime_error("test server could not bind");
  m_impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
  // stop() only works once the accept loop runs.
  while (!svr.is_running()) std::this_thread::yield();
}

TestServer::~TestServer() { stop(); }

void TestServer::stop() {
  // Lets the destructor call this again after a test has stopped the server itself.
  if (!m_impl->thread.joinable()) return;
  {
    // With the flag set under the mutex, a pause between its check and its sleep cannot miss the
    // wake-up. A request left hanging would block the join below.
    std::lock_guard lock(m_impl->mutex);
    m_impl->stopping = true;
  }
  m_impl->released.notify_all();
  m_impl->server->stop();
  m_impl->thread.join();
}

int TestServer::port() const { return m_impl->port; }

QString TestServer::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(m_impl->tls ? "https" : "http").arg(m_impl->port);
}

void TestServer::on(const std::string &method, const std::string &path, Response response) {
  // The response is copied for each request, so one registration answers any number of them.
  on(method, path, Handler([response](const Request &) { return response; }));
}

void TestServer::on(const std::string &method, const std::string &path, Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  auto &routes = m_impl->standing;
  // Removes the route with the same method and pattern text. The new one goes to the end, so
  // registering again also puts it ahead of overlapping patterns added in between.
  routes.erase(std::remove_if(routes.begin(), routes.end(),
                              [&](const Impl::Route &r) { return r.method == method && r.path == path; }),
               routes.end());
  routes.push_back({method, path, std::move(handler)});
}

void TestServer::once(const std::string &method, const std::string &path, Response response) {
  once(method, path, Handler([response](const Request &) { return response; }));
}

void TestServer::once(const std::string &method, const std::string &path, Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  // Nothing is replaced here: two entries for one path answer two requests in the order they were
  // added, before any standing route.
  m_impl->oneShot.push_back({method, path, std::move(handler)});
}

void TestServer::setFallback(Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->fallback = std::move(handler);
}

// The recorded requests stay; new ones get the 404 until answers are arranged again.
void TestServer::clearAnswers() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->standing.clear();
  m_impl->oneShot.clear();
  m_impl->fallback = nullptr;
}

std::vector<TestServer::Request> TestServer::requests() const {
  std::lock_guard lock(m_impl->mutex);
  // A copy, so the caller can walk it while more requests arrive.
  return m_impl->recorded;
}

std::vector<TestServer::Request> TestServer::requests(const std::string &method, const std::string &path) const {
  std::lock_guard lock(m_impl->mutex);
  std::vector<Request> out;
  for (const auto &r : m_impl->recorded)
    if (sameTextNoCase(r.method, method) && pathMatches(path, r.path)) out.push_back(r);
  return out;
}

std::size_t TestServer::requestCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->recorded.size();
}

std::optional<TestServer::Request> TestServer::lastRequest() const {
  std::lock_guard lock(m_impl->mutex);
  if (m_impl->recorded.empty()) return std::nullopt;
  return m_impl->recorded.back();
}

// Counting starts again at 0, so a count noted earlier no longer fits.
void TestServer::clearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->recorded.clear();
}

// `count` is the total since the last clearRequests(), not the number still to come: with 3
// recorded, pass 4 to wait for one more. The wait spins the event loop, so a client on this thread
// can send meanwhile.
bool TestServer::waitForRequests(std::size_t count, int timeoutMs) const {
  return testenv::waitUntil([&] { return requestCount() >= count; }, timeoutMs);
}

::testing::AssertionResult TestServer::sentNothingBeyond(std::size_t count, int quietMs) const {
  // Ends at the first request too many, so a failure does not wait it out.
  testenv::waitUntil([&] { return requestCount() > count; }, quietMs);
  // One snapshot serves both the check and the message, as more requests may arrive in between.
  const std::vector<Request> all = requests();
  if (all.size() <= count) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << (all.size() - count) << " more request(s) than " << count << ":";
  // With `count` 2 and 3 recorded, this starts at index 2, the first request too many.
  for (std::size_t i = count; i < all.size(); ++i) failure << "\n  " << all[i].line();
  return failure;
}
