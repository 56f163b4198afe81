#include "theme/erp_network_image.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {

constexpr int kMaxRedirects = 5;

// One manager for every image, created on first use and owned by the
// application. It is never given credentials, cookies or the client's headers.
QNetworkAccessManager *imageNetwork() {
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) {
    manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setObjectName(QStringLiteral("erpNetworkImageManager"));
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  return manager;
}

bool isDataUrl(const QString &text) { return text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive); }

// "data:[<type>][;base64],<payload>" to its bytes; nothing when malformed.
std::optional<QByteArray> decodeDataUrl(const QString &text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  const QString meta = text.mid(5, comma - 5);
  const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1).toLatin1());
  if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
  }
  return payload;
}

std::optional<QUrl> fetchableUrl(const QString &text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return url;
}

QString cacheKey(const QString &url) { return QStringLiteral("erp-network-image:") + url; }

} // namespace

ErpNetworkImage::ErpNetworkImage(QWidget *fallback, QWidget *parent) : QWidget(parent), m_fallback(fallback) {
  setObjectName(QStringLiteral("networkImage"));
  if (m_fallback) {
    m_fallback->setParent(this);
    m_fallback->hide();
  }
  m_deadline = new QTimer(this);
  m_deadline->setSingleShot(true);
  connect(m_deadline, &QTimer::timeout, this, [this] {
    // Over time: drop the request; its finished signal is ignored.
    cancelFetch();
    showFallback();
  });
}

ErpNetworkImage::~ErpNetworkImage() { cancelFetch(); }

bool ErpNetworkImage::isAllowedUrl(const QString &url) {
  const QString text = url.trimmed();
  return isDataUrl(text) || fetchableUrl(text).has_value();
}

void ErpNetworkImage::setUrl(const QString &url) {
  const QString text = url.trimmed();
  if (text == m_url && m_state != State::empty) return;
  m_url = text;
  cancelFetch();
  m_image = QImage();
  if (text.isEmpty()) {
    showFallback();
    return;
  }
  if (isDataUrl(text)) {
    const std::optional<QByteArray> bytes = decodeDataUrl(text);
    const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
    if (image.isNull()) showFallback();
    else showImage(image);
    return;
  }
  const std::optional<QUrl> fetchable = fetchableUrl(text);
  if (!fetchable) {
    showFallback();
    return;
  }
  QPixmap cached;
  if (QPixmapCache::find(cacheKey(text), &cached)) {
    showImage(cached.toImage());
    return;
  }
  startFetch(*fetchable);
}

void ErpNetworkImage::startFetch(const QUrl &url) {
  m_state = State::loading;
  if (m_fallback) m_fallback->hide();
  update();
  QNetworkRequest request(url);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply *reply = imageNetwork()->get(request);
  // The widget owns the reply: a widget that goes away aborts its fetch.
  reply->setParent(this);
  m_reply = reply;
  const quint64 generation = ++m_generation;
  connect(reply, &QNetworkReply::finished, this, [this, reply, generation] { onReplyFinished(reply, generation); });
  m_deadline->start(m_timeLimit);
}

void ErpNetworkImage::onReplyFinished(QNetworkReply *reply, quint64 generation) {
  reply->deleteLater();
  if (generation != m_generation || reply != m_reply) return;
  m_reply = nullptr;
  m_deadline->stop();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
    showFallback();
    return;
  }
  const QImage image = QImage::fromData(reply->readAll());
  if (image.isNull()) {
    showFallback();
    return;
  }
  QPixmapCache::insert(cacheKey(m_url), QPixmap::fromImage(image));
  showImage(image);
}

void ErpNetworkImage::cancelFetch() {
  ++m_generation;
  m_deadline->stop();
  if (QNetworkReply *reply = m_reply.data()) {
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void ErpNetworkImage::showImage(const QImage &image) {
  m_image = image;
  m_state = State::loaded;
  if (m_fallback) m_fallback->hide();
  update();
  emit finished(true);
}

void ErpNetworkImage::showFallback() {
  m_image = QImage();
  m_state = State::failed;
  if (m_fallback) {
    m_fallback->setGeometry(rect());
    m_fallback->show();
  }
  update();
  emit finished(false);
}

void ErpNetworkImage::setFit(Fit fit) {
  m_fit = fit;
  update();
}

void ErpNetworkImage::setCornerRadius(qreal radius) {
  m_cornerRadius = radius;
  update();
}

void ErpNetworkImage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (m_fallback) m_fallback->setGeometry(rect());
}

void ErpNetworkImage::paintEvent(QPaintEvent *) {
  if (m_state != State::loaded || m_image.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize scaled = m_image.size().scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding
                                                                          : Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
  if (m_cornerRadius > 0) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).intersected(QRectF(target)), m_cornerRadius, m_cornerRadius);
    p.setClipPath(clip);
  } else {
    p.setClipRect(rect());
  }
  p.drawImage(target, m_image);
}
