#pragma once
// An image from an address (a lab logo, a letterhead). Only http and https
// addresses are fetched, and data: addresses are decoded in place; any other
// address (file:, qrc:, a UNC or relative path) shows the fallback without
// touching the file system or the network, so a settings text can never make
// the program read a local file.
//
// The fetch uses a transport of its own: it never carries the bearer
// token or the lab header of the server's client (an image address may point
// anywhere). It follows only redirects that stay on http/https, gives up after
// the time limit and shows the caller's fallback on any failure: a refused
// address, an error status, a time-out, bytes that are not an image.
#include <QImage>
#include <QWidget>
#include <chrono>
#include <memory>

class HttpReply;
class QTimer;

class ErpNetworkImage final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpNetworkImage)
public:
  enum class State { empty, loading, loaded, failed };
  // contain: the whole image, centred; cover: fills the box, cut at the sides.
  enum class Fit { contain, cover };

  // Takes ownership of `fallback` (may be null: nothing is shown on failure).
  explicit ErpNetworkImage(QWidget *fallback = nullptr, QWidget *parent = nullptr);
  ~ErpNetworkImage() override;

  // Starts loading `url` (a blank text shows the fallback). Setting the same
  // address again does nothing.
  void setUrl(const QString &url);
  QString url() const { return m_url; }
  State state() const { return m_state; }
  QImage image() const { return m_image; }
  QWidget *fallback() const { return m_fallback; }
  void setFit(Fit fit);
  // Rounds the drawn image's corners (0: square, the default).
  void setCornerRadius(qreal radius);
  // The overall deadline of one fetch (a timer that aborts the request).
  void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
  std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

  static constexpr std::chrono::milliseconds kDefaultTimeLimit{15000};
  // True for the addresses this widget fetches or decodes.
  static bool isAllowedUrl(const QString &url);

signals:
  // The load of the current address ended, with an image or with the fallback.
  void finished(bool loaded);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void startFetch(const QUrl &url);
  void onReplyFinished(quint64 generation);
  void showImage(const QImage &image);
  void showFallback();
  void cancelFetch();

  QString m_url;
  State m_state = State::empty;
  QImage m_image;
  Fit m_fit = Fit::contain;
  qreal m_cornerRadius = 0;
  QWidget *m_fallback;
  std::unique_ptr<HttpReply> m_reply;
  QTimer *m_deadline;
  quint64 m_generation = 0;
  std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
};
