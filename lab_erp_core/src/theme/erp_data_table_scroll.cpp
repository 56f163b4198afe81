/*
 * Scrolls a wide table sideways while its full height stays on the page. layoutChild gives the
 * table its size and the scroll area its height; drags, wheel turns and arrow clicks then all end
 * in the horizontal bar's value. The bar's signals lead back through syncHorizontalMetrics to
 * refresh, which sets the arrows and the hint row, so no input path updates them itself. Input
 * arrives mostly through one event filter on the viewport and the widgets below it. ErpDataTable
 * is a table view that reports its whole content as its size, which is what layoutChild measures.
 */
#include "theme/erp_data_table_scroll.h"

#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

// Both values are stored together when either moves by more than half a pixel, so smaller changes
// add up against the last stored pair instead of being lost.
bool ErpTableScrollMetrics::sync(double offset, double maxExtent) {
  if (std::abs(offset - lastOffset) > 0.5 || std::abs(maxExtent - lastMaxExtent) > 0.5) {
    lastOffset = offset;
    lastMaxExtent = maxExtent;
    return true;
  }
  return false;
}

// A sideways delta wins over a vertical one, which counts only with Shift: from 100 of 300, dy 120
// with Shift gives 220. At the end of the range the result equals the offset rather than being
// empty, so the wheel is still consumed there. The negated comparisons also turn NaN away.
std::optional<double> ErpTableScrollMetrics::wheelTarget(double offset, double maxExtent, double dx, double dy,
                                                         bool shift) {
  if (!(maxExtent > 0)) return std::nullopt;
  double delta = std::abs(dx) > 0.5 ? dx : (shift ? dy : 0.0);
  if (!(std::abs(delta) > 0.5)) return std::nullopt;
  return std::clamp(offset + delta, 0.0, maxExtent);
}

// From 250 of 300 a step of 200 is cut to 300; from 300 the result is empty, so no animation
// starts that would move nothing.
std::optional<double> ErpTableScrollMetrics::arrowTarget(double offset, double maxExtent, double delta) {
  if (!(maxExtent > 0)) return std::nullopt;
  double target = std::clamp(offset + delta, 0.0, maxExtent);
  if (std::abs(target - offset) < 0.5) return std::nullopt;
  return target;
}

ErpTableScrollArrow::ErpTableScrollArrow(bool right, QWidget *parent) : QAbstractButton(parent), m_right(right) {
  QString tip = right ? QStringLiteral("Scroll table right") : QStringLiteral("Scroll table left");
  setToolTip(tip);
  setAccessibleName(tip);
  setObjectName(right ? QStringLiteral("scrollTableRight") : QStringLiteral("scrollTableLeft"));
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::NoFocus);
}

void ErpTableScrollArrow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  bool on = isEnabled();
  p.setPen(QPen(erpColor(ErpColor::border), 1));
  p.setBrush(on ? erpColor(isDown() ? ErpColor::border : ErpColor::fill) : QColor(Qt::transparent));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  QRect glyph(6, 2, 16, 16);
  QColor c = erpColor(on ? ErpColor::textSecondary : ErpColor::hint);
  p.drawPixmap(glyph, ErpIcons::tinted(ErpIcons::glyph(m_right ? ErpGlyph::chevronRight : ErpGlyph::chevronLeft),
                                       glyph.size(), c, devicePixelRatioF()));
}

