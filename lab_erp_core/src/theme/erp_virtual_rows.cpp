#include "theme/erp_virtual_rows.h"

#include "theme/erp_colors.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>
#include <QPaintEvent>

ErpVirtualRows::ErpVirtualRows(int rowHeight, QWidget *header, int minimumWidth, Factory factory, Binder binder,
                               QWidget *parent)
    : QWidget(parent), m_rowHeight(std::max(1, rowHeight)), m_header(header), m_minimumWidth(minimumWidth),
      m_factory(std::move(factory)), m_binder(std::move(binder)) {
  setObjectName(QStringLiteral("erpVirtualRows"));
  if (m_header) m_header->setParent(this);
  m_settle.setSingleShot(true);
  m_settle.setInterval(0);
  connect(&m_settle, &QTimer::timeout, this, [this] { place(false); });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int ErpVirtualRows::headerHeight() const { return m_header ? m_header->sizeHint().height() : 0; }

QSize ErpVirtualRows::sizeHint() const { return QSize(m_minimumWidth, headerHeight() + m_count * m_rowHeight); }

QSize ErpVirtualRows::minimumSizeHint() const { return sizeHint(); }

void ErpVirtualRows::setRowCount(int count) {
  count = std::max(0, count);
  if (count != m_count) {
    m_count = count;
    updateGeometry();
  }
  place(true);
}

void ErpVirtualRows::rebind() { place(true); }

QList<QWidget *> ErpVirtualRows::rowsInView() const {
  std::vector<const Slot *> bound;
  for (const Slot &s : m_pool)
    if (s.index >= 0) bound.push_back(&s);
  std::sort(bound.begin(), bound.end(), [](const Slot *a, const Slot *b) { return a->index < b->index; });
  QList<QWidget *> out;
  for (const Slot *s : bound) out.append(s->widget);
  return out;
}

int ErpVirtualRows::indexOf(const QWidget *row) const {
  for (const Slot &s : m_pool)
    if (s.widget == row) return s.index;
  return -1;
}

// The part of the body the window shows: its own rectangle cut by every
// ancestor's (the page's scroll viewport among them), each widened by the
// overscan.
QRect ErpVirtualRows::visibleArea() const {
  QRect area = rect();
  for (const QWidget *a = parentWidget(); a; a = a->parentWidget()) {
    area &= QRect(mapFrom(a, QPoint(0, 0)), a->size()).adjusted(0, -m_overscan, 0, m_overscan);
    if (a->isWindow()) break;
  }
  return area;
}

void ErpVirtualRows::watchAncestors() {
  // Scrolling moves the content widget inside a viewport; resizing the window
  // resizes the viewport. Either changes which rows are in view.
  QList<QPointer<QWidget>> now;
  for (QWidget *a = parentWidget(); a; a = a->parentWidget()) {
    now.append(a);
    if (a->isWindow()) break;
  }
  if (now == m_watched) return;
  for (const QPointer<QWidget> &w : std::as_const(m_watched))
    if (w) w->removeEventFilter(this);
  m_watched = now;
  for (const QPointer<QWidget> &w : std::as_const(m_watched)) w->installEventFilter(this);
}

void ErpVirtualRows::place(bool forceBind) {
  if (m_placing) return;
  m_placing = true;
  const int top = headerHeight();
  if (m_header) m_header->setGeometry(0, 0, width(), top);
  const QRect area = visibleArea();
  int first = 0, last = -1;
  if (m_count > 0 && !area.isEmpty()) {
    first = std::clamp((area.top() - top) / m_rowHeight, 0, m_count - 1);
    last = std::clamp((area.bottom() - top) / m_rowHeight, 0, m_count - 1);
    if (area.bottom() < top) last = first - 1; // only the header shows
  }
  // Room for every row in view, so pointers into the pool stay valid.
  m_pool.reserve(m_pool.size() + size_t(std::max(0, last - first + 1)));
  // Free the slots whose rows left the view, then give the new rows a slot.
  std::vector<Slot *> spare;
  for (Slot &s : m_pool) {
    if (s.index < first || s.index > last) {
      s.index = -1;
      spare.push_back(&s);
    }
  }
  std::vector<char> kept(size_t(std::max(0, last - first + 1)), 0);
  for (Slot &s : m_pool)
    if (s.index >= 0) kept[size_t(s.index - first)] = 1;
  size_t nextSpare = 0;
  for (int i = first; i <= last; ++i) {
    if (kept[size_t(i - first)]) continue;
    Slot *slot = nullptr;
    if (nextSpare < spare.size()) {
      slot = spare[nextSpare++];
    } else {
      QWidget *w = m_factory();
      w->setParent(this);
      m_pool.push_back({w, -1});
      slot = &m_pool.back();
    }
    slot->index = i;
    m_binder(slot->widget, i);
  }
  for (Slot &s : m_pool) {
    if (s.index < 0) {
      s.widget->hide();
      continue;
    }
    if (forceBind && kept[size_t(s.index - first)]) m_binder(s.widget, s.index);
    s.widget->setGeometry(0, top + s.index * m_rowHeight, width(), m_rowHeight - 1);
    s.widget->show();
  }
  m_placing = false;
  update();
}

bool ErpVirtualRows::event(QEvent *event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    watchAncestors();
    place(false);
  }
  return QWidget::event(event);
}

bool ErpVirtualRows::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type t = event->type();
  if ((t == QEvent::Move || t == QEvent::Resize) && isVisible()) {
    // Now, so the frame being drawn shows the rows, and once more when the
    // ancestors' layouts have settled after this event.
    place(false);
    m_settle.start();
  }
  return QWidget::eventFilter(watched, event);
}

void ErpVirtualRows::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place(false);
}

void ErpVirtualRows::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  p.fillRect(event->rect(), erpColor(ErpColor::white));
  // A 1 px divider under each row in view.
  const QColor divider = erpColor(ErpColor::border);
  const int top = headerHeight();
  if (top > 0) p.fillRect(QRect(0, top - 1, width(), 1), divider);
  for (const Slot &s : m_pool)
    if (s.index >= 0) p.fillRect(QRect(0, top + (s.index + 1) * m_rowHeight - 1, width(), 1), divider);
}
