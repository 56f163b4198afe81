// How fast the test entry page is with a large lab: 20,000 cached patients
// and as many cached reports (or the size given: 50000, 100000) and a
// catalogue of 2,000 tests.
//
//   QT_QPA_PLATFORM=offscreen build/bench/test_entry_bench/test_entry_bench [runs] [size]
//
// Figures (median of the runs, milliseconds):
//   first frame   the shell switches to Test Entry until the first row of
//                 the test list has been painted
//   picker filter one keystroke's local filter over the cached patients and
//                 the list model taking the result
//   Day Sr.       counting today's reports
//   test filter   one keystroke in the test search: state, list and panel
//                 (narrowing keys; a backspace and a cleared box apart)
//   billing       one recompute of the bill (microseconds)
//   select test   ticking a test: state, list, chips and amounts, painted
//   whole lists   the patients and reports lists replaced whole while the
//                 page is shown: the UI thread's longest turn over two
//                 seconds, and the dashboard's recount in it
#include "bench_support.h"
#include "models/clock.h"
#include "pages/entry/patient_picker_state.h"
#include "pages/entry/entry_billing.h"
#include "pages/entry/entry_screen_state.h"
#include "services/store/erp_store.h"
#include "ui/shell_screen.h"
#include "ui/entry/entry_billing_panel.h"
#include "ui/entry/entry_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using bench::median;
using bench::ms;

const char *const kNames[] = {"Asha",  "Ravi", "Meena", "Kiran",  "Suresh",
                              "Priya", "Anil", "Divya", "Farhan", "Lakshmi"};
const char *const kCategories[] = {"Haematology", "Biochemistry", "Serology", "Microbiology",
                                   "Hormones",    "Immunology",   "Urine",    "Clinical Pathology"};

QList<PatientModel> patients(int n) {
  QList<PatientModel> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[i % 10])).arg(i);
    p.phone = QStringLiteral("98%1").arg(10000000 + i * 7);
    p.age = 20 + i % 60;
    out.append(std::move(p));
  }
  return out;
}

QList<DiagnosticReportModel> reports(int n, const QDate &today) {
  QList<DiagnosticReportModel> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    DiagnosticReportModel r;
    r.id = i + 1;
    r.reportNumber = QStringLiteral("REP-%1").arg(i + 1);
    const QDate day = today.addDays(-(i * 7919 % 365)); // spread over the past year
    r.createdAt = i % 3 == 0 ? QDateTime(day, QTime(8, 0)).toUTC().toString(Qt::ISODateWithMs)
                             : day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T09:15:00.000");
    r.totalAmount = 300 + i % 700;
    out.append(std::move(r));
  }
  return out;
}

QList<TestCatalogItem> tests(int n) {
  QList<TestCatalogItem> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    TestCatalogItem t;
    t.id = i + 1;
    t.code = QStringLiteral("T%1").arg(i + 1);
    t.name = QStringLiteral("Investigation %1 %2").arg(QString::fromLatin1(kNames[i % 10])).arg(i);
    t.category = QString::fromLatin1(kCategories[i % 8]);
    t.price = 100 + (i % 50) * 10.5;
    out.append(std::move(t));
  }
  return out;
}
} // namespace

