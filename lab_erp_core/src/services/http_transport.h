#pragma once
// The program's HTTP, as the rest of it sees it. The work is done by Qt's
// network library in a module of its own (orvanta_network, beside the
// program), opened on the first request rather than linked: linking it made
// every start load it and the nine libraries it needs (Kerberos, proxy
// discovery, DNS) before the first frame, though a start with nobody signed
// in sends nothing. Only Qt Core types cross between the two.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct HttpRequest {
  // Redirects: refused (answered as the 3xx itself, so a bearer token never
  // follows one to another host) or followed while they stay on http/https
  // and never go from https to http.
  enum class Redirects { answered, followedNoLessSafe };

  QUrl url;
  QByteArray verb = QByteArrayLiteral("GET");
  QList<std::pair<QByteArray, QByteArray>> headers;
  // A body is sent with its length and can be read once only: when the
  // connection drops after it went, the request ends as a transport failure
  // instead of being sent again behind the caller's back. None: a plain
  // request without a body.
  std::optional<QByteArray> body;
  Redirects redirects = Redirects::followedNoLessSafe;
  int maxRedirects = -1; // the library's own limit when negative
};

// How a request ended below HTTP.
enum class HttpFailure {
  none,
  unreachable, // refused, reset, no such host, timed out, proxy failures
  connection,  // TLS, an unusable protocol
  cancelled,   // abort()
  other,
};

// One request in flight. The caller owns it; dropping it lets the request go
// (it is deleted at the next turn, never inside its own report).
class HttpReply {
public:
  virtual ~HttpReply() = default;
  // The answer's body as it arrives (readyRead, read, bytesAvailable); it is
  // destroyed shortly after this object.
  virtual QIODevice *body() const = 0;
  // Runs `f` each time the request reports that it ended (abort() can make a
  // second report, even after its owner let go), in `context`'s thread; the
  // connection ends with `context` (null: with the reply's body).
  virtual QMetaObject::Connection onFinished(QObject *context, std::function<void()> f) = 0;
  virtual bool isFinished() const = 0;
  // Ends the request; it reports finished at once when it was still running.
  virtual void abort() = 0;
  // 0 while no answer has come (or none came).
  virtual int status() const = 0;
  virtual HttpFailure failure() const = 0;
  virtual QString errorString() const = 0;
  // The announced body length, -1 when none was announced.
  virtual qint64 announcedLength() const = 0;
  // The address the answer came from, after any redirect.
  virtual QUrl url() const = 0;
};

// Sends requests for one user of the network (the REST client, the image
// fetches); each has its own connections and no cookies. Lives in the
// thread that made it.
class HttpTransport {
public:
  virtual ~HttpTransport() = default;
  virtual std::unique_ptr<HttpReply> send(const HttpRequest &request) = 0;
};

using HttpTransportMaker = HttpTransport *(*)();

// A new transport, the module opened on first use; null when it cannot be
// opened (`why` then says so): the caller fails as if the server could not
// be reached.
std::unique_ptr<HttpTransport> openHttpTransport(QString *why = nullptr);

// Makes transports with `maker` instead of the module beside the program:
// for programs that link the module (the tests, the benchmarks).
void provideHttpTransport(HttpTransportMaker maker);

// Opens the module in `dir` (the program's folder when openHttpTransport
// first needs it); null when it is not there or is not the program's.
HttpTransportMaker loadHttpTransportModule(const QString &dir, QString *why = nullptr);

// The module's one entry point.
extern "C" HttpTransport *orvantaHttpTransport();
