// Measures what one store notification costs the shown dashboard, from the
// notification to the end of the refresh and of the repaint it causes:
//   - unchanged data (a sync that brought nothing new),
//   - new figures (tiles and chart change, the recent rows stay),
//   - new recent rows (the table is rebuilt),
// each the median and the worst of many runs on a 1360 x 840 window, after a
// few warm-up rounds. Then, with 20,000 cached reports and patients (or the
// size given: 50000, 100000):
//   - the shell's switch to the dashboard until its first recent row is
//     painted,
//   - one report changed as an operation changes one: the store's recount of
//     the figures on the UI thread, and that recount with the notification,
//     the refresh and the repaint of the shown dashboard.
// Run with QT_QPA_PLATFORM=offscreen or under xvfb-run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/dashboard_bench/dashboard_bench [runs] [size]
#include "bench_support.h"
#include "models/clock.h"
#include "services/store/erp_store.h"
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

// A lab's cache: `count` reports over as many patients, a fifth of them today;
// `round` changes the amounts paid of one report in fifty.
void fillLab(ErpStore &store, int count, int round = 0) {
  static const char *statuses[] = {"sample_collected", "in_progress", "completed", "verified", "delivered"};
  const QDateTime now = Clock::now();
  QList<PatientModel> patients;
  QList<DiagnosticReportModel> reports;
  patients.reserve(count);
  reports.reserve(count);
  for (int i = 0; i < count; ++i) {
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("Patient %1").arg(i + 1);
    p.phone = QStringLiteral("98450%1").arg(i, 5, 10, QLatin1Char('0'));
    patients.append(p);
    DiagnosticReportModel r;
    r.id = i + 1;
    r.patientId = p.id;
    r.patient = p;
    r.reportNumber = QStringLiteral("QOR-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    r.status = QString::fromLatin1(statuses[i % 5]);
    r.totalAmount = 1200;
    r.paidAmount = i % 3 ? 1200 : 600;
    if (round && i % 50 == round % 50) r.paidAmount = 0;
    r.createdAt = now.addSecs(-qint64(i % 5 ? 86400 * (1 + i % 300) : 60 * (i % 600))).toString(Qt::ISODateWithMs);
    for (int k = 0; k < 4; ++k) {
      DiagnosticReportItemModel line;
      line.id = qint64(i) * 4 + k + 1;
      line.testName = QStringLiteral("Test %1").arg(k);
      r.items.append(line);
    }
    reports.append(r);
  }
  ErpStoreBenchAccess::setPatients(store, std::move(patients));
  ErpStoreBenchAccess::setReports(store, std::move(reports));
  ErpStoreBenchAccess::recountDashboard(store);
}

// The same lists made but not yet in the store.
std::function<void()> newLab(ErpStore &store, int count, int round) {
  ErpStore made;
  fillLab(made, count, round);
  auto patients = std::make_shared<RecordList<PatientModel>>(made.patients());
  auto reports = std::make_shared<RecordList<DiagnosticReportModel>>(made.reports());
  return [&store, patients, reports] {
    ErpStoreBenchAccess::setPatients(store, std::move(*patients));
    ErpStoreBenchAccess::setReports(store, std::move(*reports));
  };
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
  bench::GuiBench gui(argc, argv);
  const bench::Args arg = bench::args(argc, argv, 40);
  const int runs = std::max(3, arg.runs);

  ErpStore store;
  LabSession session;
  session.user.name = QStringLiteral("Asha Verma");
  session.lab.name = QStringLiteral("Sunrise");
  ErpStoreBenchAccess::setSession(store, session);
  ErpStoreBenchAccess::setDashboard(store, dashboard(0, false));
  DashboardScreen screen(
      store, [](ShellPage) {}, [](const DiagnosticReportModel &) {});
  screen.resize(1360 - 244, 840 - 64 - 40);
  screen.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  const Figures same = measure(store, screen, runs, [](int) {});
  const Figures figures = measure(
      store, screen, runs, [&](int round) { ErpStoreBenchAccess::setDashboard(store, dashboard(round, false)); });
  const Figures rows = measure(store, screen, runs,
                               [&](int round) { ErpStoreBenchAccess::setDashboard(store, dashboard(round, true)); });
  std::printf("dashboard refresh on a notification (%d runs, median / worst):\n", runs);
  std::printf("  unchanged data     %7.2f ms / %7.2f ms\n", same.median, same.worst);
  std::printf("  new figures        %7.2f ms / %7.2f ms\n", figures.median, figures.worst);
  std::printf("  new recent rows    %7.2f ms / %7.2f ms\n", rows.median, rows.worst);

  // A large lab's cache.
  fillLab(store, arg.size);
  std::printf("cached reports and patients: %d\n", arg.size);
  bench::printLoad();
  const auto recentRow = [](QWidget *page) -> QWidget * {
    QWidget *table = page ? page->findChild<QWidget *>(QStringLiteral("recentTable")) : nullptr;
    QWidget *name = table ? table->findChild<QWidget *>(QStringLiteral("recentName")) : nullptr;
    return name && name->isVisible() ? name : nullptr;
  };
  const std::vector<double> switches = bench::shellVisits(store, ShellPage::dashboard, std::min(runs, 10), recentRow);
  bench::report("shell switch until the first recent row painted", switches, 100);

  // One report changed, then the recount an operation runs.
  std::vector<double> recount, whole;
  const int n = int(store.reports().size());
  for (int i = -3; i < runs; ++i) {
    const int at = (i + 3) * 7919 % n;
    DiagnosticReportModel r = store.reports().at(at);
    r.paidAmount = r.paidAmount > 0 ? 0 : r.totalAmount;
    QElapsedTimer t;
    t.start();
    ErpStoreBenchAccess::replaceReport(store, at, std::move(r));
    ErpStoreBenchAccess::recountDashboard(store);
    const double counted = bench::ms(t);
    ErpStoreBenchAccess::notify(store);
    QCoreApplication::processEvents();
    screen.repaint();
    QCoreApplication::processEvents();
    if (i >= 0) {
      recount.push_back(counted);
      whole.push_back(bench::ms(t));
    }
  }
  bench::report("recount on the UI thread, one report changed", recount, 5);
  bench::report("  with notification, refresh and repaint", whole, 16);

  // The reports and patients lists arriving whole while the dashboard is
  // shown (a fetch's answer, a bootstrap, the local database).
  // The anchor: a turn and a repaint of the same screen with nothing changed.
  std::vector<double> arrived, arrivedRecount, bare;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    screen.repaint();
    bare.push_back(bench::ms(t));
  }
  for (int i = 0; i < std::min(runs, 5); ++i) {
    const std::function<void()> put = newLab(store, arg.size, i + 1);
    arrived.push_back(bench::wholeListArrives(store, screen, put, arrivedRecount));
  }
  const double anchor = bench::median(bare);
  bench::report("whole lists arrived: longest UI-thread turn", arrived, 16, "bare repaint", anchor);
  bench::report("whole lists arrived: dashboard recount", arrivedRecount, 5, "bare repaint", anchor);
  return 0;
}
