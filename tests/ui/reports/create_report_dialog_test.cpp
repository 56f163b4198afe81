// The create-report dialog on the Reports page: validation, the bill as the
// user picks and types, the exact create request, then the editor opened on
// the new report and the directory reloaded; a rejection keeping the dialog
// as it was.
#include "support/findings_builders.h"
#include "theme/erp_components.h"
#include "ui/page_fixture.h"
#include "ui/reports/create_report_dialog.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/reports_screen.h"
#include "services/api_client.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Fills just the fields the dialog's texts, search and bill are checked with; the rest keep their
// defaults. The UTF-8 conversion lets callers pass plain literals.
TestCatalogItem catalogueTest(qint64 id, const char *code, const char *name, const char *category, double price) {
  TestCatalogItem t;
  t.id = id;
  t.code = QString::fromUtf8(code);
  t.name = QString::fromUtf8(name);
  t.category = QString::fromUtf8(category);
  t.price = price;
  return t;
}

// Patients and tests are put straight into the store, while doctors, settings and reports come
// from the server. A test opens the page, then the dialog, and reads the visible texts. `click`
// and `find` work on the whole host window, so they reach the dialog as well as the page.
class CreateReportDialogTest : public PageFixture {
protected:
  // The wait comes before the base's teardown, which ends what those requests use. Its result is
  // ignored, so a timeout here doesn't fail the test.
  void TearDown() override {
    // Background requests of the page (reloads, detail requests) end first.
    testenv::waitUntil([&] { return std::as_const(*store).api().requestsInFlight() == 0; });
    PageFixture::TearDown();
  }
  void SetUp() override {
    PageFixture::SetUp();
    ReferralDoctorModel rao;
    rao.id = 4;
    rao.name = QStringLiteral("Dr. Rao");
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array({rao.toJson()})}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", Json::array()}}));
    PatientModel asha;
    asha.id = 11;
    asha.patientId = QStringLiteral("UHID-0011");
    asha.name = QStringLiteral("Asha Verma");
    asha.phone = QStringLiteral("9812345678");
    asha.gender = QStringLiteral("Female");
    asha.age = 41;
    // The spaces are deliberate, and this name isn't in the doctors answer. The dialog has to trim
    // it and add it to the referrer list itself.
    asha.referredBy = QStringLiteral(" Dr. Kulkarni ");
    ErpStoreTestAccess::setPatients(*store, {asha});
    // Three of the four are Biochemistry, so a search by category finds three. GLU-F gets no
    // shortcut button, which makes it the one that must be added through the search.
    ErpStoreTestAccess::setTests(*store, {catalogueTest(1, "CBC", "Complete Blood Count", "Haematology", 300),
                                          catalogueTest(2, "LIPID", "Lipid Profile", "Biochemistry", 650),
                                          catalogueTest(3, "GLU-F", "Glucose Fasting", "Biochemistry", 120),
                                          catalogueTest(4, "LFT", "Liver Function Test", "Biochemistry", 700)});
  }
  // Returns after the first load has ended, so that later counts of list fetches start from a
  // steady number. The callback just counts, as no patients page exists here.
  ReportsScreen &openPage() {
    auto &page =
        showPage(new ReportsScreen(*store, derived, std::nullopt, [this] { ++newPatientCalls; }), QSize(1366, 768));
    testenv::waitUntil([&] { return !page.state().loading; });
    settle();
    return page;
  }
  // Gives nullptr if no dialog appears in time, which is why callers assert on the result.
  CreateReportDialog *openDialog() {
    click(QStringLiteral("reportsCreate"));
    CreateReportDialog *dialog = nullptr;
    // The assignment inside the condition is intended: it keeps the pointer and ends the wait once
    // it isn't null.
    testenv::waitUntil([&] { return (dialog = find<CreateReportDialog>(QStringLiteral("createReportDialog"))); });
    settle();
    return dialog;
  }
  // A missing label and a hidden one both give an empty text, so comparing with "" means that no
  // message is on screen.
  QString message() const {
    auto *box = find<QLabel>(QStringLiteral("createReportMessage"));
    return box && box->isVisible() ? box->text() : QString();
  }
  QString textOf(const char *name) const { return find<QLabel>(QString::fromUtf8(name))->text(); }
  // Matches a part of the text because the prefix changes from "+" to "✓" when the test is chosen.
  // The first match wins, so a code mustn't occur in another button's text.
  QPushButton *quickPick(const QString &code) const {
    for (auto *b : hostWindow().findChildren<QPushButton *>(QStringLiteral("createReportQuickPick")))
      if (b->text().contains(code)) return b;
    return nullptr;
  }
  // Counts "GET /reports" with or without a query. The pattern needs a "?" or the end after the
  // path, so "GET /reports/91", the request for a single report, isn't counted.
  int reportListFetches() const {
    return int(requestLines().filter(QRegularExpression("^GET /reports(\\?|$)")).size());
  }

  // Goes up once for each call of the page's new-patient callback.
  int newPatientCalls = 0;
};

