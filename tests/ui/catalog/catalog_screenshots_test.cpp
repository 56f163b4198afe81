// Screenshots of the catalogue's three views inside the shell, at the
// program's window size and at 1366 x 768, and of its two dialogs. Written
// to build/screenshots/ to be looked at.
#include "support/test_env.h"
#include "ui/shell_fixture.h"

#include "pages/shell/shell_page.h"
#include "ui/catalog/catalog_screen.h"

#include <QAbstractButton>
#include <QDir>

namespace {
// Ten rows of code, name, category, sample type, normal range and price are sent twice, which
// gives 20 tests with ids 1 to 20. The second round adds "2" to the code: CBC is id 1, CBC2 is id
// 11. Ids that divide by 6 are inactive, here 6, 12 and 18 (WID, ESR2 and BIO2). The test below
// waits for exactly 20, so one more row here raises that count by two.
Json catalogue() {
  const char *rows[][6] = {
      {"CBC", "Complete Blood Count", "Hematology", "EDTA Whole Blood", "4.5 - 11.0 x10^9/L", "300"},
      {"ESR", "Erythrocyte Sedimentation Rate", "Hematology", "", "0 - 20 mm/hr", "120"},
      {"LFT", "Liver Function Test", "Biochemistry", "Serum", "", "650"},
      {"KFT", "Kidney Function Test", "Biochemistry", "Serum", "", "600"},
      {"TSH", "Thyroid Stimulating Hormone", "Endocrinology", "Serum", "0.4 - 4.0 mIU/L", "350"},
      {"WID", "Widal Agglutination Test", "Serology", "Serum", "< 1:80", "250"},
      {"UCS", "Urine Culture & Sensitivity", "Microbiology", "Clean-Catch Midstream Urine", "No growth", "550"},
      {"BIO", "Histopathology Small Biopsy", "Histopathology", "10% Formalin-Fixed Tissue", "", "1200"},
      {"HIV", "HIV 1 & 2 Rapid Screening", "Immunology", "Serum", "Non-reactive", "400"},
      {"GLU", "Fasting Blood Glucose", "Biochemistry", "Fluoride Plasma", "70 - 100 mg/dL", "80"},
  };
  Json out = Json::array();
  int id = 1;
  for (int round = 0; round < 2; ++round)
    for (const auto &r : rows) {
      Json t = {{"id", id},
                {"code", std::string(r[0]) + (round ? "2" : "")},
                {"name", r[1]},
                {"category", r[2]},
                {"price", std::stod(r[5])},
                {"is_active", id % 6 != 0}};
      // An empty column leaves its key out of the JSON instead of sending an empty string: ESR has
      // no sample_type, LFT no normal_range.
      if (*r[3]) t["sample_type"] = r[3];
      if (*r[4]) t["normal_range"] = r[4];
      out.push_back(t);
      ++id;
    }
  return out;
}

// The seven entries differ in the fields they carry: lab_id set or null, description present or
// absent, one inactive, one with no tests. The test waits for seven, so that number has to follow
// this list.
Json shotCategories() {
  return Json::array({
      {{"id", 1},
       {"lab_id", 7},
       {"name", "Hematology"},
       {"description", "Blood counts, smears and coagulation"},
       {"tests_count", 12}},
      {{"id", 2},
       {"lab_id", nullptr},
       {"name", "Biochemistry"},
       {"description", "Shared by all labs"},
       {"tests_count", 24}},
      {{"id", 3}, {"lab_id", 7}, {"name", "Thyroid Panel"}, {"tests_count", 3}},
      {{"id", 4}, {"lab_id", 7}, {"name", "Serology"}, {"is_active", false}, {"tests_count", 6}},
      {{"id", 5}, {"lab_id", 7}, {"name", "Microbiology"}, {"description", "Cultures and stains"}, {"tests_count", 9}},
      {{"id", 6}, {"lab_id", nullptr}, {"name", "Histopathology"}, {"tests_count", 4}},
      {{"id", 7}, {"lab_id", 7}, {"name", "Molecular Diagnostics"}, {"tests_count", 0}},
  });
}
} // namespace

class CatalogScreenshots : public ShellFixture {
protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // A request with no answer of its own gets 200 and an empty object; the two routes below carry
    // the data that the views draw.
    server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
    server.on("GET", "/api/v1/tests", TestServer::json(200, {{"tests", catalogue()}}));
    server.on("GET", "/api/v1/test-master", TestServer::json(200, {{"categories", shotCategories()}}));
  }
  void settle() {
    // Layout requests climb one parent per round: let them reach the page.
    for (int i = 0; i < 30; ++i) QApplication::processEvents();
  }
  // Checks that the PNG could be written and compares it with nothing, so a changed look does not
  // fail the test.
  void save(const QString &name) {
    settle();
    const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shell->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  // findChildren returns hidden buttons too, so the first visible one of that name is clicked.
  // FAIL() leaves just this helper: after a missing button the test still goes on to its next
  // step.
  void clickNamed(const QString &name) {
    for (QAbstractButton *b : shell->findChildren<QAbstractButton *>(name))
      if (b->isVisible()) {
        b->click();
        settle();
        return;
      }
    FAIL() << name.toStdString();
  }
};

TEST_F(CatalogScreenshots, ThreeViewsAndTheirDialogs) {
  for (const QSize size : {QSize(1360, 840), QSize(1366, 768)}) {
    ErpShellScreen &s = openShell();
    s.resize(size);
    // Keeps the two sizes apart on disk, for example catalog_test_list_1360x840.png and
    // catalog_test_list_1366x768.png.
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    s.navigateTo(ShellPage::testList);
    // Ten rows sent twice. Without the wait the picture could show a list that is still loading.
    ASSERT_TRUE(testenv::waitUntil([&] { return store->tests().size() == 20; }));
    save(QStringLiteral("catalog_test_list") + suffix);
    advance(500);
    s.navigateTo(ShellPage::testCategory);
    save(QStringLiteral("catalog_test_category") + suffix);
    advance(500);
    s.navigateTo(ShellPage::testMaster);
    ASSERT_TRUE(testenv::waitUntil([&] { return store->testMasterCategories().size() == 7; }));
    save(QStringLiteral("catalog_test_master") + suffix);
    // The dialogs are taken at one size, which is why their file names carry no suffix.
    if (size == QSize(1360, 840)) {
      clickNamed(QStringLiteral("catalogAddCategory"));
      clickNamed(QStringLiteral("catalogCategorySave")); // shows the error banner
      save(QStringLiteral("catalog_category_dialog"));
      clickNamed(QStringLiteral("catalogCategoryCancel"));
      advance(500);
      s.navigateTo(ShellPage::testList);
      clickNamed(QStringLiteral("catalogAddTest"));
      save(QStringLiteral("catalog_test_dialog_full"));
      clickNamed(QStringLiteral("catalogTestCancel"));
      advance(500);
      s.navigateTo(ShellPage::testCategory);
      clickNamed(QStringLiteral("catalogTestEdit"));
      save(QStringLiteral("catalog_test_dialog_short"));
      clickNamed(QStringLiteral("catalogTestCancel"));
    }
    // The shell goes before the next size opens its own. Objects that were left to deleteLater()
    // are deleted here and not during the next round; `s` is invalid from this point.
    shell.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
