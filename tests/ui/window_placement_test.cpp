// The window opens inside the screen's free area on every screen a lab uses.
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct PlacementCase {
  const char *screen;
  QRect available;
  bool maximised;
};

TEST(WindowPlacement, OpensAtItsOwnSizeOnlyWhereItFits) {
  // Areas are in scaled pixels: 1920x1080 at 125 % is 1536x864, less 40 for the taskbar 824. The
  // second monitor starts at x = 1920, so a placement that ignored the area's origin would fail
  // there.
  const PlacementCase cases[] = {
      {"1920x1080 at 100 %", QRect(0, 0, 1920, 1040), false},
      {"2560x1440 at 100 %, second monitor", QRect(1920, 0, 2560, 1400), false},
      {"1366x768", QRect(0, 0, 1366, 728), true},
      {"1920x1080 at 125 %", QRect(0, 0, 1536, 824), true},
      {"1920x1080 at 150 %", QRect(0, 0, 1280, 680), true},
      {"1280x1024", QRect(0, 0, 1280, 984), true},
  };
  for (const PlacementCase &c : cases) {
    SCOPED_TRACE(c.screen);
    const orvanta::WindowPlacement p = orvanta::placeWindow(orvanta::kDefaultWindowSize, c.available);
    EXPECT_EQ(p.maximised, c.maximised);
    EXPECT_TRUE(c.available.contains(p.geometry))
        << p.geometry.x() << "," << p.geometry.y() << " " << p.geometry.width() << "x" << p.geometry.height();
    // center() halves the sum of the first and last pixel, so the first row expects (959, 519),
    // from 0 + 1919 and 0 + 1039.
    if (!c.maximised) {
      EXPECT_EQ(p.geometry.size(), orvanta::kDefaultWindowSize);
      EXPECT_EQ(p.geometry.center(), c.available.center());
    }
    EXPECT_EQ(p.minimumSize, orvanta::kMinimumWindowSize);
  }
}

// Here the minimum is only bounded by the area, not compared with the constant: a window cannot be
// made smaller than its minimum size.
TEST(WindowPlacement, TheMinimumNeverExceedsASmallScreen) {
  const orvanta::WindowPlacement p = orvanta::placeWindow(orvanta::kDefaultWindowSize, QRect(0, 0, 800, 560));
  EXPECT_TRUE(p.maximised);
  EXPECT_LE(p.minimumSize.width(), 800);
  EXPECT_LE(p.minimumSize.height(), 560);
  EXPECT_TRUE(QRect(0, 0, 800, 560).contains(p.geometry));
}

// The real screen varies by machine, so no exact size is expected. A plain QWidget has a minimum
// width of 0, so at least 1 shows that a minimum was set.
TEST(WindowPlacement, TheShownWindowStaysOnTheScreen) {
  QWidget window;
  orvanta::showPlaced(window);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(available.contains(window.geometry()));
  EXPECT_GE(window.minimumWidth(), 1);
}

} // namespace
