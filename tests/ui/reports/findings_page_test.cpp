// The findings editor as a face of the Reports page: opened from a row or
// handed over by the shell, left through the directory button (which
// reloads) or the home icon (which does not).
#include "support/findings_builders.h"
#include "ui/page_fixture.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/reports_directory_view.h"
#include "ui/reports/reports_screen.h"
#include "theme/web_page_header.h"
#include "services/api_client.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

Json findingsReportsAnswer(const QList<DiagnosticReportModel> &reports) {
  Json list = Json::array();
  for (const DiagnosticReportModel &r : reports) list.push_back(r.toJson());
  return Json{{"reports", list}};
}

class FindingsPageTest : public PageFixture {
protected:
  void TearDown() override {
    // Background requests of the page (reloads, detail requests) end first.
    testenv::waitUntil([&] { return std::as_const(*store).api().requestsInFlight() == 0; });
    PageFixture::TearDown();
  }
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  }
  int reportListFetches() const {
    return int(requestLines().filter(QRegularExpression("^GET /reports(\\?|$)")).size());
  }
  bool editorShown(ReportsScreen &page) const { return page.findingsEditor()->isVisible(); }
};

TEST_F(FindingsPageTest, TheEditorFaceOpensFromTheStoresCopyAndLeavesWithOrWithoutAReload) {
  auto listed = findingsbuild::report(5, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
  listed.totalAmount = 500;
  listed.paidAmount = 250.5;
  listed.items[0].resultValue = QStringLiteral("13.1");
  server.on("GET", "/api/v1/reports", TestServer::json(200, findingsReportsAnswer({listed})));
  server.on("GET", "/api/v1/reports/5", TestServer::json(200, {{"report", listed.toJson()}}));
  // The shell hands over an older copy; the page opens the one the store holds.
  auto handed = listed;
  handed.items[0].resultValue = QStringLiteral("9.0");
  ErpStoreTestAccess::setReports(*store, {listed});
  auto &page = showPage(new ReportsScreen(*store, derived, handed, [] {}));
  settle();
  ASSERT_TRUE(editorShown(page));
  FindingsEditorView *editor = page.findingsEditor();
  EXPECT_EQ(editor->resultField(1)->text(), "13.1");
  auto *due = editor->findChild<QPushButton *>(QStringLiteral("collectDueButton"));
  ASSERT_TRUE(due);
  EXPECT_TRUE(due->isVisible());
  EXPECT_EQ(due->text(), QStringLiteral("Collect Due (₹250)")); // 249.5 rounds away from zero

  // The home icon closes without reloading.
  ASSERT_TRUE(testenv::waitUntil([&] { return !page.state().loading; }));
  const int before = reportListFetches();
  editor->findChild<WebPageHeader *>()->homeButton()->click();
  settle();
  EXPECT_FALSE(page.editorReport().has_value());
  EXPECT_FALSE(editorShown(page));
  EXPECT_EQ(reportListFetches(), before);

  // A row opens it again; typing and then "Reports Directory" closes and reloads.
  page.openFindingsEditor(listed);
  settle();
  ASSERT_TRUE(editorShown(page));
  QLineEdit *hb = editor->resultField(1);
  hb->setFocus();
  hb->selectAll();
  QTest::keyClicks(hb, "14");
  EXPECT_EQ(editor->state().resultText(1), "14");
  click(QStringLiteral("reportsDirectoryButton"));
  ASSERT_TRUE(testenv::waitUntil([&] { return reportListFetches() == before + 1; }));
  settle();
  EXPECT_FALSE(editorShown(page));
  EXPECT_TRUE(page.directoryView()->isVisible());
}

} // namespace

namespace {

// A report made offline stays open in the editor while its entry is sent:
// once the sync has put the server's report in its place, the editor goes on
// with that one (a save on the local copy would find no report any more).
TEST_F(FindingsPageTest, AnOpenLocalReportMovesToTheServersReportAfterTheReplay) {
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  const Json entry = {{"patient_name", "Asha Rao"}, {"phone", ""},           {"age", 30},
                      {"gender", "Female"},         {"test_ids", {5}},       {"discount_amount", 0},
                      {"paid_amount", 0},           {"payment_mode", "Cash"}};
  const std::optional<DiagnosticReportModel> local = testenv::run(store->createTestEntry(entry));
  ASSERT_TRUE(local && local->id < 0);
  auto &page = showPage(new ReportsScreen(*store, derived, *local, [] {}));
  settle();
  ASSERT_TRUE(page.editorReport() && page.editorReport()->id == local->id);

  server.setFallback({});
  auto answered = findingsbuild::report(77, findingsbuild::lines(findingsbuild::cbcSpecs(), 700));
  server.on("POST", "/api/v1/test-entry",
            TestServer::json(201, {{"report", answered.toJson()}, {"patient", {{"id", 9}, {"name", "Asha Rao"}}}}));
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, {{"reports", {answered.toJson()}}}));
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
  server.on("GET", "/api/v1/reports/77", TestServer::json(200, {{"report", answered.toJson()}}));
  testenv::run(store->syncPendingQueue());
  settle();
  ASSERT_TRUE(page.editorReport());
  EXPECT_EQ(page.editorReport()->id, 77);
  EXPECT_NE(page.findingsEditor()->resultField(700), nullptr) << "the server's lines are shown";
}