int main(int argc, char **argv) {
  bench::GuiBench gui(argc, argv);
  const bench::Args arg = bench::args(argc, argv, 15);
  const int runs = arg.runs;

  const QDate today(2026, 12, 14);
  Clock::setForTesting([today] { return QDateTime(today, QTime(11, 0)); });
  ErpStore store;
  ErpStoreBenchAccess::setSession(store, bench::offlineSession());
  ErpStoreBenchAccess::setPatients(store, patients(arg.size));
  ErpStoreBenchAccess::setReports(store, reports(arg.size, today));
  ErpStoreBenchAccess::setTests(store, tests(2000));

  bench::printLoad();
  // First frame: the shell is on the dashboard and switches to Test Entry,
  // until the first rows of the test list are painted.
  const auto testRows = [](QWidget *page) -> QWidget * {
    auto *panel = page ? page->findChild<TestEntryBillingPanel *>() : nullptr;
    QListView *list = panel ? panel->testList() : nullptr;
    return list && list->model() && list->model()->rowCount() > 0 ? list->viewport() : nullptr;
  };
  const double firstVisit = bench::firstShellVisit(store, ShellPage::testEntry, testRows);
  const std::vector<double> frame = bench::shellVisits(store, ShellPage::testEntry, runs, testRows);

  // The pages share what they derive from the lists, as under the shell.
  DerivedLists derived;
  std::vector<double> built, painted;
  for (int i = 0; i < runs; ++i) {
    QWidget host;
    host.resize(1366, 768);
    host.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    auto *page = new TestEntryScreen(store, derived, std::nullopt, {}, &host);
    built.push_back(ms(t));
    page->resize(1366, 768);
    page->show();
    page->repaint();
    painted.push_back(ms(t));
  }

  std::vector<double> picker, daySr;
  const QStringList keystrokes{QStringLiteral("a"),    QStringLiteral("as"),     QStringLiteral("ash"),
                               QStringLiteral("asha"), QStringLiteral("asha 1"), QStringLiteral("9810")};
  PatientPickerState pickerState(derived, store.patients());
  QListView view;
  for (int i = 0; i < runs; ++i) {
    for (const QString &text : keystrokes) {
      QElapsedTimer t;
      t.start();
      const quint64 ticket = pickerState.beginSearch(text);
      pickerState.takeAnswer(ticket, {}); // the server found nothing: the local filter
      picker.push_back(ms(t));
    }
    QElapsedTimer t;
    t.start();
    volatile int serial = TestEntryScreenState::daySerial(derived, store.reports(), Clock::now());
    (void)serial;
    daySr.push_back(ms(t));
  }

  std::vector<double> filter, widen, clearing, billing, select;
  TestEntryScreen page(store, derived, std::nullopt, {});
  page.resize(1366, 768);
  page.show();
  QApplication::processEvents();
  auto *search = page.findChild<QLineEdit *>(QStringLiteral("entryTestSearch"));
  auto *panel = page.findChild<TestEntryBillingPanel *>();
  search->setFocus();
  for (int i = 0; i < runs; ++i) {
    search->clear();
    page.findChild<TestEntryBillingPanel *>()->testList()->repaint();
    for (const char *key : {"i", "n", "v", " ", "a"}) {
      QElapsedTimer t;
      t.start();
      QTest::keyClick(search, key[0]);
      panel->repaint();
      filter.push_back(ms(t));
    }
    // Widening: a backspace takes the last letter off.
    QElapsedTimer back;
    back.start();
    QTest::keyClick(search, Qt::Key_Backspace);
    panel->repaint();
    widen.push_back(ms(back));
    // Clearing: the whole catalogue shown again.
    QTest::keySequence(search, QKeySequence::SelectAll);
    QElapsedTimer cleared;
    cleared.start();
    QTest::keyClick(search, Qt::Key_Backspace);
    panel->repaint();
    clearing.push_back(ms(cleared));
    QElapsedTimer t;
    t.start();
    panel->clickLine(1 + i % 5, false);
    panel->repaint();
    select.push_back(ms(t));
  }
  // The patients and reports lists arriving whole while the page is shown
  // (every record a new value), each made before the clock starts.
  // The anchor: a turn and a repaint of the same page with nothing changed.
  std::vector<double> whole, recount, bare;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    QApplication::processEvents();
    page.repaint();
    bare.push_back(ms(t));
  }
  for (int i = 0; i < std::min(runs, 5); ++i) {
    auto arrivedPatients = std::make_shared<RecordList<PatientModel>>(patients(arg.size));
    QList<DiagnosticReportModel> made = reports(arg.size, today);
    for (qsizetype k = i; k < made.size(); k += 50) made[k].totalAmount += 1;
    auto arrivedReports = std::make_shared<RecordList<DiagnosticReportModel>>(std::move(made));
    whole.push_back(bench::wholeListArrives(
        store, page,
        [&] {
          ErpStoreBenchAccess::setPatients(store, std::move(*arrivedPatients));
          ErpStoreBenchAccess::setReports(store, std::move(*arrivedReports));
        },
        recount));
  }
  TestEntryScreenState state;
  for (int i = 0; i < 40; ++i) state.selectedTestIds << (i * 37 % 2000) + 1;
  state.isPercentDiscount = true;
  state.discount = QStringLiteral("10");
  for (int i = 0; i < runs * 20; ++i) {
    QElapsedTimer t;
    t.start();
    volatile double net = state.billing(store.tests()).netPayable;
    (void)net;
    billing.push_back(ms(t) * 1000.0);
  }

  std::printf("cached: %lld patients, %lld reports, %lld tests; %d runs\n", (long long)store.patients().size(),
              (long long)store.reports().size(), (long long)store.tests().size(), runs);
  std::printf("first visit, dashboard settled: %7.2f ms\n", firstVisit);
  std::printf("first frame after the switch : %7.2f ms (target < 100), worst %.2f\n", median(frame),
              *std::max_element(frame.begin(), frame.end()));
  std::printf("  of which the page is built : %7.2f ms, built and painted %7.2f ms\n", median(built), median(painted));
  std::printf("picker local filter / key    : %7.2f ms (target < 16), worst %.2f\n", median(picker),
              *std::max_element(picker.begin(), picker.end()));
  std::printf("Day Sr. over the reports     : %7.3f ms (target < 5)\n", median(daySr));
  std::printf("test list filter / key       : %7.2f ms (target < 16)\n", median(filter));
  std::printf("test list backspace          : %7.2f ms (target < 16), worst %.2f\n", median(widen),
              *std::max_element(widen.begin(), widen.end()));
  std::printf("test list search cleared     : %7.2f ms (target < 16), worst %.2f\n", median(clearing),
              *std::max_element(clearing.begin(), clearing.end()));
  std::printf("billing recompute            : %7.1f us (target < 100)\n", median(billing));
  std::printf("select a test, panel painted : %7.2f ms (target < 16)\n", median(select));
  bench::report("whole lists arrived: longest UI-thread turn", whole, 16, "bare repaint", median(bare));
  bench::report("whole lists arrived: dashboard recount", recount, 5, "bare repaint", median(bare));
  return 0;
}
