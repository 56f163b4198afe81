#include "services/api_client.h"
#include "services/http_transport.h"
#include "services/reply_finished.h"

#include "models/fast_json.h"
#include "models/text_util.h"

#include <QIODevice>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrent>
#include <QScopeGuard>
#include <simdjson.h>

#include <cstring>
#include <new>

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

// The pieces of a body as they arrive. A small body is taken as the reply
// hands it over. A large one (its length announced) is copied into one
// buffer that a worker thread has already allocated and touched: fresh
// memory costs a page fault per page on first touch, and taking tens of
// megabytes into fresh memory on this thread held it for hundreds of
// milliseconds. Until that buffer is ready the bytes wait in the reply; then
// they are copied a slice per turn of the event loop (however many pieces
// the network thread delivered meanwhile), so this thread is never held for
// long. Shared with the callbacks that may still be queued.
struct ArrivingBody {
  static constexpr qint64 kLarge = qint64(4) << 20; // a body this long gets its buffer
  // The length comes from the server: beyond this none is made ahead, and
  // the body is taken in pieces, so a wrong header cannot make this program
  // reserve (and touch) memory it may not have.
  static constexpr qint64 kLargest = qint64(1) << 30;
  static constexpr qint64 kSlice = qint64(1) << 20; // copied per turn at most

  QByteArrayList pieces;
  qsizetype size = 0;
  // The announced length's buffer: being made, then filled from `filled` on.
  QFuture<QByteArray> making;
  QByteArray room;
  qsizetype filled = 0;
  bool asked = false;
  bool drainQueued = false;
  bool closed = false;

  // A buffer of `length` bytes (and the spare bytes a fast parser reads past
  // the end) with every page touched.
  // None when the memory is not there: the body then comes in pieces.
  static QByteArray touched(qsizetype length) {
    QByteArray out;
    try {
      out.reserve(length + qsizetype(simdjson::SIMDJSON_PADDING));
    } catch (const std::bad_alloc &) {
      return QByteArray();
    }
    preferLargePages(out.constData(), std::size_t(length));
    out.resize(length);
    touchPages(out.data(), std::size_t(length));
    return out;
  }

  // Whether the bytes still wait for the buffer being made.
  bool waiting() const { return making.isValid() && !making.isFinished(); }

  // Takes what the reply holds now, or a slice of it; true when all of it is
  // taken (or nothing can be taken until the buffer is ready).
  // `reply` is there while `closed` is false: its owner closes the body
  // before letting it go.
  static bool takeSome(const std::shared_ptr<ArrivingBody> &self, HttpReply *reply) {
    ArrivingBody &b = *self;
    QIODevice *body = reply->body();
    if (!body) return true; // gone with the transport: nothing more comes
    if (!b.asked) {
      b.asked = true;
      const qint64 length = reply->announcedLength();
      if (length >= kLarge && length <= kLargest) {
        b.making = QtConcurrent::run(&ArrivingBody::touched, qsizetype(length));
        // Wakes the reader once the buffer is there, in this thread.
        // (The continuation is handed the future, not its result, so the
        // buffer has one owner when it is taken and is written in place.)
        b.making.then(body, [self, reply](const QFuture<QByteArray> &) {
          if (!self->closed) queueDrain(self, reply);
        });
      }
    }
    if (b.waiting()) return true;
    // Taken once; a buffer that could not be made leaves the pieces' way.
    if (b.making.isValid()) b.room = std::exchange(b.making, QFuture<QByteArray>()).takeResult();
    qint64 budget = kSlice;
    while (budget > 0 && body->bytesAvailable() > 0) {
      const qint64 spare = b.room.size() - b.filled;
      if (spare > 0) {
        const qint64 n = body->read(b.room.data() + b.filled, std::min({spare, budget, body->bytesAvailable()}));
        if (n <= 0) break;
        b.filled += qsizetype(n);
        b.size += qsizetype(n);
        budget -= n;
        continue;
      }
      // No buffer, or more arrived than was announced (a compressed body
      // grows): the rest as the reply hands it over.
      QByteArray piece = body->read(std::min(budget, body->bytesAvailable()));
      if (piece.isEmpty()) break;
      b.size += piece.size();
      budget -= piece.size();
      b.keepRoom();
      b.pieces.append(std::move(piece));
    }
    return body->bytesAvailable() <= 0;
  }

  // Another slice at the next turn, when bytes are left.
  static void queueDrain(const std::shared_ptr<ArrivingBody> &self, HttpReply *reply) {
    if (self->drainQueued) return;
    self->drainQueued = true;
    QMetaObject::invokeMethod(
        reply->body(),
        [self, reply] {
          self->drainQueued = false;
          if (!self->closed && !takeSome(self, reply)) queueDrain(self, reply);
        },
        Qt::QueuedConnection);
  }

  // Moves the filled part of the buffer into the pieces, in order.
  void keepRoom() {
    if (room.isNull()) return;
    room.resize(filled);
    pieces.append(std::exchange(room, QByteArray()));
  }