ErpDataTableScroll::ErpDataTableScroll(QWidget *child, QWidget *parent, ErpTableScrollLimits limits)
    : QWidget(parent), m_limits(limits), m_child(child) {
  setObjectName(QStringLiteral("erpDataTableScroll"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_area = new QScrollArea(this);
  m_area->setFrameShape(QFrame::NoFrame);
  m_area->setAccessibleName(QStringLiteral("Table"));
  // layoutChild sets the table's size itself; a resizable area would set it as well.
  m_area->setWidgetResizable(false);
  m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_area->viewport()->setAutoFillBackground(false);
  if (m_child) {
    m_area->setWidget(m_child);
    m_child->installEventFilter(this);
  }
  m_area->viewport()->installEventFilter(this);
  // Comes after setWidget, so that the walk finds the table and its cells below the viewport.
  watchForDrags(m_area->viewport());
  column->addWidget(m_area);

  m_hintRow = new QWidget(this);
  m_hintRow->setObjectName(QStringLiteral("tableScrollHint"));
  auto *row = new QHBoxLayout(m_hintRow);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(0);
  auto *hint = new ErpTextLabel(QStringLiteral("Drag table, Shift+Wheel, or use arrows to scroll"), 10.5, 400,
                                erpColor(ErpColor::textMuted), m_hintRow);
  hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // An ignored width lets the hint shrink instead of forcing a minimum width on the whole widget.
  hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(hint, 1);
  row->addSpacing(8);
  m_left = new ErpTableScrollArrow(false, m_hintRow);
  m_right = new ErpTableScrollArrow(true, m_hintRow);
  row->addWidget(m_left);
  row->addSpacing(4);
  row->addWidget(m_right);
  m_hintRow->setVisible(false);
  column->addWidget(m_hintRow);
  // Made taller than the table (a page of a stack whose other page is
  // higher), the table stays at the top rather than floating mid-way.
  column->addStretch(1);

  m_animation = new QVariantAnimation(this);
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  m_animation->setEasingCurve(easeOut);
  connect(m_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { horizontalBar()->setValue(int(std::lround(v.toDouble()))); });

  connect(m_left, &QAbstractButton::clicked, this, [this] { scrollHorizontallyBy(-m_limits.arrowStep); });
  connect(m_right, &QAbstractButton::clicked, this, [this] { scrollHorizontallyBy(m_limits.arrowStep); });
  QScrollBar *bar = horizontalBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] { syncHorizontalMetrics(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this] { syncHorizontalMetrics(); });

  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Gives the arrows and the hint row their first state; later calls come only when sync reports a
  // change.
  refresh();
  layoutChild();
}

// Stopped while the scroll area still exists, since each animation value is written to its bar.
ErpDataTableScroll::~ErpDataTableScroll() { m_animation->stop(); }

QScrollBar *ErpDataTableScroll::horizontalBar() const { return m_area->horizontalScrollBar(); }

// isHidden tells the row's own state, where isVisible would also be false while a parent is not
// yet shown.
bool ErpDataTableScroll::hintVisible() const { return !m_hintRow->isHidden(); }

// Takes the larger of the viewport's width and the table's needs: in a viewport of 600, a table
// asking for 900 by 240 keeps 900 and gets the bar, while one asking for 400 is widened to 600
// without it. Resizing the area can send the viewport a resize that leads back here, which
// m_inLayout stops.
void ErpDataTableScroll::layoutChild() {
  if (!m_child || m_inLayout) return;
  m_inLayout = true;
  int available = m_area->viewport()->width();
  QSize hint = m_child->sizeHint().expandedTo(m_child->minimumSizeHint()).expandedTo(m_child->minimumSize());
  int w = qMax(available, hint.width());
  int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(w) : hint.height();
  h = qMax(h, m_child->minimumHeight());
  if (m_child->size() != QSize(w, h)) m_child->resize(w, h);
  // The bar shows only while the table is wider than the space: a bar with
  // nothing to scroll reads as content out of sight.
  const bool overflows = w > available;
  m_area->setHorizontalScrollBarPolicy(overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  int barHeight = overflows ? horizontalBar()->sizeHint().height() : 0;
  // Without the bar's height added, the bar would cover the last row, and there is no vertical
  // scrolling to reach it.
  m_area->setFixedHeight(h + barHeight);
  m_inLayout = false;
}

void ErpDataTableScroll::syncHorizontalMetrics() {
  QScrollBar *bar = horizontalBar();
  if (m_metrics.sync(bar->value(), bar->maximum())) refresh();
}

void ErpDataTableScroll::refresh() {
  ++m_refreshes;
  m_hintRow->setVisible(m_metrics.canScroll());
  m_left->setEnabled(m_metrics.canScrollLeft());
  m_right->setEnabled(m_metrics.canScrollRight());
  m_left->setCursor(m_left->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  m_right->setCursor(m_right->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  m_left->update();
  m_right->update();
}

// Mouse events go first to the innermost widget under the pointer, so each descendant needs the
// filter. Qt moves a filter installed twice instead of doubling it, so walking a widget again does
// no harm.
void ErpDataTableScroll::watchForDrags(QWidget *widget) {
  if (widget != m_area->viewport()) widget->installEventFilter(this);
  for (QObject *child : widget->children())
    if (child->isWidgetType()) watchForDrags(static_cast<QWidget *>(child));
}

// A left press arms a drag, a move past the threshold starts it and the release ends it. Returning
// true keeps the event from the watched widget, which happens only once a drag runs.
bool ErpDataTableScroll::handleDrag(QObject *watched, QEvent *event) {
  // The release sent below passes through this same filter; handled here, it would end the drag
  // and never reach the pressed widget.
  if (m_cancellingPress) return false;
  switch (event->type()) {
  case QEvent::ChildAdded: {
    QObject *child = static_cast<QChildEvent *>(event)->child();
    if (child->isWidgetType()) watchForDrags(static_cast<QWidget *>(child));
    return false;
  }
  case QEvent::MouseButtonPress: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() != Qt::LeftButton || horizontalBar()->maximum() <= 0) return false;
    // A press that a cell ignores travels on to its parents, which are watched too. The first one
    // seen is the innermost and is kept as the target.
    if (!m_dragArmed || m_pressTarget.isNull()) m_pressTarget = static_cast<QWidget *>(watched);
    m_dragArmed = true;
    m_dragging = false;
    m_dragStart = e->globalPosition();
    m_dragStartValue = horizontalBar()->value();
    return false;
  }
  case QEvent::MouseMove: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (!m_dragArmed || !(e->buttons() & Qt::LeftButton)) return false;
    // Global positions, because the watched widget itself moves as the table scrolls.
    QPointF d = e->globalPosition() - m_dragStart;
    if (!m_dragging) {
      // With a start distance of 10, a move of (12, 5) starts a drag; (12, 15) does not, being
      // more vertical than sideways.
      if (std::abs(d.x()) < QApplication::startDragDistance() || std::abs(d.x()) <= std::abs(d.y())) return false;
      m_dragging = true;
      m_animation->stop();
      // Let the pressed widget (a button in a cell) let go without a click.
      if (QWidget *target = m_pressTarget.data()) {
        // A point far outside the widget, so that a button sees the release as not over itself.
        QPointF away(-100000, -100000);
        QMouseEvent cancel(QEvent::MouseButtonRelease, away, target->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                           e->modifiers());
        m_cancellingPress = true;
        QCoreApplication::sendEvent(target, &cancel);
        m_cancellingPress = false;
      }
    }
    // The table follows the pointer: from a bar value of 100, a pull of 40 to the left gives 140.
    // The bar clamps what goes past its ends.
    horizontalBar()->setValue(int(std::lround(m_dragStartValue - d.x())));
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *e = static_cast<QMouseEvent *>(event);
    if (e->button() != Qt::LeftButton) return false;
    // Read before the reset: after a drag the release is swallowed, as the target already had its
    // own, while a plain click passes through.
    bool wasDragging = m_dragging;
    m_dragArmed = false;
    m_dragging = false;
    m_pressTarget.clear();
    return wasDragging;
  }
  default: return false;
  }
}

bool ErpDataTableScroll::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_area->viewport() || event->type() != QEvent::Wheel) {
    if (handleDrag(watched, event)) return true;
  }
  if (watched == m_area->viewport()) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest: layoutChild(); break;
    case QEvent::Wheel: return handleWheel(static_cast<QWheelEvent *>(event));
    default: break;
    }
  }
  // Rows set after the table was placed change what it needs: it is placed
  // again, or its new cells would be squeezed into the old width.
  if (watched == m_child && event->type() == QEvent::LayoutRequest) {
    const bool handled = QWidget::eventFilter(watched, event);
    // A filter runs before the table sees the event, so the placing is queued until the table has
    // handled its own request. With `this` as context, the call is dropped if the widget is gone
    // by then.
    QMetaObject::invokeMethod(
        this, [this] { layoutChild(); }, Qt::QueuedConnection);
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}

