// Findings editor benchmark on a report of 60 lines (blood count, liver,
// kidney, lipid and HbA1c panels and more), offscreen:
//   - opening the editor to its first painted frame,
//   - one keystroke in the Hb field: marks, flag, the derived pass and the
//     in-place update of the rows (and, separately, with the repaint),
//   - "Fill Normal Defaults" on the empty report.
// Each figure is the median of several runs, in milliseconds.
// Usage: QT_QPA_PLATFORM=offscreen findings_bench [runs]
#include "bench_network.h"
#include "pages/reports/findings_editor_state.h"
#include "services/store/erp_store.h"
#include "support/findings_builders.h"
#include "theme/erp_theme.h"
#include "ui/reports/findings_editor_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  ErpTheme::build().apply(app);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

  // Saved only on this workstation, so no detail request leaves the bench.
  DiagnosticReportModel report = findingsbuild::largeReport(-5, 60);
  report.isLocalPending = true;
  ErpStore store;

  std::vector<double> open, openBuild, openLayout, key, keyPaint, fill;
  QString pcv;
  for (int run = 0; run < runs; ++run) {
    FindingsEditorState state;
    QElapsedTimer t;
    t.start();
    auto view = std::make_unique<FindingsEditorView>(store, state, FindingsEditorActions{});
    view->resize(1366, 768);
    view->openReport(report);
    openBuild.push_back(msSince(t));
    view->show();
    QCoreApplication::processEvents();
    openLayout.push_back(msSince(t));
    view->repaint();
    open.push_back(msSince(t));

    QLineEdit *hb = view->resultField(1);
    hb->setFocus();
    const QString digits = QStringLiteral("14.5");
    for (int i = 0; i < digits.size(); ++i) {
      t.restart();
      QTest::keyClick(hb, digits[i].toLatin1());
      key.push_back(msSince(t));
      t.restart();
      view->repaint();
      keyPaint.push_back(key.back() + msSince(t));
    }
    pcv = view->resultField(3)->text();

    state.clearValues();
    view->refresh();
    QCoreApplication::processEvents();
    auto *fillButton = view->findChild<QPushButton *>(QStringLiteral("fillNormalDefaults"));
    t.restart();
    fillButton->click();
    fill.push_back(msSince(t));
  }

  std::printf("findings_bench: %d lines, %d runs (medians)\n", int(report.items.size()), runs);
  std::printf("  open to first frame      %8.2f ms   (target < 100)\n", median(open));
  std::printf("    rows built             %8.2f ms\n", median(openBuild));
  std::printf("    shown and laid out     %8.2f ms\n", median(openLayout));
  std::printf("  one keystroke            %8.3f ms   (target < 5)\n", median(key));
  std::printf("  keystroke with repaint   %8.3f ms\n", median(keyPaint));
  std::printf("  Fill Normal Defaults     %8.3f ms   (target < 20)\n", median(fill));
  std::printf("  PCV after typing Hb 14.5: %s\n", qPrintable(pcv));
  return 0;
}
