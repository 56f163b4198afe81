#pragma once
// Dashboard: greets the user, shows the lab's headline figures as tiles,
// recent patients (or recent reports), a seven-day chart of tests and
// reports, the test distribution as a ring and quick ways into the daily
// pages. It keeps no data of its own: every figure is read from the store
// when the screen redraws, which it does in place on every store change,
// keeping its scroll position.
#include "models/json.h"
#include "models/patient_records.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class ErpStore;
class QScrollArea;

class DashboardScreen : public QWidget {
  Q_OBJECT
public:
  using NavigateCallback = std::function<void(int)>;
  using OpenReportCallback = std::function<void(const DiagnosticReportModel &)>;
  DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                  QWidget *parent = nullptr);

  // Redraws every section from the store, keeping the scroll position.
  void refresh();
  QScrollArea *scrollArea() const { return m_scroll; }

  // One ring segment of the lab overview: colour, label and percentage.
  struct OverviewSegment {
    QColor color;
    QString label;
    int pct = 0;
  };
  static QList<OverviewSegment> overviewSegments(const QList<Json> &chart);
  static int tileColumns(double width);
  // A chart bar's height for a value on the scale m.
  static double barHeight(double value, double scale);
  // The text of the first announcement.
  static QString announcementText(const Json &announcement);

private:
  QWidget *buildContent();
  QWidget *buildRecentPatientsCard();
  // The cells of one recent-patient row, in column order.
  QList<QWidget *> recentPatientCells(int number, const PatientModel &patient);
  QWidget *buildTestStatisticsCard();
  QWidget *buildQuickActionsCard();
  QWidget *buildLabOverviewCard();
  QWidget *buildPromoCard();
  QString money(double amount) const;

  ErpStore &m_store;
  NavigateCallback m_onNavigate;
  OpenReportCallback m_onOpenReport;
  QScrollArea *m_scroll;
};

// The ring chart of the lab overview.
class DashboardDonutChart : public QWidget {
  Q_OBJECT
public:
  using Segment = std::pair<QColor, double>;
  DashboardDonutChart(QList<Segment> segments, const QString &centre, QWidget *parent = nullptr);
  // The arcs drawn: start angle and sweep in radians, clockwise from 12 o'clock.
  struct Arc {
    double start;
    double sweep;
  };
  static QList<Arc> arcs(const QList<Segment> &segments);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QList<Segment> m_segments;
  QString m_centre;
};

// The seven-day bar chart of tests and reports.
class DashboardBarChart : public QWidget {
  Q_OBJECT
public:
  struct Column {
    QString label;
    double tests = 0;
    double reports = 0;
  };
  DashboardBarChart(QList<Column> columns, double scale, QWidget *parent = nullptr);
  const QList<Column> &columns() const { return m_columns; }
  double scale() const { return m_scale; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QList<Column> m_columns;
  double m_scale;
};