// For wheel events that reach this widget rather than the viewport; an ignored one goes on to the
// parent.
void ErpDataTableScroll::wheelEvent(QWheelEvent *event) {
  if (!handleWheel(event)) event->ignore();
}

bool ErpDataTableScroll::handleWheel(QWheelEvent *event) {
  // Qt counts a wheel turned away from the user (or tilted left) as positive;
  // the scroll deltas here are positive to the right and down.
  QPointF d = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) : QPointF(event->pixelDelta());
  QScrollBar *bar = horizontalBar();
  auto target = ErpTableScrollMetrics::wheelTarget(bar->value(), bar->maximum(), -d.x(), -d.y(),
                                                   event->modifiers().testFlag(Qt::ShiftModifier));
  if (!target) {
    // A plain vertical wheel goes on to the page; a small horizontal one stops here.
    return std::abs(d.x()) > 0 && bar->maximum() > 0;
  }
  // A running arrow animation would overwrite the new value with its next step.
  m_animation->stop();
  bar->setValue(int(std::lround(*target)));
  event->accept();
  return true;
}

// Each click counts from where the bar stands, not from the earlier target: with a step of 200, a
// click at 50 on the way to 200 now heads for 250.
void ErpDataTableScroll::scrollHorizontallyBy(double delta) {
  QScrollBar *bar = horizontalBar();
  auto target = ErpTableScrollMetrics::arrowTarget(bar->value(), bar->maximum(), delta);
  if (!target) return;
  m_animation->stop();
  m_animation->setDuration(m_limits.arrowAnimationMs);
  m_animation->setStartValue(double(bar->value()));
  m_animation->setEndValue(*target);
  m_animation->start();
}

ErpDataTable::ErpDataTable(QWidget *parent) : QTableView(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFrameShape(QFrame::NoFrame);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // updateGeometry asks the parent for a new layout; within a visible ErpDataTableScroll the
  // viewport's filter gets that request and runs layoutChild.
  auto changed = [this] { updateGeometry(); };
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, changed);
  connect(verticalHeader(), &QHeaderView::sectionResized, this, changed);
  connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, changed);
  connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, changed);
}

void ErpDataTable::setModel(QAbstractItemModel *model) {
  QTableView::setModel(model);
  updateGeometry();
}

// Header lengths add up all sections, in view or not: columns of 900 and rows of 240 under a
// header 30 high give 900 by 270 without a frame.
QSize ErpDataTable::sizeHint() const {
  int frame = 2 * frameWidth();
  int w =
      horizontalHeader()->length() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width()) + frame;
  int h = verticalHeader()->length() + (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height()) +
          frame;
  return QSize(w, h);
}

// The width may shrink to nothing but the height may not, as the table has no scroll bar to reach
// hidden rows.
QSize ErpDataTable::minimumSizeHint() const { return QSize(0, sizeHint().height()); }
