// The network image against the loopback server: what it fetches, what it
// refuses without touching the disk or the network, and what it never sends.
#include "support/store_fixture.h"
#include "theme/erp_network_image.h"
#include "ui/ui_theme_once.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace std::chrono_literals;

namespace {
QByteArray pngBytes(QColor color = Qt::red) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
} // namespace

class NetworkImageTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
  }
  // A shown image with a fallback label, loading `url` with a short limit.
  std::unique_ptr<ErpNetworkImage> load(const QString &url, std::chrono::milliseconds limit = 3000ms) {
    auto image = std::make_unique<ErpNetworkImage>(new QWidget);
    image->resize(80, 60);
    image->setTimeLimit(limit);
    image->show();
    image->setUrl(url);
    return image;
  }
  static bool ended(const ErpNetworkImage &image) {
    return image.state() == ErpNetworkImage::State::loaded || image.state() == ErpNetworkImage::State::failed;
  }
};

TEST_F(NetworkImageTest, FetchesAnImageWithoutTheClientsTokenOrLabHeader) {
  signIn(); // the store's client now carries a bearer token and the lab id
  // Closed after the answer, so the server need not wait out an idle keep-alive.
  server.on("GET", "/logo.png",
            TestServer::text(200, pngBytes().toStdString(), "image/png").withHeader("Connection", "close"));
  auto image = load(server.baseUrl() + "/logo.png");
  ASSERT_TRUE(testenv::waitUntil([&] { return ended(*image); }));
  EXPECT_EQ(image->state(), ErpNetworkImage::State::loaded);
  EXPECT_EQ(image->image().size(), QSize(4, 3));
  EXPECT_FALSE(image->fallback()->isVisible());
  const auto requests = server.requests("GET", "/logo.png");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
  EXPECT_FALSE(requests[0].hasHeader("X-Lab-Id"));
  EXPECT_FALSE(requests[0].hasHeader("Cookie"));
}

TEST_F(NetworkImageTest, AnyFailureShowsTheFallback) {
  server.on("GET", "/missing.png", TestServer::text(404, "nope"));
  server.on("GET", "/not-an-image.png", TestServer::text(200, "<html>hello</html>", "image/png"));
  server.on("GET", "/never.png", TestServer::hanging());
  struct Case {
    const char *path;
    std::chrono::milliseconds limit;
  };
  const Case cases[] = {{"/missing.png", 3000ms}, {"/not-an-image.png", 3000ms}, {"/never.png", 150ms}};
  for (const Case &c : cases) {
    auto image = load(server.baseUrl() + c.path, c.limit);
    EXPECT_EQ(image->state(), ErpNetworkImage::State::loading) << c.path;
    ASSERT_TRUE(testenv::waitUntil([&] { return ended(*image); }, 4000)) << c.path;
    EXPECT_EQ(image->state(), ErpNetworkImage::State::failed) << c.path;
    EXPECT_TRUE(image->fallback()->isVisible()) << c.path;
    EXPECT_EQ(server.requests("GET", c.path).size(), 1u) << c.path;
  }
}

TEST_F(NetworkImageTest, OtherSchemesShowTheFallbackAtOnceWithoutReadingTheFile) {
  // A real image on disk: were it read, the widget would show it.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("logo.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pngBytes());
  file.close();
  const QString urls[] = {
      QUrl::fromLocalFile(path).toString(), // file:///...
      path,                                 // a bare path
      QStringLiteral("qrc:/icons/logo.png"),
      QStringLiteral("\\\\fileserver\\share\\logo.png"), // UNC
      QStringLiteral("//fileserver/share/logo.png"),
      QStringLiteral("ftp://127.0.0.1/logo.png"),
      QStringLiteral("javascript:alert(1)"),
      QStringLiteral("http:///logo.png"), // no host
  };
  for (const QString &url : urls) {
    auto image = load(url);
    // Decided before any event-loop turn: nothing was started.
    EXPECT_EQ(image->state(), ErpNetworkImage::State::failed) << url.toStdString();
    EXPECT_TRUE(image->fallback()->isVisible()) << url.toStdString();
    EXPECT_FALSE(ErpNetworkImage::isAllowedUrl(url)) << url.toStdString();
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NetworkImageTest, DataUrlsAreDecodedInPlace) {
  auto good = load(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64()));
  EXPECT_EQ(good->state(), ErpNetworkImage::State::loaded);
  EXPECT_EQ(good->image().size(), QSize(4, 3));
  auto bad = load(QStringLiteral("data:image/png;base64,@@not base64@@"));
  EXPECT_EQ(bad->state(), ErpNetworkImage::State::failed);
  EXPECT_TRUE(bad->fallback()->isVisible());
  EXPECT_EQ(server.requestCount(), 0u);
}
