#pragma once
// ErpVirtualRows: a table body of many equal-height rows that builds row
// widgets only for the rows in view. It is as tall as all its rows (so the
// page around it scrolls as if every row were there), keeps a small pool of
// row widgets and, whenever the visible part changes (the page scrolls, the
// window resizes, the count changes), binds the pooled widgets to the rows
// now in view. A list of 20,000 patients thus costs the widgets of the
// twenty or so rows on screen, while every visible row is still made of real
// buttons and labels that the keyboard and screen readers reach.
//
//   auto *rows = new ErpVirtualRows(52, header, 1000,
//       [this] { return new PatientRowWidget(m_actions); },
//       [this](QWidget *w, int i) { static_cast<PatientRowWidget *>(w)->setRow(rowAt(i)); });
//   rows->setRowCount(shown.size());   // and rows->rebind() when the values changed
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class ErpVirtualRows final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpVirtualRows)
public:
  using Factory = std::function<QWidget *()>;
  using Binder = std::function<void(QWidget *row, int index)>;

  // Takes ownership of `header` (may be null), laid over the top.
  ErpVirtualRows(int rowHeight, QWidget *header, int minimumWidth, Factory factory, Binder binder,
                 QWidget *parent = nullptr);

  void setRowCount(int count);
  int rowCount() const { return m_count; }
  // Binds every row in view again (the values behind the indexes changed).
  void rebind();
  int rowHeight() const { return m_rowHeight; }
  // Rows this many pixels beyond the part in view are bound too (none by
  // default): a short scroll finds them built, and a table just below the
  // fold has its first rows ready.
  void setOverscan(int pixels) { m_overscan = pixels < 0 ? 0 : pixels; }
  // The pooled widgets bound to rows in view, top to bottom.
  QList<QWidget *> rowsInView() const;
  // The index a pooled widget shows, or -1.
  int indexOf(const QWidget *row) const;
  // How many row widgets were ever built.
  int rowsBuilt() const { return int(m_pool.size()); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  struct Slot {
    QWidget *widget;
    int index = -1;
  };
  int headerHeight() const;
  QRect visibleArea() const;
  void watchAncestors();
  void place(bool forceBind);

  int m_rowHeight;
  QWidget *m_header;
  int m_minimumWidth;
  Factory m_factory;
  Binder m_binder;
  int m_count = 0;
  int m_overscan = 0;
  std::vector<Slot> m_pool;
  QList<QPointer<QWidget>> m_watched;
  bool m_placing = false;
  QTimer m_settle;
};
