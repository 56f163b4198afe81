// How fast the catalogue page is with 5,000 cached tests and 300 cached
// Test Master categories.
//
//   QT_QPA_PLATFORM=offscreen build/bench/catalog_bench/catalog_bench [runs]
//
// Figures (median of the runs, milliseconds):
//   shell visit    the shell switches from the dashboard to Test List until
//                  the new page has painted
//   mode switch    the kept page moves to another of its three views until
//                  it has painted (each view met before)
//   first view     the same for a view the page shows for the first time
//   search key     one keystroke in the search box: filter, page slice,
//                  rows re-filled and painted
#include "bench_support.h"
#include "models/clock.h"
#include "services/store/erp_store.h"
#include "ui/catalog/catalog_master_panel.h"
#include "ui/catalog/catalog_screen.h"
#include "ui/catalog/catalog_tests_panel.h"
#include "ui/shell_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using bench::median;
using bench::ms;

// Both builders below pick a word with i % 8, so the modulus and the number of words here have to
// change together.
const char *const kWords[] = {"Serum", "Blood", "Urine", "Hormone", "Culture", "Antigen", "Profile", "Count"};

QList<TestMasterCategoryModel> categories(int n) {
  QList<TestMasterCategoryModel> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    TestMasterCategoryModel c;
    c.id = i + 1;
    // Every tenth category, starting with the first, has no lab id; the rest belong to lab 7. With
    // n = 300 that is 30 without and 270 with.
    c.labId = i % 10 == 0 ? std::nullopt : std::optional<qint64>(7);
    c.name = QStringLiteral("Department %1 %2").arg(QString::fromLatin1(kWords[i % 8])).arg(i);
    c.description = QStringLiteral("Tests of department %1").arg(i);
    // A made-up figure from 0 to 39, not a count of the tests built below.
    c.testsCount = i % 40;
    out.append(std::move(c));
  }
  return out;
}

// Tests point to their category by name and are dealt out in turn, so cats must not be empty or
// the modulus divides by zero. With 5,000 tests over 300 categories, the first 200 categories get
// 17 tests each and the others 16.
QList<TestCatalogItem> tests(int n, const QList<TestMasterCategoryModel> &cats) {
  QList<TestCatalogItem> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    TestCatalogItem t;
    t.id = i + 1;
    t.code = QStringLiteral("T%1").arg(i + 1);
    // Every eighth name starts with "Serum Investigation", so 625 of the 5,000 begin with the text
    // "serum in" typed in the search part below.
    t.name = QStringLiteral("%1 Investigation %2").arg(QString::fromLatin1(kWords[i % 8])).arg(i);
    t.category = cats[i % cats.size()].name;
    t.sampleType = QStringLiteral("Serum");
    t.normalRange = QStringLiteral("10 - 20");
    // Prices repeat every 50 tests, from 100 up to 100 + 49 * 10.5 = 614.5.
    t.price = 100 + (i % 50) * 10.5;
    t.isActive = i % 7 != 0;
    out.append(std::move(t));
  }
  return out;
}
} // namespace

int main(int argc, char **argv) {
  bench::GuiBench gui(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, so the loops below always leave at
  // least one sample for each median.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  // A fixed time keeps whatever reads Clock the same from run to run.
  Clock::setForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(11, 0)); });
  ErpStore store;
  const QList<TestMasterCategoryModel> cats = categories(300);
  ErpStoreBenchAccess::setSession(store, bench::offlineSession());
  ErpStoreBenchAccess::setTests(store, tests(5000, cats));
  ErpStoreBenchAccess::setCategories(store, cats);

  // Until the first test row is painted.
  const auto firstTestRow = [](QWidget *page) -> QWidget * {
    if (!page) return nullptr;
    // The search also returns hidden rows, hence the visibility test before one is accepted.
    for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("catalogTestRow")))
      if (row->isVisible()) return row;
    return nullptr;
  };
  const std::vector<double> visit = bench::shellVisits(store, ShellPage::testList, runs, firstTestRow);

  std::vector<double> firstView, modeSwitch;
  // The page starts on testList, so the cycle begins elsewhere and ends there: each setMode is a
  // real change of view, and the second round starts where the first did.
  const CatalogViewMode cycle[] = {CatalogViewMode::category, CatalogViewMode::master, CatalogViewMode::testList};
  for (int i = 0; i < runs; ++i) {
    // A new page for each run makes its category and master views first views again.
    CatalogScreen page(store, CatalogViewMode::testList);
    page.resize(1366, 768);
    page.show();
    QApplication::processEvents();
    // Each run gives two first views (category and master in round 0) and four switches to a view
    // already met; 15 runs give 30 and 60 samples.
    for (int round = 0; round < 2; ++round) {
      for (CatalogViewMode mode : cycle) {
        QElapsedTimer t;
        t.start();
        page.setMode(mode);
        // Painting happens inside this call, so the time includes it; events still queued are
        // handled after the clock is read.
        page.repaint();
        (round == 0 && mode != CatalogViewMode::testList ? firstView : modeSwitch).push_back(ms(t));
        QApplication::processEvents();
      }
    }
  }

  std::vector<double> testKey, masterKey;
  {
    // One page serves all the search runs, so its building and first showing stay out of the
    // keystroke figures.
    CatalogScreen page(store, CatalogViewMode::testList);
    page.resize(1366, 768);
    page.show();
    QApplication::processEvents();
    QLineEdit *search = page.testsPanel(false)->searchBox();
    search->setFocus();
    for (int i = 0; i < runs; ++i) {
      // Each run starts again from an empty search, with the reset and its repaint done before the
      // clock starts.
      search->clear();
      page.setSearchText(QString());
      page.repaint();
      for (const char *key : {"s", "e", "r", "u", "m", " ", "i", "n"}) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(search, key[0]);
        page.repaint();
        testKey.push_back(ms(t));
      }
    }
    page.setMode(CatalogViewMode::master);
    QApplication::processEvents();
    QLineEdit *masterSearch = page.masterPanel()->searchBox();
    masterSearch->setFocus();
    for (int i = 0; i < runs; ++i) {
      masterSearch->clear();
      page.setSearchText(QString());
      page.repaint();
      for (const char *key : {"d", "e", "p", "t", " ", "1"}) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(masterSearch, key[0]);
        page.repaint();
        masterKey.push_back(ms(t));
      }
    }
  }

  // The casts make the sizes match %lld whatever width the size type has on the platform.
  std::printf("cached: %lld tests, %lld categories; %d runs\n", (long long)store.tests().size(),
              (long long)store.testMasterCategories().size(), runs);
  std::printf("shell visit to Test List     : %7.2f ms (target < 50)\n", median(visit));
  std::printf("mode switch, view met before : %7.2f ms (target < 50)\n", median(modeSwitch));
  std::printf("mode switch, first time      : %7.2f ms (target < 50)\n", median(firstView));
  std::printf("test search keystroke        : %7.2f ms (target < 16)\n", median(testKey));
  std::printf("category search keystroke    : %7.2f ms (target < 16)\n", median(masterKey));
  // The targets are only printed beside the figures; a missed one does not change the exit code.
  return 0;
}
