// Times the Patients and Sample Tracking pages over large caches: 20,000
// patients and 20,000 samples (or the size given: 50000, 100000).
//
//   switch        the shell on the dashboard switches to the page, until its
//                 first row has been painted
//   first frame   constructing the page and showing it, until the first row
//                 has been painted
//   keystroke     one character typed into the search box: the local filter
//                 and the redraw it causes
//   scroll        one jump of the page's scroll bar: the rows newly in view
//                 bound and painted
//   whole list    the page's list replaced whole while the page is shown (a
//                 fetch's answer, a bootstrap): the UI thread's longest turn
//                 over two seconds, and the dashboard's recount in it (the
//                 list before is put back after, outside the figures); a key
//                 typed early in those two seconds, and the next key after
//
// The store's client points at a closed local port, so the fetches the pages
// start end at once without reaching any server.
//
//   QT_QPA_PLATFORM=offscreen build/bench/patients_bench/patients_bench [runs] [size]
#include "bench_support.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_theme.h"
#include "theme/erp_virtual_rows.h"
#include "ui/patients/patients_screen.h"
#include "ui/samples/samples_screen.h"
#include "services/api_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::ms;
using bench::report;

QList<PatientModel> bigPatients(int count) {
  QList<PatientModel> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("Patient %1 Kumar").arg(i + 1);
    p.phone = QStringLiteral("98450%1").arg(i, 5, 10, QLatin1Char('0'));
    p.age = 20 + i % 60;
    if (i % 3) p.referredBy = QStringLiteral("Dr. Doctor %1").arg(i % 40);
    p.reportsCount = i % 5;
    out.append(p);
  }
  return out;
}

QList<SampleTrackingModel> bigSamples(int count, const QList<PatientModel> &patients) {
  static const char *statuses[] = {"collected", "Dispatched", "processing", "completed", "rejected"};
  static const char *types[] = {"Blood EDTA (Purple)", "Serum Clot (Red)", "Urine Container", "Swab"};
  QList<SampleTrackingModel> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    SampleTrackingModel s;
    s.id = i + 1;
    s.barcode = QStringLiteral("SMP-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    s.patientId = patients[i % patients.size()].id;
    if (i % 7) s.patient = patients[i % patients.size()];
    s.sampleType = QString::fromLatin1(types[i % 4]);
    s.status = QString::fromLatin1(statuses[i % 5]);
    out.append(s);
  }
  return out;
}

// The first row of the page's table, once it is in view.
QWidget *firstTableRow(QWidget *page) {
  auto *table = page ? page->findChild<ErpVirtualRows *>() : nullptr;
  if (!table || table->rowsInView().isEmpty()) return nullptr;
  QWidget *row = table->rowsInView().first();
  return row->visibleRegion().isEmpty() ? nullptr : row;
}

// Types one key (or runs `key`) and lets the redraw run.
double keystroke(QWidget *window, QLineEdit *, const std::function<void()> &key) {
  QElapsedTimer t;
  t.start();
  key();
  QCoreApplication::processEvents();
  window->repaint();
  return ms(t);
}
double keystroke(QWidget *window, QLineEdit *box, char c) {
  return keystroke(window, box, [&] { QTest::keyClick(box, c); });
}

