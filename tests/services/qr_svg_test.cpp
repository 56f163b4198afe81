// QR codes are checked against an independent reader: the SVG is rasterised
// with Qt's SVG renderer and decoded with zbarimg, so a fault anywhere in the
// encoder (bit stream, Reed-Solomon, interleaving, placement, format or
// version words) shows up as a symbol that does not read back.
#include "services/qr_svg.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool haveQrTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Side of the view box (modules + quiet zone).
int viewBoxSide(const QString &svg) {
  static const QRegularExpression re(QStringLiteral("viewBox=\"0 0 (\\d+) (\\d+)\""));
  const auto m = re.match(svg);
  if (!m.hasMatch() || m.captured(1) != m.captured(2)) return -1;
  return m.captured(1).toInt();
}

// Rasterises the SVG and returns the raw bytes zbarimg reads from it.
std::optional<QByteArray> decode(const QString &svg) {
  QTemporaryDir dir;
  const QString pngPath = dir.filePath(QStringLiteral("qr.png"));
  QSvgRenderer renderer(svg.toUtf8());
  if (!renderer.isValid()) return std::nullopt;
  QImage image(520, 520, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    renderer.render(&painter);
  }
  if (!image.save(pngPath)) return std::nullopt;
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"),
             {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), pngPath});
  if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0) return std::nullopt;
  QByteArray out = zbar.readAllStandardOutput();
  // zbarimg ends its output with a line feed of its own.
  if (out.endsWith('\n')) out.chop(1);
  return out;
}

QString asciiOfLength(int n) {
  QString s;
  const QString alphabet = QStringLiteral("https://lab.example/verify-report/0123456789abcdefXYZ-_");
  for (int i = 0; i < n; ++i) s.append(alphabet[i % alphabet.size()]);
  return s;
}

} // namespace

TEST(QrSvgTest, SizeFollowsUtf8Length) {
  struct Case {
    QString text;
    int side; // modules + 4
  };
  const QString twoByte(60, QChar(0x00E9)); // 60 characters, 120 UTF-8 bytes
  const std::vector<Case> cases{
      {QString(), 25},
      {asciiOfLength(17), 25},
      {asciiOfLength(18), 29},
      {asciiOfLength(32), 29},
      {asciiOfLength(33), 33},
      {asciiOfLength(134), 45},
      {asciiOfLength(135), 49},
      {asciiOfLength(154), 49},
      {asciiOfLength(155), 53},
      {asciiOfLength(192), 53},
      {asciiOfLength(193), 53},
      {asciiOfLength(500), 53},
      {twoByte, 45},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(viewBoxSide(QrSvg::toSvg(c.text)), c.side) << "length " << c.text.toUtf8().size();
  }
}

TEST(QrSvgTest, SvgTextHasTheFixedForm) {
  const QString svg = QrSvg::toSvg(QStringLiteral("abc"));
  EXPECT_TRUE(svg.startsWith(
      QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"65\" height=\"65\" viewBox=\"0 0 25 25\" "
                     "shape-rendering=\"crispEdges\"><rect width=\"25\" height=\"25\" fill=\"#fff\"/>"
                     "<path fill=\"#000\" d=\"M2,2h1v1h-1zM3,2h1v1h-1z")))
      << svg.left(300).toStdString();
  EXPECT_TRUE(svg.endsWith(QStringLiteral("\"/></svg>")));
  EXPECT_FALSE(svg.contains(QLatin1Char('\n')));
  EXPECT_FALSE(svg.contains(QStringLiteral("<?xml")));
  // Every symbol starts with the top-left finder's dark corner.
  EXPECT_TRUE(QrSvg::toSvg(asciiOfLength(150)).contains(QStringLiteral("d=\"M2,2h1v1h-1z")));

  const QString uri = QrSvg::toDataUri(QStringLiteral("abc"));
  ASSERT_TRUE(uri.startsWith(QStringLiteral("data:image/svg+xml;base64,")));
  EXPECT_EQ(QByteArray::fromBase64(uri.mid(26).toLatin1()), svg.toUtf8());
}

TEST(QrSvgTest, ReedSolomonMatchesKnownCodewords) {
  // Generator of degree 7 (version 1-L) from the standard's annex, as exponents
  // of alpha: 0, 87, 229, 146, 149, 238, 102, 21.
  EXPECT_EQ(QrSvg::rsGenerator(7), (QList<int>{1, 127, 122, 154, 164, 11, 68, 117}));
  // "HELLO WORLD" in version 1-M from the well-known worked example; the
  // remainder only depends on the data and the degree.
  const QList<int> data{32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17};
  EXPECT_EQ(QrSvg::rsRemainder(data, 10), (QList<int>{196, 35, 39, 119, 235, 215, 231, 226, 93, 23}));
}

TEST(QrSvgTest, EveryVersionDecodesToItsInput) {
  if (!haveQrTool("zbarimg")) GTEST_SKIP() << "zbarimg missing";
  struct Case {
    QString text;
    QByteArray expected;
  };
  std::vector<Case> cases;
  cases.push_back({QString(), QByteArray()});
  for (int len : {17, 32, 53, 78, 106, 134, 154, 192}) {
    const QString t = asciiOfLength(len);
    cases.push_back({t, t.toUtf8()});
  }
  const QString longText = asciiOfLength(193);
  cases.push_back({longText, longText.toUtf8().left(192)});
  const QString unicode = QStringLiteral("Report \u0930\u093F\u092A\u094B\u0930\u094D\u091F \u20B9 100");
  cases.push_back({unicode, unicode.toUtf8()});

  for (const auto &c : cases) {
    const auto got = decode(QrSvg::toSvg(c.text));
    ASSERT_TRUE(got.has_value()) << "no symbol read for length " << c.expected.size();
    EXPECT_EQ(*got, c.expected) << "length " << c.expected.size();
  }
}
