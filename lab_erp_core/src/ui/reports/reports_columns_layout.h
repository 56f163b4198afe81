#pragma once
// The six columns of the reports table, shared by its header band and every
// row so their titles and cells line up. The widths come from
// ReportRowWidget::columnWidths for the space inside the margins and gaps:
// a function of the table's width alone, never of one row's contents.
#include <QLayout>
#include <QList>
#include <array>

class ReportsColumnsLayout : public QLayout {
public:
  static constexpr int kColumns = 6;

  ReportsColumnsLayout(QWidget *parent, const QMargins &margins, int spacing);
  ~ReportsColumnsLayout() override;

  // Columns are added left to right; each cell takes its item's alignment.
  void addCell(QWidget *cell, Qt::Alignment alignment = {});

  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem *takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect &rect) override;
  void invalidate() override;

private:
  std::array<int, kColumns> widthsFor(int outerWidth) const;
  int heightOfCells(int outerWidth) const;

  QList<QLayoutItem *> m_items;
  // The last height-for-width answer: a table pass asks each row many times.
  mutable int m_cachedWidth = -1;
  mutable int m_cachedHeight = -1;
};
