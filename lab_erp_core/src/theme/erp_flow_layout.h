#pragma once
// Items side by side, wrapping onto further runs when the width runs out.
#include <QLayout>
#include <QList>

class ErpFlowLayout : public QLayout {
public:
  ErpFlowLayout(double spacing, double runSpacing, QWidget *parent = nullptr);
  ~ErpFlowLayout() override;

  // Right-aligned runs (the actions at the end of a header row).
  void setAlignRight(bool right);
  void setSpacings(double spacing, double runSpacing);

  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect &rect) override;

  // How many runs the items took at the last layout.
  int runCount() const { return m_runs; }

private:
  static QSize fitted(QLayoutItem *item, int width);
  int doLayout(const QRect &rect, bool apply) const;

  QList<QLayoutItem *> m_items;
  int m_spacing;
  int m_runSpacing;
  bool m_alignRight = false;
  mutable int m_runs = 0;
};
