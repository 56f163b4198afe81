// The wide-table scroller: when it counts as scrollable, its arrows and its
// wheel rule.
#include "ui/theme_fixture.h"

#include "support/test_env.h"
#include "theme/erp_data_table_scroll.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

TEST(TableScrollMetrics, ScrollableOnlyBeyondOnePixelOfOverflow) {
  struct Case {
    double offset, extent;
    bool any, left, right;
  };
  const Case cases[] = {
      {0, 0, false, false, false},     {0, 1.0, false, false, false}, {0, 1.5, true, false, true},
      {0, 150, true, false, true},     {1.0, 150, true, false, true}, {1.5, 150, true, true, true},
      {149.2, 150, true, true, false}, {149, 150, true, true, false}, {148.9, 150, true, true, true},
  };
  for (const Case &c : cases) {
    ErpTableScrollMetrics m;
    m.sync(c.offset, c.extent);
    EXPECT_EQ(m.canScroll(), c.any) << c.offset << "/" << c.extent;
    EXPECT_EQ(m.canScrollLeft(), c.left) << c.offset << "/" << c.extent;
    EXPECT_EQ(m.canScrollRight(), c.right) << c.offset << "/" << c.extent;
  }
}

TEST(TableScrollMetrics, RefreshesOnlyForMovesOverHalfAPixel) {
  ErpTableScrollMetrics m;
  EXPECT_TRUE(m.sync(0, 150));
  EXPECT_FALSE(m.sync(0.3, 150));
  EXPECT_FALSE(m.sync(0.5, 150.5));
  EXPECT_EQ(m.lastOffset, 0);
  EXPECT_TRUE(m.sync(0.6, 150));
  EXPECT_TRUE(m.sync(0.6, 151.2));
}

TEST(TableScrollMetrics, WheelAndArrowTargets) {
  using M = ErpTableScrollMetrics;
  // Shift turns a vertical step into a horizontal one; without it nothing moves.
  EXPECT_EQ(M::wheelTarget(0, 340, 0, 120, true), 120.0);
  EXPECT_EQ(M::wheelTarget(0, 340, 0, 120, false), std::nullopt);
  // A horizontal step counts with or without Shift, and wins over dy.
  EXPECT_EQ(M::wheelTarget(100, 340, -40, 0, false), 60.0);
  EXPECT_EQ(M::wheelTarget(100, 340, -40, 90, true), 60.0);
  // Small deltas are ignored; targets are clamped; nothing scrolls without overflow.
  EXPECT_EQ(M::wheelTarget(100, 340, 0.5, 0.5, true), std::nullopt);
  EXPECT_EQ(M::wheelTarget(300, 340, 0, 120, true), 340.0);
  EXPECT_EQ(M::wheelTarget(10, 340, -40, 0, false), 0.0);
  EXPECT_EQ(M::wheelTarget(0, 0, 40, 0, false), std::nullopt);

  EXPECT_EQ(M::arrowTarget(100, 150, 240), 150.0);
  EXPECT_EQ(M::arrowTarget(100, 340, -240), 0.0);
  EXPECT_EQ(M::arrowTarget(149.6, 150, 240), std::nullopt);
  EXPECT_EQ(M::arrowTarget(0, 0, 240), std::nullopt);
}

// A table stand-in of a fixed natural width.
class FixedWidthTable : public QWidget {
public:
  explicit FixedWidthTable(int width) : m_width(width) {}
  QSize sizeHint() const override { return QSize(m_width, 120); }

private:
  int m_width;
};

struct ScrollFixture {
  QWidget *table;
  ErpDataTableScroll scroll;
  explicit ScrollFixture(int tableWidth, int width = 400)
      : table(new FixedWidthTable(tableWidth)), scroll(table, nullptr, fastLimits()) {
    themetest::render(scroll, QSize(width, 200));
    viewportWidth = scroll.findChild<QScrollArea *>()->viewport()->width();
  }
  static ErpTableScrollLimits fastLimits() {
    ErpTableScrollLimits l;
    l.arrowAnimationMs = 40;
    return l;
  }
  QScrollBar *bar() { return scroll.horizontalBar(); }
  void wheel(QPoint angleDelta, Qt::KeyboardModifiers mods, bool *accepted = nullptr) {
    QWidget *viewport = scroll.findChild<QScrollArea *>()->viewport();
    QPointF pos(10, 10);
    QWheelEvent ev(pos, viewport->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &ev);
    if (accepted) *accepted = ev.isAccepted();
  }
  int viewportWidth = 0;
};

TEST(ErpDataTableScroll, NarrowTableSpansTheWidthWithoutHintOrWheel) {
  themetest::ensureTheme();
  ScrollFixture f(200);
  EXPECT_EQ(f.table->width(), f.viewportWidth);
  EXPECT_FALSE(f.scroll.hintVisible());
  f.wheel(QPoint(0, -120), Qt::ShiftModifier);
  EXPECT_EQ(f.bar()->value(), 0);
  // No bar either: with nothing to scroll it would read as content out of
  // sight.
  EXPECT_FALSE(f.bar()->isVisible());
}

