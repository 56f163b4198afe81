// Times the Reports page over a large cache: 20,000 reports of 8 lines each
// (or the size given: 50000, 100000).
//
//   first frame   the shell on the dashboard switches to Reports, until the
//                 first row of the directory has been painted; the first
//                 visit alone (the page's widgets and caches made from
//                 nothing, the index the shell prepares made); also the
//                 page alone in a new window, until its first row has been
//                 painted
//   keystroke     one character typed into the search box, the page's local
//                 filter and the repaint it causes
//   report change one report changed while the page is shown: the
//                 notification, the page's refresh and its repaint
//   filter change one selector change: recount, refilter and repaginate
//                 (ReportsScreenState::directory) and the redraw it causes
//   search        one debounced search reload's local part
//   CSV export    writing every report to a file
//
// The store's client points at a closed local port, so the reloads the page
// starts end at once without reaching any server.
//
//   QT_QPA_PLATFORM=offscreen build/bench/reports_bench/reports_bench [runs] [size]
#include "bench_support.h"
#include "models/clock.h"
#include "pages/reports/reports_screen_state.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_theme.h"
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_directory_view.h"
#include "ui/reports/reports_screen.h"
#include "ui/shell_screen.h"
#include "services/api_client.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::ms;
using bench::report;

QList<DiagnosticReportModel> bigCache(int count, bench::DateSpread spread) {
  static const char *statuses[] = {"sample_collected", "in_progress", "completed", "verified", "approved"};
  static const char *payments[] = {"paid", "partial", "due"};
  static const char *tests[] = {"Complete Blood Count", "Lipid Profile",        "HbA1c",         "TSH",
                                "Liver Function Test",  "Kidney Function Test", "Urine Routine", "Vitamin D"};
  QList<DiagnosticReportModel> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    DiagnosticReportModel r;
    r.id = i + 1;
    r.reportNumber = QStringLiteral("QOR-2026-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("Patient %1").arg(i + 1);
    p.phone = QStringLiteral("98450%1").arg(i, 5, 10, QLatin1Char('0'));
    p.age = 20 + i % 60;
    r.patient = p;
    r.status = QString::fromLatin1(statuses[i % 5]);
    r.paymentStatus = QString::fromLatin1(payments[i % 3]);
    r.totalAmount = 1200;
    r.paidAmount = i % 3 == 0 ? 1200 : i % 3 == 1 ? 600 : 0;
    r.referredBy = i % 4 ? QStringLiteral("Dr. Doctor %1").arg(i % 40) : QStringLiteral("Self");
    r.createdAt = bench::createdAt(i, count, spread);
    for (int k = 0; k < 8; ++k) {
      DiagnosticReportItemModel line;
      line.id = qint64(i) * 8 + k + 1;
      line.testName = QString::fromLatin1(tests[k]);
      line.price = 150;
      r.items.append(line);
    }
    out.append(r);
  }
  return out;
}

template <typename T> T await(QCoro::Task<T> task) {
  std::optional<T> value;
  auto runner = [](QCoro::Task<T> t, std::optional<T> &v) -> QCoro::Task<> { v = co_await std::move(t); };
  auto started = runner(std::move(task), value);
  while (!value) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return *value;
}

