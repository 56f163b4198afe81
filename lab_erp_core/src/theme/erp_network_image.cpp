/*
 * Loads one image from an address and paints it scaled, or shows a fallback widget in its place.
 * setUrl picks the route: data addresses are decoded on the spot, a cached picture is shown at
 * once, and other accepted addresses start a fetch that is ended by its reply, the deadline or a
 * newer address. showImage and showFallback set the state and emit finished. A generation counter
 * marks each fetch so that a late report can be told apart and dropped.
 */
#include "theme/erp_network_image.h"

#include "services/http_transport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {

constexpr int kMaxRedirects = 5;

// One transport for every image, opened on first use and gone with the
// application. It is never given credentials, cookies or the client's headers.
HttpTransport *imageNetwork() {
  struct Holder : QObject {
    std::unique_ptr<HttpTransport> transport = openHttpTransport();
  };
  // Turns null when the application object deletes the holder, so a call under a later application
  // object opens a new transport instead of using a dangling one.
  static QPointer<Holder> holder;
  if (!holder) {
    holder = new Holder;
    holder->setParent(QCoreApplication::instance());
    holder->setObjectName(QStringLiteral("erpNetworkImageTransport"));
  }
  return holder->transport.get();
}

bool isDataUrl(const QString &text) { return text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive); }

// "data:[<type>][;base64],<payload>" to its bytes; nothing when malformed.
std::optional<QByteArray> decodeDataUrl(const QString &text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  // The 5 skips "data:", which callers have checked. In "data:image/png;base64,AAAA" the comma is
  // at 21, so the 16 characters "image/png;base64" remain.
  const QString meta = text.mid(5, comma - 5);
  // Percent escapes are undone before base64 decoding, since padding may arrive as %3D.
  const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1).toLatin1());
  if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
    // One invalid character rejects the whole payload instead of being skipped.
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

// QPixmapCache is shared by the whole application, so the prefix keeps these keys apart from
// others.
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

// The timer that cancelFetch stops is a child, deleted only later by the base destructor.
ErpNetworkImage::~ErpNetworkImage() { cancelFetch(); }

bool ErpNetworkImage::isAllowedUrl(const QString &url) {
  const QString text = url.trimmed();
  return isDataUrl(text) || fetchableUrl(text).has_value();
}

void ErpNetworkImage::setUrl(const QString &url) {
  const QString text = url.trimmed();
  // m_url starts out empty, so without the state test a first blank address would return here and
  // never show the fallback. A failed address is not tried again when set again.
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
    if (image.isNull())
      showFallback();
    else
      showImage(image);
    return;
  }
  const std::optional<QUrl> fetchable = fetchableUrl(text);
  if (!fetchable) {
    showFallback();
    return;
  }
  QPixmap cached;
  // This route, like the blank and data ones, emits finished before setUrl returns, so a listener
  // must be connected beforehand.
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
  HttpTransport *http = imageNetwork();
  if (!http) {
    showFallback();
    return;
  }
  HttpRequest request;
  request.url = url;
  request.maxRedirects = kMaxRedirects;
  // The widget owns the reply: a widget that goes away aborts its fetch.
  m_reply = http->send(request);
  const quint64 generation = ++m_generation;
  // Tied to this widget too: an aborted reply can report again after the
  // widget let go of it, or after the widget is gone.
  m_reply->onFinished(this, [this, generation] { onReplyFinished(generation); });
  m_deadline->start(m_timeLimit);
}

void ErpNetworkImage::onReplyFinished(quint64 generation) {
  // On a new widget the first fetch gets generation 2, as cancelFetch and startFetch each add one.
  // A second address moves the counter on to 4, so a report carrying 2 is dropped.
  if (generation != m_generation || !m_reply) return;
  // Let go at the next turn: this runs inside the reply's own report.
  const std::unique_ptr<HttpReply> reply = std::move(m_reply);
  m_deadline->stop();
  const int status = reply->status();
  if (reply->failure() != HttpFailure::none || status < 200 || status >= 300) {
    showFallback();
    return;
  }
  const QImage image = QImage::fromData(reply->body()->readAll());
  if (image.isNull()) {
    showFallback();
    return;
  }
  // Stored before showImage, because a slot on finished may call setUrl and change m_url, the key.
  // Failures are not cached.
  QPixmapCache::insert(cacheKey(m_url), QPixmap::fromImage(image));
  showImage(image);
}

void ErpNetworkImage::cancelFetch() {
  ++m_generation;
  m_deadline->stop();
  // Moving the reply out first leaves m_reply empty while abort runs.
  if (const std::unique_ptr<HttpReply> reply = std::move(m_reply)) {
    // The generation has moved on, so its finished report is ignored.
    reply->abort();
  }
}

void ErpNetworkImage::showImage(const QImage &image) {
  m_image = image;
  m_state = State::loaded;
  if (m_fallback) m_fallback->hide();
  update();
  // Emitted last, so slots see the final state and may set another address.
  emit finished(true);
}

void ErpNetworkImage::showFallback() {
  m_image = QImage();
  // Blank addresses end here too, so the state does not return to empty once an address has been
  // set.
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
  // A 200x100 image in a 100x100 box becomes 100x50 at y = 25 with contain, and 200x100 at x = -50
  // with cover.
  const QSize scaled =
      m_image.size().scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
  if (m_cornerRadius > 0) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The intersection is the visible part of the image, so contain rounds the picture's own
    // corners and cover those of the box.
    clip.addRoundedRect(QRectF(rect()).intersected(QRectF(target)), m_cornerRadius, m_cornerRadius);
    p.setClipPath(clip);
  } else {
    p.setClipRect(rect());
  }
  p.drawImage(target, m_image);
}
