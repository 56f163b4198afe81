#pragma once
// What the page benchmarks share: timing, the printed figures, a signed-in
// store filled with generated records, and the shell's switch to a page.
// Each benchmark is its own program, so everything here is inline.
#include "models/session.h"
#include "pages/shell/shell_page.h"
#include "services/store/erp_store.h"
#include "ui/shell_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

// The store's caches filled directly, as a sync would leave them.
struct ErpStoreBenchAccess {
  static void setSession(ErpStore &s, LabSession session) { s.m_session = std::move(session); }
  static void setPatients(ErpStore &s, QList<PatientModel> v) { s.m_patients = std::move(v); }
  static void setReports(ErpStore &s, QList<DiagnosticReportModel> v) { s.m_reports = std::move(v); }
  static void setTests(ErpStore &s, QList<TestCatalogItem> v) { s.m_tests = std::move(v); }
  static void setCategories(ErpStore &s, QList<TestMasterCategoryModel> v) { s.m_testMasterCategories = std::move(v); }
  static void setSamples(ErpStore &s, QList<SampleTrackingModel> v) { s.m_samples = std::move(v); }
  static void setDoctors(ErpStore &s, QList<ReferralDoctorModel> v) { s.m_doctors = std::move(v); }
  static void setDashboard(ErpStore &s, DashboardData d) { s.m_dashboard = std::move(d); }
  static void notify(ErpStore &s) { s.notify(); }
};

namespace bench {

inline double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One line: the median and the worst of the runs against the budget.
inline void report(const char *what, std::vector<double> samples, double budget) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  std::printf("%-40s median %7.2f ms   worst %7.2f ms   (budget %.0f ms)\n", what, samples[samples.size() / 2],
              samples.back(), budget);
}

// A signed-in session whose server never answers (port 9 is discard), so
// nothing a page asks for changes the generated records.
inline LabSession offlineSession() {
  LabSession session;
  session.baseUrl = QStringLiteral("http://127.0.0.1:9");
  session.user.name = QStringLiteral("Bench User");
  return session;
}

// The shell on the dashboard switching to `page`, until the new page has
// painted, `runs` times.
inline std::vector<double> shellVisits(ErpStore &store, ShellPage page, int runs) {
  std::vector<double> out;
  ErpShellScreen shell(store);
  shell.resize(1366, 768);
  shell.show();
  QApplication::processEvents();
  for (int i = 0; i < runs; ++i) {
    shell.navigateTo(ShellPage::dashboard);
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    shell.navigateTo(page);
    shell.currentPage()->repaint();
    out.push_back(ms(t));
  }
  return out;
}

} // namespace bench
