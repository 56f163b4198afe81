#include "services/api_client.h"
#include "services/reply_finished.h"

#include "models/fast_json.h"
#include "models/text_util.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>
#include <QScopeGuard>
#include <simdjson.h>

#include <cstring>

const QString ApiException::kUnreachableMessage = QStringLiteral("Unable to reach server. Offline mode active.");
const QString ApiException::kTimeoutMessage = QStringLiteral("Connection timed out while contacting server.");
const QString ApiException::kCancelledMessage = QStringLiteral("Network error: Operation canceled");

ApiException::ApiException(int statusCode_, QString message_, std::optional<QString> errorCode_, bool networkError_,
                           std::optional<Json> errors_)
    : statusCode(statusCode_), message(std::move(message_)), errorCode(std::move(errorCode_)),
      networkError(networkError_), errors(std::move(errors_)), m_what(message.toStdString()) {}

ApiException ApiException::network(QString message) {
  return ApiException(0, std::move(message), std::nullopt, true, std::nullopt);
}

QByteArray formEncodeQuery(const QueryParams &query) {
  static const char hex[] = "0123456789ABCDEF";
  const auto encode = [](const QString &text, QByteArray &out) {
    for (const char ch : text.toUtf8()) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0x0F];
      }
    }
  };
  QByteArray out;
  for (const auto &[name, value] : query) {
    if (!out.isEmpty()) out += '&';
    encode(name, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

namespace {

// Failures below the HTTP layer that mean the server could not be reached.
bool isSocketFailure(QNetworkReply::NetworkError e) {
  switch (e) {
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::RemoteHostClosedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::TimeoutError:
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
  case QNetworkReply::UnknownNetworkError:
  case QNetworkReply::ProxyConnectionRefusedError:
  case QNetworkReply::ProxyConnectionClosedError:
  case QNetworkReply::ProxyNotFoundError:
  case QNetworkReply::ProxyTimeoutError:
  // The connection closed before an answer and the request may not go again
  // (see OneShotBody).
  case QNetworkReply::ContentReSendError:
    return true;
  default:
    return false;
  }
}

// Failures that are not the HTTP client's own (TLS, unusable addresses).
bool isConnectionFailure(QNetworkReply::NetworkError e) {
  return e == QNetworkReply::SslHandshakeFailedError || e == QNetworkReply::ProtocolUnknownError ||
         e == QNetworkReply::BackgroundRequestNotAllowedError;
}

ApiException rejection(int status, const Json &answer) {
  QString message = jsonHas(answer, "message") ? jsonTextForm(jsonAt(answer, "message"))
                                               : QStringLiteral("Server returned status %1").arg(status);
  const Json &errors = jsonAt(answer, "errors");
  std::optional<Json> errorsCopy;
  if (errors.is_object()) {
    errorsCopy = errors;
    QStringList firsts;
    for (const auto &[field, messages] : errors.items()) {
      if (messages.is_array() && !messages.empty()) firsts << jsonTextForm(messages.front());
    }
    if (!firsts.isEmpty()) message = firsts.join(QLatin1Char(' '));
  }
  std::optional<QString> errorCode;
  if (jsonHas(answer, "error_code")) errorCode = jsonTextForm(jsonAt(answer, "error_code"));
  return ApiException(status, message, errorCode, false, errorsCopy);
}

// The answer map: the body when it is a JSON object, otherwise empty.
Json answerMap(const QByteArray &bytes) {
  // Malformed UTF-8 is replaced rather than failing the whole answer.
  const QByteArray text = ErpApiClient::withValidUtf8(bytes);
  if (unicodeTrim(QString::fromUtf8(text)).isEmpty()) return Json::object();
  Json parsed = parseJson(text);
  return parsed.is_object() ? parsed : Json::object();
}

// The body of one request, readable once. Qt's HTTP layer sends a request a
// second time, on a new connection and without asking, when its connection
// closes before the answer (a keep-alive connection the server dropped, or a
// server that fell over while working on it), POST included; it can only do
// so after rewinding the body. This body refuses to rewind, so a connection
// lost after sending ends the request as a transport failure and the server
// sees it once per attempt. Every verb carries one, an empty one for GET and
// DELETE, since a second DELETE would be answered with a misleading 404.
class OneShotBody : public QIODevice {
public:
  explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return false; }
  qint64 size() const override { return m_bytes.size(); }
  bool reset() override { return false; }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - pos());
    if (n <= 0) return -1;
    std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray m_bytes;
};

struct ReplyDeleter {
  void operator()(QNetworkReply *r) const {
    if (r) r->deleteLater();
  }
};

// The pieces of a body as they arrive. Each piece is the reply's own buffer
// handed over (no copy); a large body is joined into one buffer off the UI
// thread, so this thread never copies all of it at once.
struct ArrivingBody {
  QByteArrayList pieces;
  qsizetype size = 0;
  void take(QNetworkReply *reply) {
    while (reply->bytesAvailable() > 0) {
      QByteArray piece = reply->readAll();
      if (piece.isEmpty()) break;
      size += piece.size();
      pieces.append(std::move(piece));
    }
  }
  // One buffer with the spare bytes a fast parser reads past the end.
  static QByteArray join(const QByteArrayList &pieces, qsizetype size) {
    QByteArray out;
    out.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    preferLargePages(out.constData(), std::size_t(size));
    for (const QByteArray &p : pieces) out.append(p);
    return out;
  }
};

} // namespace