// The directory's first row on screen.
QWidget *firstReportRow(QWidget *page) {
  if (!page) return nullptr;
  for (ReportRowWidget *row : page->findChildren<ReportRowWidget *>())
    if (row->isVisible()) return row;
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  ErpTheme::build().apply(app);
  const bench::Args arg = bench::args(argc, argv, 5);
  const int runs = arg.runs;
  const bench::ScratchProfile profile;

  ErpStore store;
  store.api().configure(QStringLiteral("http://127.0.0.1:9"));
  QList<ReferralDoctorModel> doctors;
  for (int d = 0; d < 40; ++d) {
    ReferralDoctorModel doc;
    doc.id = d + 1;
    doc.name = QStringLiteral("Dr. Doctor %1").arg(d);
    doctors.append(doc);
  }
  const QList<DiagnosticReportModel> cache = bigCache(arg.size, arg.dates);
  ErpStoreBenchAccess::setSession(store, bench::offlineSession());
  ErpStoreBenchAccess::setReports(store, cache);
  ErpStoreBenchAccess::setDoctors(store, doctors);
  std::printf("cached reports: %lld of %lld lines each, dates over the %s\n", (long long)store.reports().size(),
              (long long)cache.first().items.size(), bench::datesName(arg.dates));

  bench::printLoad();
  // First frame as a user meets it: the shell is on the dashboard and
  // switches to Reports, until the directory's first row is painted.
  const double firstVisit = bench::firstShellVisit(store, ShellPage::reports, firstReportRow);
  const std::vector<double> shellFrame = bench::shellVisits(store, ShellPage::reports, runs, firstReportRow);

  // Keystrokes in the search box of the page the shell shows, each with the
  // local filter and the repaint it causes, told apart by kind: the first
  // character into an empty box, the narrowing ones after it, a widening
  // one (the last word taken away at once), a backspace, and the box
  // cleared.
  std::vector<double> firstKeys, narrowKeys, widenKeys, backKeys, clearKeys, changes;
  std::vector<double> wholeFrame, wholeRecount, wholeNextKey, wholeDuringKey, bareRepaint;
  {
    ErpShellScreen shell(store);
    shell.resize(1366, 768);
    shell.show();
    shell.navigateTo(ShellPage::reports);
    bench::untilFirstRowPainted(shell.currentPage(), firstReportRow);
    // The search field wraps its line edit.
    auto *field = shell.currentPage()->findChild<QWidget *>(QStringLiteral("reportsSearch"));
    auto *box = field ? qobject_cast<QLineEdit *>(field) : nullptr;
    if (field && !box) box = field->findChild<QLineEdit *>();
    const auto timed = [&](const std::function<void()> &key) {
      QElapsedTimer t;
      t.start();
      key();
      QCoreApplication::processEvents();
      shell.repaint();
      return ms(t);
    };
    const auto settle = [] {
      for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    };
    // The anchor: a repaint of the same shell with nothing changed.
    for (int run = 0; run < 3 * runs; ++run) bareRepaint.push_back(timed([] {}));
    for (int run = 0; run < runs && box; ++run) {
      box->setFocus();
      const std::string typed = "patient 19";
      for (size_t c = 0; c < typed.size(); ++c) {
        const double took = timed([&] { QTest::keyClick(box, typed[c]); });
        (c == 0 ? firstKeys : narrowKeys).push_back(took);
      }
      settle();
      backKeys.push_back(timed([&] { QTest::keyClick(box, Qt::Key_Backspace); }));
      settle();
      // "patient 1" to "patient ": the last word selected and taken away.
      widenKeys.push_back(timed([&] {
        box->setSelection(8, box->text().size() - 8);
        QTest::keyClick(box, Qt::Key_Backspace);
      }));
      settle();
      clearKeys.push_back(timed([&] {
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keyClick(box, Qt::Key_Backspace);
      }));
      settle();
    }
    // One report changed as an operation changes one while the page is shown:
    // the notification, the page's refresh over the new list and the repaint.
    for (int run = 0; run < 3 * runs; ++run) {
      const qsizetype at = qsizetype(run) * 997 % store.reports().size();
      DiagnosticReportModel changed = store.reports().at(at);
      changed.status = run % 2 ? QStringLiteral("verified") : QStringLiteral("completed");
      QElapsedTimer t;
      t.start();
      ErpStoreBenchAccess::replaceReport(store, at, std::move(changed));
      ErpStoreBenchAccess::notify(store);
      for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
      shell.repaint();
      changes.push_back(ms(t));
    }
    // The whole reports list arriving while Reports is shown, as a fetch's
    // answer or a bootstrap gives it: a new list (every record a new value),
    // the store's recount of the dashboard's tallies, the notification, then
    // two seconds of the event loop with a repaint after each turn. The
    // figure is the UI thread's longest turn (recount included, as it runs
    // on the UI thread), then the next keystroke; the list itself is made
    // before the clock starts, as its reading is the fetch's or the load's.
    // A key typed while the new list's index is being made is timed too.
    for (int run = 0; run < runs; ++run) {
      QList<DiagnosticReportModel> made = bigCache(arg.size, arg.dates);
      for (qsizetype i = run; i < made.size(); i += 50) made[i].status = QStringLiteral("verified");
      RecordList<DiagnosticReportModel> arrived(std::move(made));
      bool keyed = false;
      const double longest = bench::wholeListArrives(
          store, shell, [&] { ErpStoreBenchAccess::setReports(store, std::move(arrived)); }, wholeRecount,
          [&](qint64 sinceArrived) {
            if (keyed || !box || sinceArrived <= 5) return 0.0;
            // One key typed early in the window, while the index is being
            // made, and taken back: its turn counts as the others do.
            keyed = true;
            box->setFocus();
            const double typed = timed([&] { QTest::keyClick(box, 'p'); });
            const double back = timed([&] { QTest::keyClick(box, Qt::Key_Backspace); });
            wholeDuringKey.push_back(std::max(typed, back));
            return wholeDuringKey.back();
          });
      wholeFrame.push_back(longest);
      if (box) {
        box->setFocus();
        wholeNextKey.push_back(timed([&] { QTest::keyClick(box, 'p'); }));
        settle();
        timed([&] { QTest::keyClick(box, Qt::Key_Backspace); });
        settle();
      }
    }
  }

  std::vector<double> firstFrame, filterLogic, filterRedraw, searchLogic, csv;
  // The pages share what they derive from the lists, as under the shell.
  DerivedLists derived;
  for (int run = 0; run < runs; ++run) {
    QWidget window;
    window.resize(1366, 768);
    QElapsedTimer t;
    t.start();
    auto *page = new ReportsScreen(store, derived, std::nullopt, {}, &window);
    page->resize(window.size());
    window.show();
    // Until the first row has been painted once.
    bench::untilFirstRowPainted(page, firstReportRow);
    firstFrame.push_back(ms(t));
    // Let the start-up reloads end (connection refused).
    while (page->state().loading) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    ReportsScreenState &state = page->state();
    const QStringList payments{QStringLiteral("due"), QStringLiteral("partial"), QStringLiteral("all")};
    for (const QString &p : payments) {
      state.paymentFilter = p;
      t.restart();
      const ReportsDirectory d = state.directory();
      filterLogic.push_back(ms(t));
      t.restart();
      page->directoryView()->refresh(d);
      QCoreApplication::processEvents();
      filterRedraw.push_back(ms(t));
    }
    state.searchText = QStringLiteral("patient 19");
    t.restart();
    const ReportsDirectory searched = state.directory();
    searchLogic.push_back(ms(t));
    state.searchText.clear();

    const QList<DiagnosticReportModel> all = store.reports().toList(); // what the page hands the export
    t.restart();
    const QString file = await(DesktopPrintService::exportReportsCsv(all));
    csv.push_back(ms(t));
    QFile::remove(file);
    delete page;
  }
  const double anchor = bench::median(bareRepaint);
  report("first visit, from the click, background as is", {firstVisit}, 100, "bare repaint", anchor);
  report("shell switch until the first row painted", shellFrame, 100, "bare repaint", anchor);
  report("first key with its repaint", firstKeys, 16, "bare repaint", anchor);
  report("narrowing key with its repaint", narrowKeys, 16, "bare repaint", anchor);
  report("widening key (a word taken away)", widenKeys, 16, "bare repaint", anchor);
  report("backspace with its repaint", backKeys, 16, "bare repaint", anchor);
  report("clearing the box with its repaint", clearKeys, 16, "bare repaint", anchor);
  report("one report changed: refresh and repaint", changes, 16, "bare repaint", anchor);
  report("whole list arrived: longest UI-thread turn", wholeFrame, 16, "bare repaint", anchor);
  report("whole list arrived: dashboard recount", wholeRecount, 5, "bare repaint", anchor);
  report("whole list arrived: a key while indexing", wholeDuringKey, 16, "bare repaint", anchor);
  report("whole list arrived: the next keystroke", wholeNextKey, 16, "bare repaint", anchor);
  report("page alone, first row painted", firstFrame, 100);
  report("filter change: recount+filter+page", filterLogic, 16);
  report("filter change: with the redraw", filterRedraw, 16);
  report("debounced search: local part", searchLogic, 16);
  report("CSV export of every report", csv, 1000);
  return 0;
}
