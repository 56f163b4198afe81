#pragma once
// What the page benchmarks share: timing, the printed figures, a signed-in
// store filled with generated records, and the shell's switch to a page.
// Each benchmark is its own program, so everything here is inline.
#include "bench_network.h"
#include "models/clock.h"
#include "models/session.h"
#include "pages/shell/shell_page.h"
#include "services/aside_run.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_theme.h"
#include "theme/erp_virtual_rows.h"
#include "ui/shell_screen.h"

#include <QApplication>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The store's caches filled directly, as a sync would leave them.
struct ErpStoreBenchAccess {
  static void setSession(ErpStore &s, LabSession session) { s.m_session = std::move(session); }
  // As the store's fetches do, the replaced list is let go on a worker.
  static void setPatients(ErpStore &s, RecordList<PatientModel> v) {
    Async::letGoOnWorker(std::exchange(s.m_lists.patients, std::move(v)));
  }
  static void setReports(ErpStore &s, RecordList<DiagnosticReportModel> v) {
    Async::letGoOnWorker(std::exchange(s.m_lists.reports, std::move(v)));
  }
  static void setTests(ErpStore &s, QList<TestCatalogItem> v) { s.m_lists.tests = std::move(v); }
  static void setCategories(ErpStore &s, QList<TestMasterCategoryModel> v) {
    s.m_lists.testMasterCategories = std::move(v);
  }
  static void setSamples(ErpStore &s, QList<SampleTrackingModel> v) { s.m_lists.samples = std::move(v); }
  static void setDoctors(ErpStore &s, QList<ReferralDoctorModel> v) { s.m_lists.doctors = std::move(v); }
  static void setDashboard(ErpStore &s, DashboardData d) { s.m_lists.dashboard = std::move(d); }
  static void setCommissions(ErpStore &s, QList<DoctorCommissionModel> v) { s.m_lists.commissions = std::move(v); }
  static QList<DoctorCommissionModel> &commissions(ErpStore &s) { return s.m_lists.commissions; }
  static void recountDashboard(ErpStore &s) { s.syncDashboardFromLocalState(); }
  // A report changed as the store's operations change one: replaced in place.
  static void replaceReport(ErpStore &s, qsizetype index, DiagnosticReportModel r) {
    s.m_lists.reports.replace(index, std::move(r));
  }
  static void notify(ErpStore &s) { s.notify(); }
};

namespace bench {

// A widgets program for a bench: Qt's offscreen platform unless another is
// asked for, the program's theme, and a scratch home folder so that no
// profile of the user's is read or written.
class GuiBench {
public:
  GuiBench(int &argc, char **argv) : m_platform(offscreenUnlessAsked()), app(argc, argv) {
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("USERPROFILE", home.path().toUtf8());
    ErpTheme::build().apply(app);
  }

private:
  static bool offscreenUnlessAsked() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }
  bool m_platform;

public:
  QApplication app;
  QTemporaryDir home;
};

inline double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A whole list arriving while a page is shown, as a fetch's answer, a
// bootstrap or the local database gives it: `replace` puts the new list in
// the store (made before the clock starts, as its reading is the fetch's or
// the load's), then the store's recount of the dashboard (timed apart into
// `recount`), the notification, and two seconds of the event loop with a
// repaint of `window` after each turn. Gives the UI thread's longest turn,
// the recount included.
inline double wholeListArrives(ErpStore &store, QWidget &window, const std::function<void()> &replace,
                               std::vector<double> &recount,
                               const std::function<double(qint64 sinceArrivedMs)> &eachTurn = {}) {
  // eachTurn, when given, runs after each turn's repaint (a key typed while
  // the page still works on the new list, say); the time it returns counts
  // as a turn of its own.
  QElapsedTimer t;
  t.start();
  replace();
  QElapsedTimer counted;
  counted.start();
  ErpStoreBenchAccess::recountDashboard(store);
  recount.push_back(ms(counted));
  ErpStoreBenchAccess::notify(store);
  double longest = ms(t);
  QElapsedTimer span;
  span.start();
  while (span.elapsed() < 2000) {
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents();
    window.repaint();
    longest = std::max(longest, ms(turn));
    if (eachTurn) longest = std::max(longest, eachTurn(span.elapsed()));
  }
  return longest;
}