struct ErpApiClient::InFlight {
  QList<QPointer<QNetworkReply>> replies;
  bool shutDown = false;
};

ErpApiClient::ErpApiClient(QString appId, const QString &baseUrl)
    : m_http(std::make_unique<QNetworkAccessManager>()), m_inFlight(std::make_shared<InFlight>()),
      m_appId(std::move(appId)), m_baseUrl(normalizeBaseUrl(baseUrl)) {
  // Replies are owned by the coroutine that waits for them.
  m_http->setAutoDeleteReplies(false);
}

ErpApiClient::~ErpApiClient() {
  // Deleting the manager deletes its replies; a coroutine still waiting on
  // one would then never resume and its frames would never be freed.
  shutDown();
}

void ErpApiClient::shutDown() {
  m_inFlight->shutDown = true;
  // abort() reports the reply finished at once, which resumes its coroutine
  // here; that coroutine leaves the list, hence the copy.
  const QList<QPointer<QNetworkReply>> replies = m_inFlight->replies;
  for (const QPointer<QNetworkReply> &reply : replies)
    if (reply && !reply->isFinished()) reply->abort();
}

bool ErpApiClient::isShutDown() const { return m_inFlight->shutDown; }

int ErpApiClient::requestsInFlight() const { return int(m_inFlight->replies.size()); }

void ErpApiClient::configure(const QString &baseUrl, std::optional<qint64> labId, std::optional<QString> token) {
  m_baseUrl = normalizeBaseUrl(baseUrl);
  m_labId = labId;
  m_token = std::move(token);
}

QString ErpApiClient::normalizeBaseUrl(const QString &text) {
  QString url = unicodeTrim(text);
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  // Schemes are case-insensitive: "HTTPS://host" is already a full address.
  if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
      !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    url.prepend(QLatin1String("https://"));
  return url;
}

QList<std::pair<QByteArray, QByteArray>> ErpApiClient::headers() const {
  QList<std::pair<QByteArray, QByteArray>> h;
  h.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
  h.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  h.append(std::pair<QByteArray, QByteArray>("User-Agent", (m_appId + QStringLiteral(" (windows)")).toUtf8()));
  if (m_token && !m_token->isEmpty()) h.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + m_token->toUtf8()));
  if (m_labId) h.append(std::pair<QByteArray, QByteArray>("X-Lab-Id", QByteArray::number(*m_labId)));
  return h;
}

