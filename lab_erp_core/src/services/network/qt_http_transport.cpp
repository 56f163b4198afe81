// The network module: the program's HTTP over Qt's network library, built as
// a library of its own that the program opens on its first request
// (services/http_transport.h).
#include "services/http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {

// The body of one request, readable once. Qt's HTTP layer sends a request a
// second time, on a new connection and without asking, when its connection
// closes before the answer (a keep-alive connection the server dropped, or a
// server that fell over while working on it), POST included; it can only do
// so after rewinding the body. This body refuses to rewind, so a connection
// lost after sending ends the request as a transport failure and the server
// sees it once per attempt.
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

HttpFailure failureOf(QNetworkReply::NetworkError e) {
  switch (e) {
  case QNetworkReply::NoError: return HttpFailure::none;
  case QNetworkReply::OperationCanceledError: return HttpFailure::cancelled;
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
  case QNetworkReply::ContentReSendError: return HttpFailure::unreachable;
  case QNetworkReply::SslHandshakeFailedError:
  case QNetworkReply::ProtocolUnknownError:
  case QNetworkReply::BackgroundRequestNotAllowedError: return HttpFailure::connection;
  default: return HttpFailure::other;
  }
}

class QtHttpReply final : public HttpReply {
public:
  explicit QtHttpReply(QNetworkReply *reply) : m_reply(reply) {}
  ~QtHttpReply() override {
    // Later, never now: the owner may be letting go from inside the reply's
    // own finished report.
    if (m_reply) m_reply->deleteLater();
  }

  QIODevice *body() const override { return m_reply; }
  QMetaObject::Connection onFinished(QObject *context, std::function<void()> f) override {
    return QObject::connect(m_reply.data(), &QNetworkReply::finished, context ? context : m_reply.data(), std::move(f));
  }
  bool isFinished() const override { return !m_reply || m_reply->isFinished(); }
  void abort() override {
    if (m_reply) m_reply->abort();
  }
  int status() const override {
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  }
  HttpFailure failure() const override { return m_reply ? failureOf(m_reply->error()) : HttpFailure::cancelled; }
  QString errorString() const override { return m_reply ? m_reply->errorString() : QString(); }
  qint64 announcedLength() const override {
    if (!m_reply) return -1;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
  }
  QUrl url() const override { return m_reply ? m_reply->url() : QUrl(); }

private:
  // Also deleted with its manager, should the transport go first.
  QPointer<QNetworkReply> m_reply;
};

class QtHttpTransport final : public HttpTransport {
public:
  QtHttpTransport() {
    // Replies belong to the HttpReply their caller holds.
    m_manager.setAutoDeleteReplies(false);
  }

  std::unique_ptr<HttpReply> send(const HttpRequest &r) override {
    QNetworkRequest request(r.url);
    for (const auto &[name, value] : r.headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, r.redirects == HttpRequest::Redirects::answered
                                                                       ? QNetworkRequest::ManualRedirectPolicy
                                                                       : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (r.maxRedirects >= 0) request.setMaximumRedirectsAllowed(r.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = nullptr;
    if (r.body) {
      auto *upload = new OneShotBody(*r.body);
      request.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
      reply = m_manager.sendCustomRequest(request, r.verb, upload);
      upload->setParent(reply); // lives as long as the reply that reads it
    } else if (r.verb == "GET") {
      reply = m_manager.get(request);
    } else {
      reply = m_manager.sendCustomRequest(request, r.verb);
    }
    return std::make_unique<QtHttpReply>(reply);
  }

private:
  QNetworkAccessManager m_manager;
};

} // namespace

extern "C" Q_DECL_EXPORT HttpTransport *orvantaHttpTransport() { return new QtHttpTransport; }