// One line: the median and the range of the runs, the ratio of the median to
// the target, and whether the worst run met it (a lab meets every run, not
// the median).
inline void report(const char *what, std::vector<double> samples, double budget) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  const double mid = samples[samples.size() / 2];
  std::printf("%-46s median %7.2f ms  range %7.2f-%7.2f ms  target < %g ms  ratio %5.2f  %s\n", what, mid,
              samples.front(), samples.back(), budget, mid / budget,
              samples.back() < budget ? "met"
              : mid < budget          ? "median met, worst MISSED"
                                      : "MISSED");
}

// The same line with the anchor of this run beside it: what the figure is
// measured against on this machine at this moment (a bare repaint, a warm
// parse, the requests alone), and the figure's ratio to it.
inline void report(const char *what, std::vector<double> samples, double budget, const char *anchorName,
                   double anchor) {
  report(what, samples, budget);
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  std::printf("%-46s   anchor (%s) %7.2f ms  figure/anchor %6.2fx\n", "", anchorName, anchor,
              anchor > 0 ? samples[samples.size() / 2] / anchor : 0.0);
}

// A signed-in session whose server never answers (port 9 is discard), so
// nothing a page asks for changes the generated records.
inline LabSession offlineSession() {
  LabSession session;
  session.baseUrl = QStringLiteral("http://127.0.0.1:9");
  session.user.name = QStringLiteral("Bench User");
  return session;
}

// The benchmarks' command line: [runs] [size], or --runs N / --size N in
// any order. The size is how many cached reports (and patients) the page
// benchmarks fill the store with: 20000, 50000 and 100000 are the sizes of
// a busy lab's first months, half year and year.
//
// --dates past (the default) spreads the generated reports' dates evenly over
// the year before today, as a lab's own year is; --dates ahead keeps the
// older spread, from 60 days ago onwards at one report every 260 s, which at
// 100,000 reports puts 80 % of them in the future (a second case: the
// date filters then hold almost nothing of the year ahead's records).
enum class DateSpread { pastYear, yearAhead };
struct Args {
  int runs;
  int size;
  DateSpread dates = DateSpread::pastYear;
};
inline const char *datesName(DateSpread d) { return d == DateSpread::pastYear ? "past year" : "year ahead"; }
inline Args args(int argc, char **argv, int runs, int size = 20000) {
  Args a{runs, size};
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dates" && i + 1 < argc) {
      a.dates = std::string(argv[++i]) == "ahead" ? DateSpread::yearAhead : DateSpread::pastYear;
    } else if ((arg == "--runs" || arg == "--size") && i + 1 < argc) {
      (arg == "--runs" ? a.runs : a.size) = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      (positional++ == 0 ? a.runs : a.size) = std::max(1, std::atoi(arg.c_str()));
    }
  }
  return a;
}

// The creation time of generated record `i` of `count`, newest last.
inline QString createdAt(int i, int count, DateSpread spread) {
  static const QDateTime now = Clock::now();
  if (spread == DateSpread::yearAhead) return now.addDays(-60).addSecs(qint64(i) * 260).toString(Qt::ISODateWithMs);
  const qint64 year = 365LL * 86400;
  const qint64 back = count > 1 ? year - year * qint64(i) / qint64(count - 1) : 0;
  return now.addSecs(-back).toString(Qt::ISODateWithMs);
}

// Notes the first paint event of the widget it watches.
struct PaintSeen : QObject {
  bool seen = false;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) seen = true;
    return false;
  }
};

