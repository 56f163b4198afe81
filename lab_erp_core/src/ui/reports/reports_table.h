#pragma once
// The reports table: a light header band with the six column titles and one
// ReportRowWidget per report, at least 940 px wide (the directory wraps it
// in an ErpDataTableScroll): a 1920 px screen at 150 % leaves it about 970,
// where the row actions take two lines and the report number still reads
// whole. setRows redraws only the rows whose values
// changed, in the widgets they already have.
#include "ui/reports/report_row_widget.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

class ReportsTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportsTable)
public:
  static constexpr int kMinimumWidth = 940;

  explicit ReportsTable(ReportRowActions actions, QWidget *parent = nullptr);

  void setRows(const QList<ReportRow> &rows);
  const QList<ReportRowWidget *> &rowWidgets() const { return m_rowWidgets; }
  // How many rows were built or redrawn so far (rows left alone are not counted).
  int rowsRedrawn() const { return m_rowsRedrawn; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  ReportRowActions m_actions;
  QVBoxLayout *m_rows;
  QList<ReportRowWidget *> m_rowWidgets;
  int m_rowsRedrawn = 0;
};
