// Measures what one store notification costs the shown dashboard, from the
// notification to the end of the refresh and of the repaint it causes:
//   - unchanged data (a sync that brought nothing new),
//   - new figures (tiles and chart change, the recent rows stay),
//   - new recent rows (the table is rebuilt),
// each the median and the worst of many runs on a 1360 x 840 window, after a
// few warm-up rounds. Run with QT_QPA_PLATFORM=offscreen or under xvfb-run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/dashboard_bench/dashboard_bench [runs]
#include "bench_support.h"
#include "services/store/erp_store.h"
#include "theme/erp_theme.h"
#include "ui/dashboard_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The bench reaches the store's private state the same way the tests do.
namespace {

DashboardData dashboard(int round, bool newRows) {
  DashboardData d;
  d.patientCount = 1284 + round;
  d.todayPatientCount = 18;
  d.reportCount = 942;
  d.testsPerformedCount = 3120 + round;
  d.reportsReadyCount = 876;
  d.pendingReportsCount = 66;
  d.todayRevenue = 18450 + round;
  d.totalRevenue = 1245000;
  d.totalDue = 23400;
  d.labels = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  d.tests = {42, 55, 38, 61, 70, 48, 30 + round % 5};
  d.reports = {35, 50, 30, 58, 66, 40, 22};
  for (int i = 0; i < 3; ++i) {
    d.labOverviewChart.append(Json{{"label", "Section " + std::to_string(i)}, {"pct", 30 + i}});
  }
  for (int i = 0; i < 10; ++i) {
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("UHID-%1").arg(100 + i);
    p.name = QStringLiteral("Patient %1").arg(i + (newRows ? round : 0));
    p.phone = QStringLiteral("98200%1").arg(10000 + i);
    p.reportsCount = i;
    d.recentPatients.append(p);
    DiagnosticReportModel r;
    r.id = 500 + i;
    r.patientId = p.id;
    r.reportNumber = QStringLiteral("R-%1").arg(500 + i);
    r.status = i % 2 ? QStringLiteral("verified") : QStringLiteral("pending");
    d.recentReports.append(r);
  }
  d.announcements.append(Json{{"title", "Maintenance"}, {"message", "Cloud sync pauses at 02:00."}});
  return d;
}

struct Figures {
  double median;
  double worst;
};

Figures measure(ErpStore &store, DashboardScreen &screen, int runs, const std::function<void(int)> &change) {
  std::vector<double> ms;
  for (int i = -5; i < runs; ++i) {
    change(i + 10);
    QElapsedTimer t;
    t.start();
    ErpStoreBenchAccess::notify(store);
    // The coalesced refresh, then the repaint it asked for.
    QCoreApplication::processEvents();
    screen.repaint();
    QCoreApplication::processEvents();
    if (i >= 0) ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("APPDATA", home.path().toUtf8());
  qputenv("USERPROFILE", home.path().toUtf8());
  QApplication app(argc, argv);
  ErpTheme::build().apply(app);
  const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 40;

  ErpStore store;
  LabSession session;
  session.user.name = QStringLiteral("Asha Verma");
  session.lab.name = QStringLiteral("Sunrise");
  ErpStoreBenchAccess::setSession(store, session);
  ErpStoreBenchAccess::setDashboard(store, dashboard(0, false));
  DashboardScreen screen(store, [](ShellPage) {}, [](const DiagnosticReportModel &) {});
  screen.resize(1360 - 244, 840 - 64 - 40);
  screen.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  const Figures same = measure(store, screen, runs, [](int) {});
  const Figures figures = measure(store, screen, runs, [&](int round) {
    ErpStoreBenchAccess::setDashboard(store, dashboard(round, false));
  });
  const Figures rows = measure(store, screen, runs, [&](int round) {
    ErpStoreBenchAccess::setDashboard(store, dashboard(round, true));
  });
  std::printf("dashboard refresh on a notification (%d runs, median / worst):\n", runs);
  std::printf("  unchanged data     %7.2f ms / %7.2f ms\n", same.median, same.worst);
  std::printf("  new figures        %7.2f ms / %7.2f ms\n", figures.median, figures.worst);
  std::printf("  new recent rows    %7.2f ms / %7.2f ms\n", rows.median, rows.worst);
  return 0;
}
