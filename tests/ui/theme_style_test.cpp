// The colour helper and what the theme's style draws.
#include "ui/theme_fixture.h"

#include "support/test_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(WithAlphaFraction, SetsAlphaFromTheClampedFractionAndKeepsTheChannels) {
  struct Case {
    double fraction;
    int alpha;
  };
  const Case cases[] = {
      {0.03, 8},  {0.04, 10}, {0.12, 31},  {0.14, 36},  {0.2, 51},
      {0.28, 71}, {0.35, 89}, {0.92, 235}, {0.95, 242}, {0, 0},
      {1, 255},   {0.5, 128}, {-0.3, 0},   {1.7, 255},  {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  const QColor base = QColor::fromRgba(0xFF0284C7);
  for (const Case &c : cases) {
    QColor out = withAlphaFraction(base, c.fraction);
    EXPECT_EQ(out.alpha(), c.alpha) << "fraction " << c.fraction;
    EXPECT_EQ(out.rgb(), base.rgb()) << "fraction " << c.fraction;
  }
  // The input's own alpha plays no part.
  EXPECT_EQ(withAlphaFraction(QColor::fromRgba(0x400066FF), 1).rgba(), 0xFF0066FFu);
}

// The colour at a pixel, without alpha.
QRgb at(const QImage &img, int x, int y) { return img.pixelColor(x, y).rgb() & 0xFFFFFF; }

int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(ThemeStyle, TextFieldOutlineTurnsBlueWithFocus) {
  themetest::ensureTheme();
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *first = new QLineEdit;
  auto *second = new QLineEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  themetest::render(window, QSize(300, 120));
  window.activateWindow();
  ASSERT_TRUE(testenv::waitUntil([&] { return window.isActiveWindow(); }));
  first->setFocus();
  ASSERT_TRUE(testenv::waitUntil([&] { return first->hasFocus(); }));

  auto borderPixel = [](QLineEdit *edit) {
    QImage img = edit->grab().toImage();
    return at(img, 0, img.height() / 2); // the left edge, away from the rounded corners
  };
  auto fillPixel = [](QLineEdit *edit) {
    QImage img = edit->grab().toImage();
    return at(img, img.width() - 6, img.height() / 2);
  };
  // 1.6 px blue outline with focus: the outermost pixel is nearly pure brand blue.
  EXPECT_LT(distance(borderPixel(first), 0x0066FF), 40);
  // 1 px slate outline without it, both on a white fill.
  EXPECT_LT(distance(borderPixel(second), 0xE2E8F0), 12);
  EXPECT_EQ(fillPixel(first), 0xFFFFFFu);
  EXPECT_EQ(fillPixel(second), 0xFFFFFFu);
  // The corner pixel lies outside the radius-8 outline: the page shows there.
  QImage img = second->grab().toImage();
  EXPECT_EQ(at(img, 0, 0), 0xF3F6FAu);

  second->setFocus();
  ASSERT_TRUE(testenv::waitUntil([&] { return second->hasFocus(); }));
  EXPECT_LT(distance(borderPixel(second), 0x0066FF), 40);
  EXPECT_LT(distance(borderPixel(first), 0xE2E8F0), 12);
}

TEST(ThemeStyle, ButtonKindsDrawTheirFillsAndPadding) {
  themetest::ensureTheme();
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *filled = new QPushButton(QStringLiteral("Save"));
  ErpTheme::setButtonKind(filled, ErpButtonKind::filled);
  auto *outlined = new QPushButton(QStringLiteral("Save"));
  layout->addWidget(filled, 0, Qt::AlignLeft);
  layout->addWidget(outlined, 0, Qt::AlignLeft);
  themetest::render(window, QSize(300, 140));

  QImage f = filled->grab().toImage();
  QImage o = outlined->grab().toImage();
  EXPECT_EQ(at(f, 4, f.height() / 2), 0x0066FFu);
  // Outlined buttons have no fill of their own: the page shows through.
  EXPECT_EQ(at(o, 4, o.height() / 2), 0xF3F6FAu);
  EXPECT_LT(distance(at(o, 0, o.height() / 2), 0xE2E8F0), 12);
  // Padding 18 x 12 for filled buttons, 14 x 11 for outlined ones, around the same label.
  EXPECT_EQ(filled->sizeHint().width() - outlined->sizeHint().width(), 2 * (18 - 14));
  EXPECT_EQ(filled->sizeHint().height() - outlined->sizeHint().height(), 2 * (12 - 11));
}

} // namespace

#include "theme/erp_data_table_scroll.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

TEST(ThemeStyle, TheApplicationFontNamesTheInstalledFamiliesInTheirOrderAndKeepsTheFace) {
  themetest::ensureTheme();
  const QStringList preferred = ErpTheme::fontFamilies();
  const QStringList installed = QFontDatabase::families();
  const QStringList named = QApplication::font().families();
  ASSERT_FALSE(named.isEmpty());
  qsizetype from = 0;
  for (const QString &family : named) {
    EXPECT_TRUE(installed.contains(family, Qt::CaseInsensitive)) << family.toStdString();
    const qsizetype at = preferred.indexOf(family, from);
    EXPECT_GE(at, from) << family.toStdString() << " is not in the preferred order";
    from = at + 1;
  }
  // Text is set in the face the whole list gives, at every weight.
  for (const int weight : {400, 500, 700, 800}) {
    QFont all = ErpTheme::font(14, weight);
    all.setFamilies(preferred);
    EXPECT_EQ(QFontInfo(ErpTheme::font(14, weight)).family(), QFontInfo(all).family()) << weight;
  }
}

TEST(ThemeStyle, DataTablesUseHeadingAndCellTexts) {
  themetest::ensureTheme();
  QStandardItemModel model(3, 12);
  for (int c = 0; c < 12; ++c) model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("HEADING %1").arg(c)));
  auto *table = new ErpDataTable;
  table->setModel(&model);
  ErpDataTableScroll scroll(table);
  themetest::render(scroll, QSize(500, 300));
  table->resizeColumnsToContents();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  QFontInfo heading(table->horizontalHeader()->font());
  EXPECT_EQ(heading.pixelSize(), 12);
  EXPECT_EQ(table->horizontalHeader()->font().weight(), 800);
  EXPECT_EQ(table->horizontalHeader()->palette().color(QPalette::ButtonText).rgba(), 0xFF334155u);
  EXPECT_EQ(QFontInfo(table->font()).pixelSize(), 13);
  EXPECT_EQ(table->palette().color(QPalette::Text).rgba(), 0xFF0F172Au);

  // The table is as wide as its columns, so the scroller takes the overflow.
  int viewport = scroll.findChild<QScrollArea *>()->viewport()->width();
  EXPECT_EQ(table->width(), table->horizontalHeader()->length());
  EXPECT_EQ(scroll.horizontalBar()->maximum(), table->horizontalHeader()->length() - viewport);
  EXPECT_TRUE(scroll.hintVisible());
  // And as high as its rows.
  EXPECT_EQ(table->height(), table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length());
}

} // namespace
