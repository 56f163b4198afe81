// The letterhead images of the report branding tab: the A4 sheet's banners
// and the asset cards load through the page kit's network image, so a banner
// that fails, never answers or points at a local file ends in the text header,
// the disclaimer or the placeholder icon, and no image request carries the
// server's credentials.
#include "ui/page_fixture.h"
#include "theme/erp_network_image.h"
#include "ui/settings/branding_a4_sheet.h"
#include "ui/settings/branding_asset_card_view.h"
#include "theme/erp_text_label.h"
#include "theme/status_pill.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

using namespace std::chrono_literals;

namespace {

std::string pngBytes(QSize size = QSize(240, 40)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(QColor(30, 90, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

} // namespace

class BrandingImagesTest : public PageFixture {
protected:
  QString url(const char *path) const { return server.baseUrl() + QString::fromUtf8(path); }
};

TEST_F(BrandingImagesTest, ABannerAnswering404OrNeverAnsweringGivesTheTextHeaderAndFooter) {
  server.on("GET", "/storage/missing.png",
            TestServer::json(404, {{"message", "Not found"}}).withHeader("Connection", "close"));
  server.on("GET", "/storage/slow.png", TestServer::hanging());
  // Long enough for both requests to reach the server on a loaded two-core
  // machine: the 404 must fail by its answer, not by the time limit.
  auto *sheet = new BrandingA4Sheet(600ms);
  showWidget(sheet, QSize(700, 800));
  BrandingSheet values = BrandingSheet::build({});
  values.headerImageUrl = url("/storage/missing.png");
  values.footerImageUrl = url("/storage/slow.png");
  sheet->setSheet(values);
  ASSERT_TRUE(testenv::waitUntil([&] {
    return sheet->headerImage()->state() == ErpNetworkImage::State::failed &&
           sheet->footerImage()->state() == ErpNetworkImage::State::failed;
  }));
  settle();
  EXPECT_TRUE(sheet->showsFallbackHeader());
  EXPECT_TRUE(sheet->showsFallbackFooter());
  EXPECT_FALSE(sheet->headerImage()->isVisible());
  EXPECT_EQ(find<ErpTextLabel>("sheetLabName")->text(), "MERON PATHOLOGY");
  EXPECT_EQ(server.requests("GET", "/storage/missing.png").size(), 1u);
  EXPECT_EQ(server.requests("GET", "/storage/slow.png").size(), 1u);
}

TEST_F(BrandingImagesTest, ALoadedBannerTakesTheHeadersPlaceAndItsRequestCarriesNoCredentials) {
  server.on("GET", "/storage/head.png",
            TestServer::text(200, pngBytes(), "image/png").withHeader("Connection", "close"));
  auto *sheet = new BrandingA4Sheet(5s);
  showWidget(sheet, QSize(700, 800));
  BrandingSheet values = BrandingSheet::build({});
  values.headerImageUrl = url("/storage/head.png");
  sheet->setSheet(values);
  ASSERT_TRUE(testenv::waitUntil([&] { return sheet->headerImage()->state() == ErpNetworkImage::State::loaded; }));
  settle();
  EXPECT_FALSE(sheet->showsFallbackHeader());
  EXPECT_TRUE(sheet->headerImage()->isVisible());
  EXPECT_EQ(sheet->headerImage()->height(), BrandingA4Sheet::kHeaderImageHeight);
  EXPECT_TRUE(sheet->showsFallbackFooter()); // no footer banner: the disclaimer
  const auto gets = server.requests("GET", "/storage/head.png");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_FALSE(gets[0].hasHeader("Authorization"));
  EXPECT_FALSE(gets[0].hasHeader("X-Lab-Id"));
}

TEST_F(BrandingImagesTest, AFileLogoShowsThePlaceholderWithoutReadingTheFile) {
  // A real image on disk: a card that read it would show it.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("logo.png"));
  QImage(64, 64, QImage::Format_ARGB32).save(path);
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  auto *logo = new BrandingAssetCardView(QIcon(), Qt::blue, QIcon(), 60ms);
  auto *header = new BrandingAssetCardView(QIcon(), Qt::blue, QIcon(), 60ms);
  auto *footer = new BrandingAssetCardView(QIcon(), Qt::blue, QIcon(), 60ms);
  for (auto *card : {logo, header, footer}) layout->addWidget(card);
  showWidget(row, QSize(900, 200));
  server.on("GET", "/storage/missing.png",
            TestServer::json(404, {{"message", "Not found"}}).withHeader("Connection", "close"));
  LabInfo lab;
  lab.logoUrl = QUrl::fromLocalFile(path).toString();
  const QList<BrandingAssetCard> cards =
      BrandingAssetCard::cards(lab, url("/storage/missing.png"), std::nullopt, 140, 80);
  logo->setCard(cards[0]);
  header->setCard(cards[1]);
  footer->setCard(cards[2]);
  ASSERT_TRUE(testenv::waitUntil([&] { return header->image()->state() == ErpNetworkImage::State::failed; }));
  settle();
  EXPECT_TRUE(logo->showsFailedPlaceholder());
  EXPECT_TRUE(logo->image()->image().isNull());
  EXPECT_EQ(logo->pill()->text(), "Active");
  EXPECT_TRUE(header->showsFailedPlaceholder());
  EXPECT_EQ(header->pill()->text(), "Active (140px)");
  EXPECT_TRUE(footer->showsNoFile());
  EXPECT_FALSE(footer->pill()->isVisible());
}