QByteArray ErpApiClient::uri(const QString &path, const QueryParams &query) const {
  QString p = path;
  if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
  QByteArray text = (m_baseUrl + QStringLiteral("/api/v1") + p).toUtf8();
  if (!query.isEmpty()) text += '?' + formEncodeQuery(query);
  return text;
}

QCoro::Task<Json> ErpApiClient::get(QString path, QueryParams query, std::optional<std::chrono::milliseconds> timeout) {
  return send(Verb::get, std::move(path), std::move(query), std::nullopt, timeout);
}

QCoro::Task<QByteArray> ErpApiClient::getBody(QString path, QueryParams query,
                                             std::optional<std::chrono::milliseconds> timeout) {
  return exchange(Verb::get, std::move(path), std::move(query), std::nullopt, timeout);
}

Json ErpApiClient::answerOf(const QByteArray &body) { return answerMap(body); }

QByteArray ErpApiClient::withValidUtf8(QByteArray body) {
  if (simdjson::validate_utf8(body.constData(), size_t(body.size()))) return body;
  return QString::fromUtf8(body).toUtf8();
}

QCoro::Task<Json> ErpApiClient::post(QString path, std::optional<Json> body,
                                     std::optional<std::chrono::milliseconds> timeout, QString requestKey) {
  return send(Verb::post, std::move(path), {}, body ? dumpJson(*body) : QByteArray("{}"), timeout,
              std::move(requestKey));
}

QCoro::Task<Json> ErpApiClient::put(QString path, std::optional<Json> body,
                                    std::optional<std::chrono::milliseconds> timeout, QString requestKey) {
  return send(Verb::put, std::move(path), {}, body ? dumpJson(*body) : QByteArray("{}"), timeout,
              std::move(requestKey));
}

QCoro::Task<Json> ErpApiClient::del(QString path, std::optional<std::chrono::milliseconds> timeout,
                                    QString requestKey) {
  return send(Verb::del, std::move(path), {}, std::nullopt, timeout, std::move(requestKey));
}

QString ErpApiClient::newRequestKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QCoro::Task<Json> ErpApiClient::send(Verb verb, QString path, QueryParams query, std::optional<QByteArray> body,
                                     std::optional<std::chrono::milliseconds> timeout, QString requestKey) {
  QCoro::Task<QByteArray> call = exchange(verb, std::move(path), std::move(query), std::move(body), timeout,
                                          std::move(requestKey));
  const QByteArray answer = co_await std::move(call);
  co_return answerMap(answer);
}

QCoro::Task<QByteArray> ErpApiClient::exchange(Verb verb, QString path, QueryParams query,
                                               std::optional<QByteArray> body,
                                               std::optional<std::chrono::milliseconds> timeout, QString requestKey) {
  // The key is fixed before the first attempt; every failure names it, so a
  // change kept for later goes out again under the same key.
  if (verb != Verb::get && requestKey.isEmpty()) requestKey = newRequestKey();
  const QString key = requestKey;
  try {
    QCoro::Task<QByteArray> sent = transfer(verb, std::move(path), std::move(query), std::move(body), timeout,
                                            std::move(requestKey));
    QByteArray answer = co_await std::move(sent);
    co_return answer;
  } catch (ApiException &e) {
    e.requestKey = key;
    throw;
  }
}

