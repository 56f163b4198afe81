#pragma once
// The one client of the lab's JSON web API. Every request goes to
// baseUrl + "/api/v1" + path with JSON headers, runs under one overall time
// limit, and every failure leaves as ApiException: either a rejection by the
// server (networkError false, statusCode set) or a transport failure
// (networkError true, statusCode 0), which the store reads as "offline".
#include "models/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class HttpTransport;

class ApiException : public std::exception {
public:
  ApiException(int statusCode, QString message, std::optional<QString> errorCode = std::nullopt,
               bool networkError = false, std::optional<Json> errors = std::nullopt);

  // A transport failure: status 0, no error code, no field errors.
  static ApiException network(QString message);

  int statusCode = 0;
  QString message;
  std::optional<QString> errorCode;
  bool networkError = false;
  // Copy of the error body's "errors" object (field name -> list of messages).
  std::optional<Json> errors;
  // The Idempotency-Key the failed change went out with ("" for a GET), so
  // a change kept for later is resent under the same key.
  QString requestKey;

  const char *what() const noexcept override { return m_what.c_str(); }

  // The fixed texts of the transport failures.
  static const QString kUnreachableMessage;
  static const QString kTimeoutMessage;
  // A request ended (or refused) because the client was shut down.
  static const QString kCancelledMessage;

private:
  std::string m_what;
};

// Query parameters in the order they are written.
using QueryParams = QList<std::pair<QString, QString>>;

// application/x-www-form-urlencoded text of the parameters: unreserved
// characters (letters, digits, "-", ".", "_", "~") literal, a blank as "+",
// every other byte of the UTF-8 form percent-encoded, so a searched text can
// never add or change a parameter.
QByteArray formEncodeQuery(const QueryParams &query);

class ErpApiClient {
public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{25000};

  ErpApiClient(QString appId, const QString &baseUrl);
  // Shuts the client down first, so no coroutine is left waiting on a reply
  // that is about to be deleted.
  ~ErpApiClient();
  ErpApiClient(const ErpApiClient &) = delete;
  ErpApiClient &operator=(const ErpApiClient &) = delete;

  // Sets the base URL and replaces token and lab id; an omitted one becomes
  // null, so configure(url) alone clears both. Requests already started keep
  // what they were started with.
  void configure(const QString &baseUrl, std::optional<qint64> labId = std::nullopt,
                 std::optional<QString> token = std::nullopt);

  QString appId() const { return m_appId; }
  QString baseUrl() const { return m_baseUrl; }
  std::optional<QString> token() const { return m_token; }
  std::optional<qint64> labId() const { return m_labId; }

  // The limit used when a call passes none (25 s; tests shorten it).
  std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }
  void setDefaultTimeout(std::chrono::milliseconds limit) { m_defaultTimeout = limit; }

  QCoro::Task<Json> get(QString path, QueryParams query = {},
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // As get(), but an answered request gives the body's bytes as they came,
  // for a caller that reads a large answer off the UI thread (answerOf gives
  // the map get() would have given). Rejections and failures are as get().
  QCoro::Task<QByteArray> getBody(QString path, QueryParams query = {},
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // The answer map of a body: the body when it is a JSON object (malformed
  // UTF-8 replaced first), otherwise an empty map.
  static Json answerOf(const QByteArray &body);
  // The body as the answer map reads it: malformed UTF-8 replaced, the same
  // bytes when the body is valid UTF-8 (checked quickly, any thread).
  static QByteArray withValidUtf8(QByteArray body);
  // The body is the JSON text of `body`, or "{}" when none is given.
  // Every change (POST, PUT, DELETE) carries an "Idempotency-Key" header:
  // `requestKey` when given (a queued change sent again), else a new one.
  // A server that knows the key answers its first result again instead of
  // applying the change twice; one that ignores the header loses nothing.
  QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt,
                         std::optional<std::chrono::milliseconds> timeout = std::nullopt, QString requestKey = {});
  QCoro::Task<Json> put(QString path, std::optional<Json> body = std::nullopt,
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt, QString requestKey = {});
  // DELETE without a body; the default limit unless the caller gives its own.
  QCoro::Task<Json> del(QString path, std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                        QString requestKey = {});

  // A fresh change key: a random UUID without braces.
  static QString newRequestKey();
  static constexpr const char *kRequestKeyHeader = "Idempotency-Key";

  // Ends every request in flight with a transport failure and refuses later
  // ones the same way, for good. Each awaiting coroutine is resumed before
  // this returns, so whatever it touches afterwards must still exist.
  void shutDown();
  bool isShutDown() const;
  // Requests started and not yet handed back to their awaiting coroutine.
  int requestsInFlight() const;

  // Trimmed, one trailing "/" dropped, "https://" put in front unless the
  // text already names http or https (in any letter case).
  static QString normalizeBaseUrl(const QString &text);

private:
  enum class Verb { get, post, put, del };

  QCoro::Task<Json> send(Verb verb, QString path, QueryParams query, std::optional<QByteArray> body,
                         std::optional<std::chrono::milliseconds> timeout, QString requestKey = {});
  // The request with its change key: the body of an answered request.
  QCoro::Task<QByteArray> exchange(Verb verb, QString path, QueryParams query, std::optional<QByteArray> body,
                                   std::optional<std::chrono::milliseconds> timeout, QString requestKey = {});
  QCoro::Task<QByteArray> transfer(Verb verb, QString path, QueryParams query, std::optional<QByteArray> body,
                                   std::optional<std::chrono::milliseconds> timeout, QString requestKey);
  QList<std::pair<QByteArray, QByteArray>> headers() const;
  QByteArray uri(const QString &path, const QueryParams &query) const;

  struct InFlight;

  // Opened with the first request: a client that never sends needs no network.
  std::unique_ptr<HttpTransport> m_http;
  // Shared with the running requests, which leave it when they resume.
  std::shared_ptr<InFlight> m_inFlight;
  QString m_appId;
  QString m_baseUrl;
  std::optional<QString> m_token;
  std::optional<qint64> m_labId;
  std::chrono::milliseconds m_defaultTimeout = kDefaultTimeout;
};