TEST_F(CreateReportDialogTest, ValidatesFiguresTheBillAndCreatesThenOpensTheEditorAndReloads) {
  auto &page = openPage();
  CreateReportDialog *dialog = openDialog();
  ASSERT_TRUE(dialog);
  // Quick picks in catalogue order, only the common profiles.
  QStringList picks;
  for (auto *b : dialog->findChildren<QPushButton *>(QStringLiteral("createReportQuickPick"))) picks << b->text();
  EXPECT_EQ(picks, (QStringList{"+ CBC  ₹300", "+ LIPID  ₹650", "+ LFT  ₹700"}));
  EXPECT_EQ(textOf("createReportNoTests"), "No tests selected yet. Search above or click common test shortcuts.");

  // Neither a patient nor a test is chosen yet, and the message names the patient: that check
  // comes first.
  click(QStringLiteral("createReportGenerate"));
  EXPECT_EQ(message(), "Please select an existing patient.");
  auto *patient = find<ErpDropdown<qint64>>(QStringLiteral("createReportPatient"));
  // The store holds one patient, yet there are two items. Position 0 is no patient, so Asha stands
  // at 1.
  ASSERT_EQ(patient->items().size(), 2u);
  EXPECT_EQ(patient->items()[1].text, "Asha Verma (UHID-0011) • 9812345678 • Female, 41 Years");
  patient->activate(1);
  settle();
  EXPECT_EQ(message(), ""); // choosing a patient clears the message
  // The patient's own referrer is taken over, trimmed, and stands last, after the entries that
  // were there already.
  auto *referrer = find<ErpDropdown<QString>>(QStringLiteral("createReportReferrer"));
  EXPECT_EQ(referrer->value(), std::optional<QString>("Dr. Kulkarni"));
  EXPECT_EQ(referrer->items().back().text, "Dr. Kulkarni");
  click(QStringLiteral("createReportGenerate"));
  EXPECT_EQ(message(), "Please select at least one diagnostic test.");

  quickPick("CBC")->click();
  settle();
  EXPECT_EQ(message(), "");
  EXPECT_EQ(quickPick("CBC")->text(), "✓ CBC  ₹300");
  EXPECT_EQ(textOf("createReportBadge"), "1 Test Selected");
  // The paid amount starts at the full net, here the 300 of the one chosen test.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("createReportPaid"))->text(), "300.00");

  // Search and add from the whole catalogue; the search text stays.
  auto *search = find<QLineEdit>(QStringLiteral("createReportSearch"));
  search->setFocus();
  // "bioch" is in no name or code, just in the category of LIPID, GLU-F and LFT, hence three
  // results.
  QTest::keyClicks(search, "bioch");
  settle();
  auto results = dialog->findChildren<QWidget *>(QStringLiteral("createReportResult"));
  ASSERT_EQ(results.size(), 3);
  QWidget *glucose = nullptr;
  for (QWidget *r : results)
    if (r->property("testId").toLongLong() == 3) glucose = r;
  ASSERT_TRUE(glucose);
  QTest::mouseClick(glucose, Qt::LeftButton);
  settle();
  // Adding a result must leave the text and the focus alone, so that the user can go on and add
  // another from the same search.
  EXPECT_EQ(search->text(), "bioch");
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(textOf("createReportBadge"), "2 Tests Selected");
  EXPECT_EQ(dialog->findChildren<QWidget *>(QStringLiteral("createReportChosenRow")).size(), 2);

  // The bill: the paid field follows the net until it is typed in.
  auto *discount = find<QLineEdit>(QStringLiteral("createReportDiscount"));
  discount->selectAll();
  // Gross is 300 + 120 = 420; less the discount of 20 it leaves a net of 400, and the untouched
  // paid field moves along.
  QTest::keyClicks(discount, "20");
  settle();
  EXPECT_EQ(textOf("createReportGross"), "₹420.00");
  EXPECT_EQ(textOf("createReportNet"), "₹400.00");
  auto *paid = find<QLineEdit>(QStringLiteral("createReportPaid"));
  EXPECT_EQ(paid->text(), "400.00");
  EXPECT_EQ(textOf("createReportStatus"), "Status: Paid in Full");
  // Typing here ends the following. 150 of 400 leaves 250 due, so the status turns partial.
  paid->selectAll();
  QTest::keyClicks(paid, "150");
  settle();
  EXPECT_EQ(textOf("createReportStatus"), "Status: Partial (Due ₹250.00)");
  // Position 1 is "UPI", as the request below shows.
  find<ErpDropdown<QString>>(QStringLiteral("createReportMode"))->activate(1);
  settle();
  EXPECT_EQ(textOf("createReportFooterText"), "2 Tests Selected  ·  Net: ₹400.00");
  screenshot(QStringLiteral("create_report_dialog_1366x768"));

  // Generate: the exact create request, then the editor on the new report.
  auto created = findingsbuild::report(91, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
  // The delay keeps the request open long enough for the disabled button to be seen.
  server.on("POST", "/api/v1/reports",
            TestServer::json(201, {{"report", created.toJson()}}).delayed(std::chrono::milliseconds(200)));
  server.on("GET", "/api/v1/reports/91", TestServer::json(200, {{"report", created.toJson()}}));
  // Read before the click, so that the reload can be told from fetches the page made earlier.
  const int fetchesBefore = reportListFetches();
  click(QStringLiteral("createReportGenerate"));
  EXPECT_FALSE(find<QPushButton>(QStringLiteral("createReportGenerate"))->isEnabled()); // busy while creating
  ASSERT_TRUE(testenv::waitUntil([&] { return page.editorReport().has_value(); }));
  const auto posts = server.requests("POST", "/api/v1/reports");
  ASSERT_EQ(posts.size(), 1u);
  // The ids stand in the order they were chosen, and the amounts are numbers, although the fields
  // hold text.
  EXPECT_EQ(posts[0].json(), Json::parse(R"({"patient_id": 11, "test_ids": [1, 3], "referred_by": "Dr. Kulkarni",
                                             "discount_amount": 20.0, "paid_amount": 150.0, "payment_mode": "UPI"})"));
  EXPECT_EQ(page.editorReport()->id, 91);
  // The reload may come after the editor has opened, so it is waited for separately.
  ASSERT_TRUE(testenv::waitUntil([&] { return reportListFetches() == fetchesBefore + 1; }));
  settle();
  EXPECT_EQ(find<CreateReportDialog>(QStringLiteral("createReportDialog")), nullptr);
  EXPECT_TRUE(page.findingsEditor()->isVisible());
}

// After the refusal the same dialog is used to leave for registration, and then opened twice more
// to be cancelled and closed.
TEST_F(CreateReportDialogTest, ARejectionKeepsEverythingAndRegisterNewPatientLeavesForThePatientsPage) {
  server.on("POST", "/api/v1/reports", TestServer::json(422, {{"message", "Patient record is archived"}}));
  auto &page = openPage();
  CreateReportDialog *dialog = openDialog();
  ASSERT_TRUE(dialog);
  find<ErpDropdown<qint64>>(QStringLiteral("createReportPatient"))->activate(1);
  quickPick("LFT")->click();
  settle();
  click(QStringLiteral("createReportGenerate"));
  ASSERT_TRUE(testenv::waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_EQ(message(), "Patient record is archived");
  // Compared by pointer: the dialog has to be the one that was open, not a new one filled in the
  // same way.
  EXPECT_EQ(find<CreateReportDialog>(QStringLiteral("createReportDialog")), dialog);
  EXPECT_EQ(dialog->state().chosenTestIds, (QList<qint64>{4}));
  EXPECT_EQ(dialog->state().chosenPatientId, std::optional<qint64>(11));
  // The paid field is checked too, since it follows from the choice: LFT alone costs 700.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("createReportPaid"))->text(), "700.00");
  EXPECT_FALSE(page.editorReport().has_value());

  // Leaving this way runs the callback and creates no report, although a patient and a test are
  // chosen.
  click(QStringLiteral("createReportRegisterPatient"));
  ASSERT_TRUE(testenv::waitUntil([&] { return newPatientCalls == 1; }));
  EXPECT_FALSE(page.editorReport().has_value());
  // Cancel and the close button give nothing either.
  for (const char *close : {"createReportCancel", "createReportClose"}) {
    // A fresh dialog for each of the two buttons, which also shows that it can be opened again
    // after being closed.
    ASSERT_TRUE(openDialog());
    click(QString::fromUtf8(close));
    ASSERT_TRUE(testenv::waitUntil([&] { return !find<CreateReportDialog>(QStringLiteral("createReportDialog")); }));
  }
  EXPECT_EQ(newPatientCalls, 1);
  // The one request is the refused one; none of the later exits sent another.
  EXPECT_EQ(server.requests("POST", "/api/v1/reports").size(), 1u);
}

} // namespace