template <typename Page, typename Make>
void run(ErpStore &store, ShellPage shellPage, const char *name, int runs, const char *searchBox, const char *typed,
         Make make, const std::function<std::pair<std::function<void()>, std::function<void()>>(int)> &makeWhole) {
  const double firstVisit = bench::firstShellVisit(store, shellPage, firstTableRow);
  const std::vector<double> switches = bench::shellVisits(store, shellPage, runs, firstTableRow);
  std::vector<double> firstFrame, firstKeys, keys, widenKeys, backKeys, clearKeys, scrolls, bare, whole, recount;
  std::vector<double> wholeDuringKey, wholeNextKey;
  for (int r = 0; r < runs; ++r) {
    QWidget window;
    window.resize(1366, 768);
    QElapsedTimer t;
    t.start();
    Page *page = make(&window);
    page->resize(window.size());
    window.show();
    bench::untilFirstRowPainted(page, firstTableRow);
    firstFrame.push_back(ms(t));
    // The start-up fetches end (connection refused) before the keystrokes.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    auto *box = page->template findChild<QLineEdit *>(QString::fromLatin1(searchBox));
    const auto settle = [] {
      for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    };
    for (const char *c = typed; *c; ++c) {
      const double took = keystroke(&window, box, *c);
      (c == typed ? firstKeys : keys).push_back(took);
      if (std::getenv("BENCH_VERBOSE")) std::printf("    key '%c' %.2f ms\n", *c, took);
    }
    settle();
    backKeys.push_back(keystroke(&window, box, [&] { QTest::keyClick(box, Qt::Key_Backspace); }));
    settle();
    // The last word selected and taken away at once.
    const qsizetype space = box->text().lastIndexOf(QLatin1Char(' '));
    widenKeys.push_back(keystroke(&window, box, [&] {
      box->setSelection(int(space + 1), int(box->text().size() - space - 1));
      QTest::keyClick(box, Qt::Key_Backspace);
    }));
    settle();
    clearKeys.push_back(keystroke(&window, box, [&] {
      QTest::keySequence(box, QKeySequence::SelectAll);
      QTest::keyClick(box, Qt::Key_Backspace);
    }));
    settle();
    box->clear();
    QCoreApplication::processEvents();
    for (int k = 0; k < 3; ++k) bare.push_back(keystroke(&window, box, [] {}));

    QScrollBar *bar = page->template findChild<QScrollArea *>()->verticalScrollBar();
    for (int step = 1; step <= 5; ++step) {
      t.restart();
      bar->setValue(bar->maximum() * step / 5);
      QCoreApplication::processEvents();
      window.repaint();
      scrolls.push_back(ms(t));
    }
    // The new list made before the clock starts; the list before put back
    // after, so the next run's keys meet the list they met before.
    const auto [putWhole, putBack] = makeWhole(r);
    bool keyed = false;
    whole.push_back(bench::wholeListArrives(store, window, putWhole, recount, [&](qint64 sinceArrived) {
      if (keyed || sinceArrived <= 5) return 0.0;
      // One key typed early in the window, while the page may still work on
      // the new list, and taken back: its turn counts as the others do.
      keyed = true;
      const double typed = keystroke(&window, box, 'p');
      const double back = keystroke(&window, box, [&] { QTest::keyClick(box, Qt::Key_Backspace); });
      wholeDuringKey.push_back(std::max(typed, back));
      return wholeDuringKey.back();
    }));
    wholeNextKey.push_back(keystroke(&window, box, 'p'));
    settle();
    keystroke(&window, box, [&] { QTest::keyClick(box, Qt::Key_Backspace); });
    settle();
    putBack();
    ErpStoreBenchAccess::notify(store);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    delete page;
  }
  std::printf("%s\n", name);
  const double anchor = bench::median(bare);
  report("  first visit, from the click, background as is", {firstVisit}, 100, "bare repaint", anchor);
  report("  shell switch until the first row painted", switches, 100, "bare repaint", anchor);
  report("  page alone, until the first row painted", firstFrame, 100, "bare repaint", anchor);
  report("  first key (filter + redraw)", firstKeys, 16, "bare repaint", anchor);
  report("  narrowing key (filter + redraw)", keys, 16, "bare repaint", anchor);
  report("  widening key (a word taken away)", widenKeys, 16, "bare repaint", anchor);
  report("  backspace (filter + redraw)", backKeys, 16, "bare repaint", anchor);
  report("  clearing the box (filter + redraw)", clearKeys, 16, "bare repaint", anchor);
  report("  scroll jump (bind + paint)", scrolls, 16, "bare repaint", anchor);
  report("  whole list arrived: longest UI-thread turn", whole, 16, "bare repaint", anchor);
  report("  whole list arrived: key during its build", wholeDuringKey, 16, "bare repaint", anchor);
  report("  whole list arrived: next key", wholeNextKey, 16, "bare repaint", anchor);
  report("  whole list arrived: dashboard recount", recount, 5, "bare repaint", anchor);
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
  const QList<PatientModel> patients = bigPatients(arg.size);
  ErpStoreBenchAccess::setSession(store, bench::offlineSession());
  ErpStoreBenchAccess::setPatients(store, patients);
  ErpStoreBenchAccess::setSamples(store, bigSamples(arg.size, patients));
  std::printf("cached patients: %lld, cached samples: %lld\n", (long long)store.patients().size(),
              (long long)store.samples().size());
  bench::printLoad();

  // Typed one after the other: "patient 19" narrows as a person types it.
  // The pages share what they derive from the lists, as under the shell.
  DerivedLists derived;
  // A whole list: every record a new value, a few of them changed.
  const auto newPatients = [&](int round) {
    QList<PatientModel> made = bigPatients(arg.size);
    for (qsizetype i = round; i < made.size(); i += 50) made[i].name += QStringLiteral(" Rao");
    auto arrived = std::make_shared<RecordList<PatientModel>>(std::move(made));
    const RecordList<PatientModel> before = store.patients();
    return std::pair<std::function<void()>, std::function<void()>>{
        [&store, arrived] { ErpStoreBenchAccess::setPatients(store, std::move(*arrived)); },
        [&store, before] { ErpStoreBenchAccess::setPatients(store, before); }};
  };
  const auto newSamples = [&](int round) {
    QList<SampleTrackingModel> made = bigSamples(arg.size, patients);
    for (qsizetype i = round; i < made.size(); i += 50) made[i].status = QStringLiteral("completed");
    auto arrived = std::make_shared<QList<SampleTrackingModel>>(std::move(made));
    const QList<SampleTrackingModel> before = store.samples();
    return std::pair<std::function<void()>, std::function<void()>>{
        [&store, arrived] { ErpStoreBenchAccess::setSamples(store, std::move(*arrived)); },
        [&store, before] { ErpStoreBenchAccess::setSamples(store, before); }};
  };
  run<PatientsScreen>(
      store, ShellPage::patients, "Patients page", runs, "patientSearch", "patient 19",
      [&](QWidget *w) { return new PatientsScreen(store, derived, QString(), {}, w); }, newPatients);
  run<SamplesScreen>(
      store, ShellPage::sampleTracking, "Sample Tracking page", runs, "sampleSearch", "smp-01",
      [&](QWidget *w) { return new SamplesScreen(store, derived, w); }, newSamples);
  return 0;
}
