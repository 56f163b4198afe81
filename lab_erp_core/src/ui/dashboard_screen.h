#pragma once
// Dashboard: greets the user, shows the lab's headline figures as tiles,
// recent patients (or recent reports), a seven-day chart of tests and
// reports, the test distribution as a ring and quick ways into the daily
// pages. Its cards are built once; a store notification (coalesced to one per
// event-loop turn) sets the tile values, the announcement and the chart data
// in place and fills again only the recent rows whose values changed, so the
// scroll positions and a press in progress survive a refresh. While hidden it
// only notes that it is out of date, and redraws once when shown.
#include "pages/dashboard/dashboard_figures.h"
#include "pages/page_kit/drawn_value.h"
#include "pages/shell/shell_page.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class ErpDataTableScroll;
class ErpStore;
class ErpTextLabel;
class ErpWrappedLabel;
class ErpCardFrame;
class StatusPill;
class WebSquareActionButton;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class RefreshGate;
class WebGradientKpiCard;
class DashboardBarChart;
class DashboardDonutChart;

class DashboardScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DashboardScreen)
public:
  using NavigateCallback = std::function<void(ShellPage)>;
  using OpenReportCallback = std::function<void(const DiagnosticReportModel &)>;
  DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                  QWidget *parent = nullptr);

  // Sets every section from the store; what did not change is left alone.
  void refresh();
  QScrollArea *scrollArea() const { return m_scroll; }
  // The recent table's sideways scroller (none while the table is empty).
  ErpDataTableScroll *recentScroller() const;
  // How many times the recent rows were drawn again (built whole, or the
  // changed ones filled in place), and how many rows were filled in place.
  int recentBuildCount() const { return m_recentBuilds; }
  int recentRowFillCount() const { return m_recentRowFills; }
  const DashboardFigures &drawnFigures() const { return m_drawn.value(); }
  // Whether a store change came while the page was hidden (it redraws when shown).
  bool isOutOfDate() const { return m_outOfDate; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void buildContent();
  QWidget *buildWelcomeCard();
  QWidget *buildRecentPatientsCard();
  QWidget *buildTestStatisticsCard();
  QWidget *buildQuickActionsCard();
  QWidget *buildLabOverviewCard();
  QWidget *buildPromoCard();
  // The widgets of one recent row, made once and filled from its values
  // (the name's caption, the phone and the tests only in patient rows, the
  // report number only in report rows).
  struct RecentRowCells {
    QList<QWidget *> cells; // the row's cells in the grid, taken off together
    ErpTextLabel *number = nullptr;
    ErpTextLabel *name = nullptr;
    ErpTextLabel *caption = nullptr;
    ErpTextLabel *phone = nullptr;
    ErpWrappedLabel *tests = nullptr;
    ErpTextLabel *reportNumber = nullptr;
    StatusPill *pill = nullptr;
    WebSquareActionButton *action = nullptr;
  };
  void setRecentRows(const DashboardFigures &figures);
  RecentRowCells addRecentPatientRow(int index);
  RecentRowCells addRecentReportRow(int index);
  void fillRecentRow(const RecentRowCells &row, const DashboardRecentRow &values);
  // The action of recent row `index`, on the values it shows now.
  void recentAction(int index);
  void setOverview(const DashboardFigures &figures);
  void navigate(ShellPage page);

  ErpStore &m_store;
  NavigateCallback m_onNavigate;
  OpenReportCallback m_onOpenReport;
  RefreshGate *m_gate = nullptr;
  DrawnValue<DashboardFigures> m_drawn;
  int m_recentBuilds = 0;
  int m_recentRowFills = 0;
  bool m_outOfDate = false;

  QScrollArea *m_scroll = nullptr;
  QWidget *m_announcementBlock = nullptr;
  ErpCardFrame *m_announcement = nullptr;
  ErpWrappedLabel *m_announcementText = nullptr;
  ErpTextLabel *m_greeting = nullptr;
  ErpWrappedLabel *m_welcomeSubtitle = nullptr;
  QList<WebGradientKpiCard *> m_tiles;
  // Recent table: the empty text or the scroller around the grid of rows.
  ErpTextLabel *m_recentEmpty = nullptr;
  ErpDataTableScroll *m_recentScroll = nullptr;
  QGridLayout *m_recentGrid = nullptr;
  bool m_recentHeadingsArePatients = false;
  QList<RecentRowCells> m_recentRows;
  QList<DashboardRecentRow> m_recentValues; // what the rows show
  // Chart and ring: their empty texts or the drawings.
  ErpTextLabel *m_chartEmpty = nullptr;
  DashboardBarChart *m_chart = nullptr;
  ErpWrappedLabel *m_overviewEmpty = nullptr;
  DashboardDonutChart *m_ring = nullptr;
  QWidget *m_overviewLegend = nullptr;
  QVBoxLayout *m_overviewLegendColumn = nullptr;
};

// The ring chart of the lab overview.
class DashboardDonutChart final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DashboardDonutChart)
public:
  using Segment = std::pair<QColor, double>;
  DashboardDonutChart(QList<Segment> segments, const QString &centre, QWidget *parent = nullptr);
  void setData(QList<Segment> segments, const QString &centre);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QList<Segment> m_segments;
  QString m_centre;
};

// The seven-day bar chart of tests and reports.
class DashboardBarChart final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DashboardBarChart)
public:
  using Column = DashboardChartColumn;
  DashboardBarChart(QList<Column> columns, double scale, QWidget *parent = nullptr);
  void setData(QList<Column> columns, double scale);
  const QList<Column> &columns() const { return m_columns; }
  double scale() const { return m_scale; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QList<Column> m_columns;
  double m_scale;
};