QCoro::Task<QByteArray> ErpApiClient::transfer(Verb verb, QString path, QueryParams query,
                                               std::optional<QByteArray> body,
                                               std::optional<std::chrono::milliseconds> timeout, QString requestKey) {
  if (m_inFlight->shutDown) throw ApiException::network(ApiException::kCancelledMessage);
  // Address and headers are fixed here, before the first wait, so a later
  // configure() affects only later requests.
  const QByteArray address = uri(path, query);
  const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    throw ApiException::network(QStringLiteral("Connection error: Invalid URL: ") + QString::fromUtf8(address));

  QNetworkRequest request(url);
  for (const auto &[name, value] : headers()) request.setRawHeader(name, value);
  if (!requestKey.isEmpty()) request.setRawHeader(kRequestKeyHeader, requestKey.toUtf8());
  // A redirect is answered as a rejection: following it could carry the
  // bearer token to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  const QByteArray verbName = verb == Verb::get    ? QByteArrayLiteral("GET")
                              : verb == Verb::post ? QByteArrayLiteral("POST")
                              : verb == Verb::put  ? QByteArrayLiteral("PUT")
                                                   : QByteArrayLiteral("DELETE");
  auto *upload = new OneShotBody(body.value_or(QByteArray()));
  request.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_http->sendCustomRequest(request, verbName, upload));
  upload->setParent(reply.get()); // lives as long as the reply that reads it
  // Listed until this coroutine resumes, so that shutDown() can end it. The
  // list is shared: leaving it never needs the client itself.
  const std::shared_ptr<InFlight> inFlight = m_inFlight;
  inFlight->replies.append(QPointer<QNetworkReply>(reply.get()));
  const auto leave = qScopeGuard([inFlight, r = reply.get()] {
    inFlight->replies.removeIf([r](const QPointer<QNetworkReply> &p) { return p.isNull() || p.data() == r; });
  });
  // The body is taken as it arrives: reading a large answer whole once it
  // has ended would hold this thread for as long as copying all of it into
  // fresh memory takes.
  ArrivingBody received;
  const QMetaObject::Connection arriving = QObject::connect(
      reply.get(), &QIODevice::readyRead, reply.get(), [&received, r = reply.get()] { received.take(r); });
  const auto stopArriving = qScopeGuard([arriving] { QObject::disconnect(arriving); });

  // One overall deadline for connecting, sending and the whole body; a
  // transfer time-out would only measure silence, and a trickling body is
  // never silent.
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = QPointer<QNetworkReply>(reply.get())] {
    if (r && !r->isFinished()) {
      timedOut = true;
      r->abort();
    }
  });
  deadline.start(timeout.value_or(m_defaultTimeout));

  // At once: shutDown() counts on abort() ending the request before it
  // returns, and the reply is this coroutine's own.
  co_await ReplyFinished(reply.get(), ReplyFinished::Wake::atOnce);
  deadline.stop();

  if (timedOut) throw ApiException::network(ApiException::kTimeoutMessage);
  if (inFlight->shutDown && reply->error() == QNetworkReply::OperationCanceledError)
    throw ApiException::network(ApiException::kCancelledMessage);

  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
  const QNetworkReply::NetworkError error = reply->error();
  const bool answered = status >= 200 && status <= 299;

  // A status outside 2xx is the server's answer whatever the transport says
  // afterwards; a 2xx whose body did not arrive whole is a transport failure,
  // never a success with a cut-off answer.
  if (status > 0 && !(answered && error != QNetworkReply::NoError)) {
    received.take(reply.get());
    QObject::disconnect(arriving);
    constexpr qsizetype kJoinedHere = qsizetype(1) << 20;
    if (answered && received.pieces.size() > 1 && received.size > kJoinedHere) {
      // Still counted in flight meanwhile (the reply stays listed), so a
      // store being torn down waits for this too.
      QFuture<QByteArray> joining = QtConcurrent::run(&ArrivingBody::join, std::move(received.pieces), received.size);
      QByteArray joined = co_await std::move(joining);
      co_return joined;
    }
    QByteArray bytes = received.pieces.size() == 1 ? received.pieces.first() : received.pieces.join();
    if (answered) co_return bytes;
    throw rejection(status, answerMap(bytes));
  }

  if (isSocketFailure(error)) throw ApiException::network(ApiException::kUnreachableMessage);
  if (isConnectionFailure(error))
    throw ApiException::network(QStringLiteral("Connection error: ") + reply->errorString());
  throw ApiException::network(QStringLiteral("Network error: ") + reply->errorString());
}