// Runs the event loop until the widget `firstRow` finds (the page's first
// row, or null while there is none) has been painted: what a person waits
// for before the rows are in view. Gives false after five seconds.
inline bool untilFirstRowPainted(QWidget *page, const std::function<QWidget *(QWidget *page)> &firstRow) {
  PaintSeen painted;
  QPointer<QWidget> watched;
  QElapsedTimer limit;
  limit.start();
  while (!painted.seen && limit.elapsed() < 5000) {
    QCoreApplication::processEvents();
    QWidget *row = firstRow(page);
    if (row && row != watched) {
      if (watched) watched->removeEventFilter(&painted);
      watched = row;
      row->installEventFilter(&painted);
      // A row already painted before it was watched paints again now.
      if (!row->visibleRegion().isEmpty()) row->update();
    }
  }
  if (watched) watched->removeEventFilter(&painted);
  return painted.seen;
}

// A scratch profile for the bench's files (settings, the local database,
// printouts) for as long as it lives, with printing told it runs unattended.
class ScratchProfile {
public:
  ScratchProfile() {
    qputenv("USERPROFILE", m_dir.path().toUtf8());
    qputenv("APPDATA", m_dir.path().toUtf8());
    qputenv(DesktopPrintService::kTestRunVariable, "1");
  }

private:
  QTemporaryDir m_dir;
};

// The first row of a table of virtual rows named `name` inside the page.
inline std::function<QWidget *(QWidget *)> virtualRow(const char *name) {
  return [name](QWidget *page) -> QWidget * {
    auto *table = page ? page->findChild<ErpVirtualRows *>(QString::fromLatin1(name)) : nullptr;
    if (!table) return nullptr;
    const QList<QWidget *> rows = table->rowsInView();
    return rows.isEmpty() ? nullptr : rows.first();
  };
}

// The shell on the dashboard switching to `page`, timed until the page's
// first row has been painted, `runs` times (after one visit that is not
// timed: the first builds the page's lasting caches once).
inline std::vector<double> shellVisits(ErpStore &store, ShellPage page, int runs,
                                       const std::function<QWidget *(QWidget *page)> &firstRow) {
  std::vector<double> out;
  ErpShellScreen shell(store);
  shell.resize(1366, 768);
  shell.show();
  QApplication::processEvents();
  for (int i = -1; i < runs; ++i) {
    shell.navigateTo(page == ShellPage::dashboard ? ShellPage::patients : ShellPage::dashboard);
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    shell.navigateTo(page);
    const bool shown = untilFirstRowPainted(shell.currentPage(), firstRow);
    if (!shown) std::printf("  (no row was painted within 5 s)\n");
    if (i >= 0) out.push_back(ms(t));
  }
  return out;
}

// The first visit alone: the page and its caches built from nothing, timed
// from the click on a shell that has just shown its dashboard, with what the
// shell starts in the background when it opens (the Reports index, the
// picker's texts) as far along as it is at that moment: nothing waits for
// the thread pool, since a person who clicks at once does not either. A
// signed-in session has talked to the server by then, so the network and TLS
// libraries a first request loads (10-13 ms on the UI thread) are loaded;
// the bench's store has sent nothing yet.
inline double firstShellVisit(ErpStore &store, ShellPage page,
                              const std::function<QWidget *(QWidget *page)> &firstRow) {
  QSslConfiguration::defaultConfiguration();
  ErpShellScreen shell(store);
  shell.resize(1366, 768);
  shell.show();
  QApplication::processEvents();
  QElapsedTimer t;
  t.start();
  shell.navigateTo(page);
  untilFirstRowPainted(shell.currentPage(), firstRow);
  return ms(t);
}

// The machine is shared: the load average beside the figures.
inline void printLoad() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// Resident and peak memory of this process, in MB.
inline double statusMb(const char *field) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n);
  std::fclose(f);
  return kb / 1024.0;
}

} // namespace bench
