#pragma once
// The reports directory: four figure tiles, then the card "Diagnostic Test
// Reports Directory" with the status pills, the filter toolbar, the table (or
// the loading text, or the empty view) and the pager, in a scrolling area.
// Built once; refresh() sets values and rebuilds only table rows that changed.
#include "pages/reports/reports_directory.h"
#include "ui/reports/report_row_widget.h"

#include <QList>
#include <QWidget>
#include <functional>

class ErpDataTableScroll;
class ErpTextLabel;
class QAbstractButton;
class QPushButton;
class QScrollArea;
class ReportsFilterToolbar;
class ReportsLoadingBar;
class ReportsMetricCard;
class ReportsScreenState;
class ReportsStatusPill;
class ReportsTable;
class WebResponsiveGrid;

struct ReportsDirectoryActions {
  std::function<void()> exportCsv;
  std::function<void()> createReport;
  std::function<void()> newPatient;
  ReportRowActions rows;
};

class ReportsDirectoryView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportsDirectoryView)
public:
  ReportsDirectoryView(ReportsScreenState &state, ReportsDirectoryActions actions, QWidget *parent = nullptr);

  // Shows `directory` (worked out by the state) and the loading flag.
  void refresh(const ReportsDirectory &directory);
  // The export button shows a busy state while an export runs.
  void setExporting(bool exporting);

  ReportsTable *table() const { return m_table; }
  ReportsFilterToolbar *toolbar() const { return m_toolbar; }
  QScrollArea *scrollArea() const { return m_scroll; }

private:
  QWidget *buildTiles();
  QWidget *buildCard();
  QWidget *buildEmptyState();
  QWidget *buildFooter();

  ReportsScreenState &m_state;
  ReportsDirectoryActions m_actions;
  QScrollArea *m_scroll;
  WebResponsiveGrid *m_tiles;
  ReportsMetricCard *m_today;
  ReportsMetricCard *m_pending;
  ReportsMetricCard *m_verified;
  ReportsMetricCard *m_due;
  QList<ReportsStatusPill *> m_pills;
  ReportsFilterToolbar *m_toolbar;
  ReportsLoadingBar *m_loadingBar;
  ErpDataTableScroll *m_tableScroll;
  ReportsTable *m_table;
  ErpTextLabel *m_loadingText;
  QWidget *m_empty;
  QWidget *m_footer;
  ErpTextLabel *m_footerText;
  QWidget *m_pager;
  QPushButton *m_previous;
  QPushButton *m_next;
  ErpTextLabel *m_pageBadge;
  QPushButton *m_export;
  QList<ReportRow> m_drawnRows;
};
