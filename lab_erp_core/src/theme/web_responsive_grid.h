#pragma once
// Rows of `columns` equal cells with `gap` between cells and between rows.
// A short last row leaves its remaining cells empty; children keep their own
// height and are aligned to the top of their row.
#include <QLayout>
#include <QWidget>

class ErpEqualGridLayout : public QLayout {
public:
  ErpEqualGridLayout(int columns, double gap, QWidget *parent = nullptr);
  ~ErpEqualGridLayout() override;

  void setColumns(int columns);
  int columns() const { return m_columns; }

  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

private:
  int doLayout(const QRect &rect, bool apply) const;

  QList<QLayoutItem *> m_items;
  int m_columns;
  double m_gap;
};

class WebResponsiveGrid : public QWidget {
  Q_OBJECT
public:
  // Takes ownership of the children. `columns` below 1 counts as 1.
  WebResponsiveGrid(int columns, double gap, const QList<QWidget *> &children, QWidget *parent = nullptr);

  void setColumns(int columns);
  int columns() const;
  int rowCount() const;
};
