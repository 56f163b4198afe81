#pragma once
// Horizontal scrolling for tables wider than the page: a scroll bar,
// Shift+wheel (or a horizontal wheel), and two arrow buttons next to a hint
// line, the bar and the hint shown only while the table overflows.
#include <QAbstractButton>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <optional>

class ErpTextLabel;
class QScrollArea;
class QScrollBar;
class QVariantAnimation;

// The scroller's decisions, apart from any widget.
struct ErpTableScrollMetrics {
  double lastOffset = 0;
  double lastMaxExtent = 0;

  bool canScroll() const { return lastMaxExtent > 1; }
  bool canScrollLeft() const { return canScroll() && lastOffset > 1; }
  bool canScrollRight() const { return canScroll() && lastOffset < lastMaxExtent - 1; }

  // Takes a new offset and largest offset; true when either moved by more
  // than half a pixel (the view must refresh), false when nothing changed.
  bool sync(double offset, double maxExtent);

  // Where a wheel step moves the table, or nothing. `dx`/`dy` are scroll
  // deltas (positive to the right / down).
  static std::optional<double> wheelTarget(double offset, double maxExtent, double dx, double dy, bool shift);
  // Where an arrow's animated scroll by `delta` ends, or nothing.
  static std::optional<double> arrowTarget(double offset, double maxExtent, double delta);
};

struct ErpTableScrollLimits {
  int arrowAnimationMs = 180;
  double arrowStep = 240;
};

class ErpTableScrollArrow final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpTableScrollArrow)
public:
  ErpTableScrollArrow(bool right, QWidget *parent = nullptr);
  QSize sizeHint() const override { return QSize(28, 20); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool m_right;
};

class ErpDataTableScroll final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpDataTableScroll)
public:
  // Takes ownership of `child`. The child is laid out at its size hint's
  // width, but never narrower than the space, and at its own height.
  explicit ErpDataTableScroll(QWidget *child, QWidget *parent = nullptr,
                              ErpTableScrollLimits limits = ErpTableScrollLimits());
  ~ErpDataTableScroll() override;

  QWidget *child() const { return m_child; }
  QScrollBar *horizontalBar() const;
  const ErpTableScrollMetrics &metrics() const { return m_metrics; }
  bool hintVisible() const;
  ErpTableScrollArrow *leftArrow() const { return m_left; }
  ErpTableScrollArrow *rightArrow() const { return m_right; }
  // How many times the hint row and arrows were refreshed.
  int refreshCount() const { return m_refreshes; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

private:
  void layoutChild();
  void syncHorizontalMetrics();
  void refresh();
  bool handleWheel(QWheelEvent *event);
  void scrollHorizontallyBy(double delta);
  void watchForDrags(QWidget *widget);
  bool handleDrag(QObject *watched, QEvent *event);

  ErpTableScrollLimits m_limits;
  QWidget *m_child;
  QScrollArea *m_area;
  QWidget *m_hintRow;
  ErpTableScrollArrow *m_left;
  ErpTableScrollArrow *m_right;
  QVariantAnimation *m_animation;
  ErpTableScrollMetrics m_metrics;
  int m_refreshes = 0;
  bool m_inLayout = false;
  // Dragging the table sideways with the mouse.
  QPointer<QWidget> m_pressTarget;
  QPointF m_dragStart;
  int m_dragStartValue = 0;
  bool m_dragArmed = false;
  bool m_dragging = false;
  bool m_cancellingPress = false;
};

// A table view as large as its rows and columns, with no scrolling of its
// own: the natural child of ErpDataTableScroll inside a vertically
// scrolling page.
class ErpDataTable final : public QTableView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpDataTable)
public:
  explicit ErpDataTable(QWidget *parent = nullptr);
  void setModel(QAbstractItemModel *model) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};
