// Renders the signed-in shell with the dashboard into build/screenshots/ at
// the two common desk resolutions, for a visual check.
#include "support/test_env.h"
#include "shell_fixture.h"

#include <QDir>
#include <QImage>

namespace {

// Puts a fixed dashboard into the store, then opens the shell once per window size, grabs it and
// saves the picture as a PNG. The data goes through DashboardData::fromJson like a server's
// answer, so it is shaped as one: counters, lists and chart series under their own keys. It has to
// be in the store before openShell() so that the shell finds it there. The checks cover the saving
// of the files and not their look, which is left to the eye.
Json shotDashboard() {
  Json patients = Json::array();
  const char *names[] = {"Asha Verma", "Rahul Mehta", "Sunita Rao", "Imran Khan", "Priya Nair"};
  for (int i = 0; i < 5; ++i) {
    patients.push_back({{"id", i + 1},
                        {"patient_id", "UHID-10" + std::to_string(i)},
                        {"name", names[i]},
                        {"phone", "98200" + std::to_string(10000 + i)},
                        {"reports_count", i + 1}});
  }
  return {{"kpis",
           {{"patient_count", 1284},
            {"today_patient_count", 18},
            {"report_count", 942},
            {"tests_performed_count", 3120},
            {"reports_ready_count", 876},
            {"pending_reports_count", 66},
            {"low_stock_count", 3},
            {"today_revenue", 18450},
            {"total_revenue", 1245000},
            {"total_due", 23400}}},
          {"recent_patients", patients},
          {"recent_reports", Json::array({{{"id", 9},
                                           {"report_number", "R-2026-0009"},
                                           {"patient_id", 1},
                                           {"status", "verified"},
                                           {"items", Json::array({{{"id", 1}, {"test_name", "CBC"}},
                                                                  {{"id", 2}, {"test_name", "Lipid Profile"}}})}}})},
          {"announcements", Json::array({{{"title", "Maintenance"}, {"message", "Cloud sync pauses at 02:00."}}})},
          {"test_stats_chart",
           {{"labels", Json::array({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})},
            {"tests", Json::array({42, 55, 38, 61, 70, 48, 30})},
            {"reports", Json::array({35, 50, 30, 58, 66, 40, 22})}}},
          {"lab_overview_chart", Json::array({{{"label", "Haematology"}, {"pct", 40}},
                                              {{"label", "Biochemistry"}, {"pct", 35}},
                                              {{"label", "Serology"}, {"pct", 25}}})}};
}

} // namespace

TEST_F(ShellFixture, Screenshots) {
  ErpStoreTestAccess::setDashboard(*store, DashboardData::fromJson(shotDashboard()));
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  // QImage::save() makes no folders, so the path must exist first; mkpath() also succeeds when it
  // is already there.
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
    ErpShellScreen &s = openShell();
    s.resize(size);
    // Handling one round of events can post further ones, such as layout and paint requests, so
    // several rounds run before the grab.
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    const QImage img = s.grab().toImage();
    EXPECT_TRUE(img.save(dir + QStringLiteral("/shell_%1x%2.png").arg(size.width()).arg(size.height())));
    // Ends this pass's shell so that the next openShell() starts afresh at the other size; s must
    // not be used after this.
    shell.reset();
  }
}