  // The pieces, one buffer when the announced buffer took all of them.
  QByteArrayList finish() {
    closed = true;
    keepRoom();
    return std::move(pieces);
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
  QList<std::weak_ptr<HttpReply>> replies;
  bool shutDown = false;
};

ErpApiClient::ErpApiClient(QString appId, const QString &baseUrl)
    : m_inFlight(std::make_shared<InFlight>()), m_appId(std::move(appId)), m_baseUrl(normalizeBaseUrl(baseUrl)) {}

ErpApiClient::~ErpApiClient() {
  // Deleting the transport deletes its replies; a coroutine still waiting on
  // one would then never resume and its frames would never be freed.
  shutDown();
}

void ErpApiClient::shutDown() {
  m_inFlight->shutDown = true;
  // abort() reports the reply finished at once, which resumes its coroutine
  // here; that coroutine leaves the list, hence the copy.
  const QList<std::weak_ptr<HttpReply>> replies = m_inFlight->replies;
  for (const std::weak_ptr<HttpReply> &held : replies)
    if (const std::shared_ptr<HttpReply> reply = held.lock(); reply && !reply->isFinished()) reply->abort();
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
  if (m_token && !m_token->isEmpty())
    h.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + m_token->toUtf8()));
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
  QCoro::Task<QByteArray> call =
      exchange(verb, std::move(path), std::move(query), std::move(body), timeout, std::move(requestKey));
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
    QCoro::Task<QByteArray> sent =
        transfer(verb, std::move(path), std::move(query), std::move(body), timeout, std::move(requestKey));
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

  HttpRequest request;
  request.url = url;
  request.headers = headers();
  if (!requestKey.isEmpty()) request.headers.append({kRequestKeyHeader, requestKey.toUtf8()});
  // A redirect is answered as a rejection: following it could carry the
  // bearer token to another host.
  request.redirects = HttpRequest::Redirects::answered;
  request.verb = verb == Verb::get    ? QByteArrayLiteral("GET")
                 : verb == Verb::post ? QByteArrayLiteral("POST")
                 : verb == Verb::put  ? QByteArrayLiteral("PUT")
                                      : QByteArrayLiteral("DELETE");
  // Every verb carries a body that cannot be sent twice, an empty one for
  // GET and DELETE, since a second DELETE would be answered with a
  // misleading 404.
  request.body = body.value_or(QByteArray());
  if (!m_http) {
    QString why;
    m_http = openHttpTransport(&why);
    if (!m_http) throw ApiException::network(QStringLiteral("Network error: ") + why);
  }
  const std::shared_ptr<HttpReply> reply = m_http->send(request);
  QIODevice *const answer = reply->body();
  // Listed until this coroutine resumes, so that shutDown() can end it. The
  // list is shared: leaving it never needs the client itself.
  const std::shared_ptr<InFlight> inFlight = m_inFlight;
  inFlight->replies.append(reply);
  const auto leave = qScopeGuard([inFlight, r = reply.get()] {
    inFlight->replies.removeIf([r](const std::weak_ptr<HttpReply> &p) { return p.expired() || p.lock().get() == r; });
  });
  // The body is taken as it arrives: reading a large answer whole once it
  // has ended would hold this thread for as long as copying all of it into
  // fresh memory takes.
  const auto received = std::make_shared<ArrivingBody>();
  const QMetaObject::Connection arriving = QObject::connect(
      answer, &QIODevice::readyRead, answer, [received, r = reply.get()] { ArrivingBody::queueDrain(received, r); });
  const auto stopArriving = qScopeGuard([arriving, received] {
    QObject::disconnect(arriving);
    received->closed = true;
  });

  // One overall deadline for connecting, sending and the whole body; a
  // transfer time-out would only measure silence, and a trickling body is
  // never silent.
  bool timedOut = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline, &QTimer::timeout, answer, [&timedOut, r = reply.get()] {
    if (!r->isFinished()) {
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
  const HttpFailure failure = reply->failure();
  if (inFlight->shutDown && failure == HttpFailure::cancelled)
    throw ApiException::network(ApiException::kCancelledMessage);

  const int status = reply->status();
  const bool answered = status >= 200 && status <= 299;

  // A status outside 2xx is the server's answer whatever the transport says
  // afterwards; a 2xx whose body did not arrive whole is a transport failure,
  // never a success with a cut-off answer.
  if (status > 0 && !(answered && failure != HttpFailure::none)) {
    QObject::disconnect(arriving);
    // The rest of the body, a slice per turn (the buffer it goes into may
    // still be in the making). Still counted in flight meanwhile (the reply
    // stays listed), so a store being torn down waits for this too.
    while (!ArrivingBody::takeSome(received, reply.get()) || received->waiting()) {
      QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(received->waiting() ? 1 : 0));
      co_await std::move(turn);
    }
    // Cut off by a shut-down while the rest was taken: no whole answer.
    if (inFlight->shutDown) throw ApiException::network(ApiException::kCancelledMessage);
    QByteArrayList pieces = received->finish();
    constexpr qsizetype kJoinedHere = qsizetype(1) << 20;
    if (answered && pieces.size() > 1 && received->size > kJoinedHere) {
      QFuture<QByteArray> joining = QtConcurrent::run(&ArrivingBody::join, std::move(pieces), received->size);
      QByteArray joined = co_await std::move(joining);
      co_return joined;
    }
    QByteArray bytes = pieces.size() == 1 ? pieces.first() : pieces.join();
    if (answered) co_return bytes;
    throw rejection(status, answerMap(bytes));
  }

  if (failure == HttpFailure::unreachable) throw ApiException::network(ApiException::kUnreachableMessage);
  if (failure == HttpFailure::connection)
    throw ApiException::network(QStringLiteral("Connection error: ") + reply->errorString());
  throw ApiException::network(QStringLiteral("Network error: ") + reply->errorString());
}