TEST(ErpDataTableScroll, HintRowNeedsMoreThanOnePixelOfOverflow) {
  themetest::ensureTheme();
  {
    ScrollFixture f(1);
    ScrollFixture one(f.viewportWidth + 1);
    EXPECT_EQ(one.bar()->maximum(), 1);
    EXPECT_FALSE(one.scroll.hintVisible());
  }
  ScrollFixture probe(1);
  ScrollFixture two(probe.viewportWidth + 2);
  EXPECT_EQ(two.bar()->maximum(), 2);
  EXPECT_TRUE(two.scroll.hintVisible());
  EXPECT_EQ(two.scroll.findChild<QWidget *>(QStringLiteral("tableScrollHint"))->isVisible(), true);
  // A table wider than the space has its bar, below the whole table.
  EXPECT_TRUE(two.bar()->isVisible());
  EXPECT_EQ(two.scroll.findChild<QScrollArea *>()->height(), two.table->height() + two.bar()->height());
}

TEST(ErpDataTableScroll, ArrowsFollowTheOffsetAndAnimateToTheClampedTarget) {
  themetest::ensureTheme();
  ScrollFixture probe(1);
  ScrollFixture f(probe.viewportWidth + 150);
  ASSERT_EQ(f.bar()->maximum(), 150);
  EXPECT_FALSE(f.scroll.leftArrow()->isEnabled());
  EXPECT_TRUE(f.scroll.rightArrow()->isEnabled());
  EXPECT_EQ(f.scroll.leftArrow()->accessibleName(), QStringLiteral("Scroll table left"));
  EXPECT_EQ(f.scroll.rightArrow()->toolTip(), QStringLiteral("Scroll table right"));

  f.bar()->setValue(100);
  EXPECT_TRUE(f.scroll.leftArrow()->isEnabled());
  f.scroll.rightArrow()->click();
  EXPECT_TRUE(testenv::waitUntil([&] { return f.bar()->value() == 150; }));
  EXPECT_FALSE(f.scroll.rightArrow()->isEnabled());
  f.scroll.leftArrow()->click();
  EXPECT_TRUE(testenv::waitUntil([&] { return f.bar()->value() == 0; }));
  EXPECT_FALSE(f.scroll.leftArrow()->isEnabled());
  // A disabled arrow does nothing.
  f.scroll.leftArrow()->click();
  EXPECT_EQ(f.bar()->value(), 0);
}

TEST(ErpDataTableScroll, ShiftWheelAndHorizontalWheelMoveTheTableAtOnce) {
  themetest::ensureTheme();
  ScrollFixture probe(1);
  ScrollFixture f(probe.viewportWidth + 340);
  bool accepted = false;
  // Wheel turned towards the user (Qt: negative) with Shift: 120 to the right.
  f.wheel(QPoint(0, -120), Qt::ShiftModifier, &accepted);
  EXPECT_EQ(f.bar()->value(), 120);
  EXPECT_TRUE(accepted);
  // Without Shift the table stays and the page may scroll instead.
  f.wheel(QPoint(0, -120), Qt::NoModifier);
  EXPECT_EQ(f.bar()->value(), 120);
  // A horizontal step of 40 to the left (Qt: positive x), with or without Shift.
  f.wheel(QPoint(40, 0), Qt::NoModifier);
  EXPECT_EQ(f.bar()->value(), 80);
  f.wheel(QPoint(40, 0), Qt::ShiftModifier);
  EXPECT_EQ(f.bar()->value(), 40);
  // Clamped at both ends.
  f.wheel(QPoint(0, -1200), Qt::ShiftModifier);
  EXPECT_EQ(f.bar()->value(), 340);
}

TEST(ErpDataTableScroll, SmallMovesDoNotRefreshTheView) {
  themetest::ensureTheme();
  ScrollFixture probe(1);
  ScrollFixture f(probe.viewportWidth + 340);
  int before = f.scroll.refreshCount();
  f.bar()->setValue(0); // no move
  EXPECT_EQ(f.scroll.refreshCount(), before);
  f.bar()->setValue(1);
  EXPECT_EQ(f.scroll.refreshCount(), before + 1);
}

} // namespace

namespace {

TEST(ErpDataTableScroll, DraggingTheTableMovesItWithoutClickingWhatWasPressed) {
  themetest::ensureTheme();
  // A wide row of one button, as a table cell holding a row action would be.
  auto *row = new QPushButton(QStringLiteral("Row action"));
  row->setMinimumWidth(1200);
  int clicks = 0;
  QObject::connect(row, &QPushButton::clicked, [&] { ++clicks; });
  ErpDataTableScroll scroll(row);
  themetest::render(scroll, QSize(400, 200));
  ASSERT_GT(scroll.horizontalBar()->maximum(), 300);
  scroll.horizontalBar()->setValue(100);

  // Positions on the screen stay put while the row moves under the mouse.
  const QPointF origin = row->mapToGlobal(QPointF(0, 0));
  auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QPointF global = origin + pos;
    QMouseEvent e(type, row->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &e);
  };
  QPointF start(300, 10);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start - QPointF(30, 0), Qt::LeftButton);
  send(QEvent::MouseMove, start - QPointF(80, 2), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start - QPointF(80, 2), Qt::NoButton);
  EXPECT_EQ(scroll.horizontalBar()->value(), 180);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(row->isDown());

  // A press and release in place is still a click.
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start, Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(scroll.horizontalBar()->value(), 180);
}

} // namespace