// Mend: what was typed into the local report and not yet saved goes with the
// editor to the server's report, each line's values to the server's line for
// the same test, and a save sends them there. Before, the move reopened the
// editor and every unsaved value gave way to the server's empty lines.
TEST_F(FindingsPageTest, UnsavedFindingsMoveToTheServersReportAndAreSavedThere) {
  auto catalogueTest = [](qint64 id, const char *name) {
    TestCatalogItem t;
    t.id = id;
    t.code = QStringLiteral("T%1").arg(id);
    t.name = QString::fromUtf8(name);
    t.category = QStringLiteral("Kidney Function Test");
    t.isActive = true;
    return t;
  };
  ErpStoreTestAccess::setTests(*store, {catalogueTest(5, "Blood Urea"), catalogueTest(6, "Serum Creatinine")});
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  const Json entry = {{"patient_name", "Asha Rao"}, {"phone", ""},           {"age", 30},
                      {"gender", "Female"},         {"test_ids", {5, 6}},    {"discount_amount", 0},
                      {"paid_amount", 0},           {"payment_mode", "Cash"}};
  const std::optional<DiagnosticReportModel> local = testenv::run(store->createTestEntry(entry));
  ASSERT_TRUE(local && local->id < 0);
  auto &page = showPage(new ReportsScreen(*store, derived, *local, [] {}));
  settle();
  FindingsEditorView *editor = page.findingsEditor();
  ASSERT_TRUE(editor->resultField(5) && editor->resultField(6));
  const auto typeInto = [](QLineEdit *field, const char *text) {
    field->setFocus();
    QTest::keyClicks(field, QString::fromUtf8(text));
  };
  typeInto(editor->resultField(5), "30");
  typeInto(editor->remarksField(5), "Fasting");
  typeInto(editor->resultField(6), "1.1");

  server.setFallback({});
  auto answered = findingsbuild::report(77, {findingsbuild::line(702, {"Serum Creatinine", "KFT", "0.7 - 1.3", ""}),
                                             findingsbuild::line(701, {"Blood Urea", "KFT", "15 - 40", ""})});
  answered.items[0].testCatalogId = 6;
  answered.items[1].testCatalogId = 5;
  server.on("POST", "/api/v1/test-entry",
            TestServer::json(201, {{"report", answered.toJson()}, {"patient", {{"id", 9}, {"name", "Asha Rao"}}}}));
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, {{"reports", {answered.toJson()}}}));
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
  server.on("GET", "/api/v1/reports/77", TestServer::json(200, {{"report", answered.toJson()}}));
  server.on("PUT", "/api/v1/reports/77/results", TestServer::json(200, {{"report", answered.toJson()}}));
  testenv::run(store->syncPendingQueue());
  settle();
  ASSERT_TRUE(page.editorReport());
  ASSERT_EQ(page.editorReport()->id, 77);
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/reports/77").empty(); }));
  settle();
  ASSERT_TRUE(editor->resultField(701) && editor->resultField(702));
  EXPECT_EQ(editor->resultField(701)->text(), "30");
  EXPECT_EQ(editor->remarksField(701)->text(), "Fasting");
  EXPECT_EQ(editor->resultField(702)->text(), "1.1");

  click(QStringLiteral("saveFindings"));
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("PUT", "/api/v1/reports/77/results").size() == 1; }));
  const Json results = server.requests("PUT", "/api/v1/reports/77/results")[0].json()["results"];
  EXPECT_EQ(results, Json::parse(R"([
    {"id": 702, "item_id": 702, "result_value": "1.1", "is_abnormal": false, "remarks": ""},
    {"id": 701, "item_id": 701, "result_value": "30", "is_abnormal": false, "remarks": "Fasting"}])"));
}

} // namespace
