#pragma once
// A row of sections with stretch factors that stands them one under the
// other below a breakpoint width (sections then take the full width).
#include <QList>
#include <QWidget>
#include <utility>

class QBoxLayout;

class ErpResponsiveBand final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpResponsiveBand)
public:
  // Takes over the widgets; a section with stretch 0 keeps its own width.
  ErpResponsiveBand(int breakpoint, const QList<std::pair<QWidget *, int>> &parts, int spacing = 16,
                    QWidget *parent = nullptr);
  bool isRow() const;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  int m_breakpoint;
  QBoxLayout *m_layout;
  QList<int> m_stretches;
};
