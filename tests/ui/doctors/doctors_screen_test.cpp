// The referral doctors page: loading, the directory's filter, rows, tiles and
// their breakpoints, the delete confirmation and the row hand-offs.
#include "ui/page_fixture.h"
#include "pages/shell/shell_page.h"
#include "ui/shell_fixture.h"
#include "theme/erp_components.h"
#include "ui/doctors/doctors_screen.h"
#include "ui/doctors/doctors_table.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Drives a real doctors page against a test server and checks what it draws and which requests it
// sends. Answers are registered before a page is shown, because showing it starts the load; the
// page then reads the shared store, and the tests find its widgets by object name. Tests that
// count later requests clear the opening ones first. After an action they wait for a condition or
// settle, since replies and redraws arrive through the event loop.
Json doctorsAnswer() {
  // Each doctor covers a different case: the first has every text field and money still owed, the
  // second a fixed rate, a fully paid balance, an inactive flag and markup in the name, and the
  // third leaves out nearly everything so that the fallbacks show. Changing an amount here changes
  // the tile sums expected below.
  return {{"doctors", Json::array({{{"id", 1},
                                    {"name", "Dr. Asha Rao"},
                                    {"specialization", "Cardiologist"},
                                    {"clinic_hospital_name", "Apollo Clinic"},
                                    {"phone", "9876543210"},
                                    {"email", "asha@apollo.in"},
                                    {"bank_upi_details", "asha.rao.payouts@okaxis"},
                                    {"commission_percentage", 12.5},
                                    {"commissions_count", 14},
                                    {"total_earned", 1000},
                                    {"paid_payout", 400},
                                    {"pending_payout", 600}},
                                   {{"id", 2},
                                    {"name", "Dr. <b>Vikram</b>"},
                                    {"specialization", "Pathologist"},
                                    {"phone", "9123400000"},
                                    {"commission_type", "fixed_per_test"},
                                    {"fixed_rate_per_test", 75},
                                    {"commissions_count", 3},
                                    {"total_earned", 500},
                                    {"paid_payout", 500},
                                    {"is_active", false}},
                                   {{"id", 3}, {"name", "Dr. Meera Iyer"}, {"commission_percentage", 15}}})}};
}
} // namespace

// The helpers look widgets up afresh on each call and cache none, because a row widget can pass to
// another doctor after a redraw.
class DoctorsScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // A test may register the same route again before it shows the page, as the empty store test
    // does.
    server.on("GET", "/api/v1/doctors", TestServer::json(200, doctorsAnswer()));
    server.on("GET", "/api/v1/doctors/commissions",
              TestServer::json(200, {{"commissions", Json::array({{{"id", 70}, {"referral_doctor_id", 1}}})}}));
  }
  // Usable only with an answer of three doctors, as it waits for three rows. A timeout is recorded
  // with EXPECT and the test goes on, since ASSERT cannot be used in a function that returns a
  // value.
  DoctorsScreen &open(QSize size = QSize(1366, 768)) {
    DoctorsScreen &page = showPage(new DoctorsScreen(*store), size);
    // Drawn once the store has both lists and has notified.
    EXPECT_TRUE(testenv::waitUntil([&] { return find<DoctorsTable>("doctorsTable")->rows().size() == 3; }));
    return page;
  }
  QList<QWidget *> rows() const {
    QList<QWidget *> out;
    // Keeps the widgets that carry a doctor id and are not hidden within the table. Visibility is
    // judged relative to the table, so a hidden parent above it does not matter.
    for (QWidget *w : find<DoctorsTable>("doctorsTable")->findChildren<QWidget *>("doctorRow"))
      if (!w->property("doctorId").isNull() && w->isVisibleTo(find<QWidget>("doctorsTable"))) out << w;
    return out;
  }
  QStringList rowNames() const {
    QStringList names;
    // Reads the table's row data and not its labels, so the result does not depend on which rows
    // have a widget.
    for (const DoctorRow &r : find<DoctorsTable>("doctorsTable")->rows()) names << r.name;
    return names;
  }
  void search(const QString &text) {
    auto *edit = find<QLineEdit>("doctorSearch");
    // Selecting the old text makes the typed text replace it. For an empty search there is nothing
    // to type, so Delete removes the selection instead.
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
    settle();
  }
  // Null when no visible row has this id, for example after a search has filtered the doctor out.
  QWidget *rowOf(qint64 id) const {
    for (QWidget *row : rows())
      if (row->property("doctorId").toLongLong() == id) return row;
    return nullptr;
  }
  // What a doctor's row shows under `name`, or null: row widgets are reused
  // for other doctors, so a part a row has no use for is hidden, not gone.
  template <typename T = QLabel> T *shown(qint64 id, const char *name) const {
    QWidget *r = rowOf(id);
    if (!r) return nullptr;
    for (T *w : r->findChildren<T *>(QString::fromUtf8(name)))
      if (w->isVisibleTo(r)) return w;
    return nullptr;
  }
};

TEST_F(DoctorsScreenTest, LoadsOnOpeningAndShowsTheRowsTilesAndCounts) {
  DoctorsScreen &page = open();
  EXPECT_EQ(requestLines(), (QStringList{"GET /doctors", "GET /doctors/commissions"}));
  EXPECT_EQ(rowNames(), (QStringList{"Dr. Asha Rao", "Dr. <b>Vikram</b>", "Dr. Meera Iyer"}));
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileRegistered")->value(), "3");
  // 1000 + 500 earned gives 1500, and 400 + 500 paid gives 900. The 600 unpaid is the first
  // doctor's alone, and the third doctor, with no amounts, adds nothing.
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileTotal")->value(), "₹1500.00");
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTilePaid")->value(), "₹900.00");
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileUnpaid")->value(), "₹600.00");
  auto *tabs = find<WebTabStrip>("doctorsTabs");
  EXPECT_EQ(tabs->tab("directory")->countText(), "3");
  EXPECT_EQ(tabs->tab("commissions")->countText(), "1");

  QWidget *asha = rowOf(1);
  ASSERT_NE(asha, nullptr);
  EXPECT_EQ(asha->findChild<QLabel *>("doctorUpi")->text(), "asha.rao.payouts@okaxis") << "23 characters stay whole";
  EXPECT_NE(shown<QPushButton>(1, "doctorPay"), nullptr);
  EXPECT_EQ(shown(1, "doctorUnpaid")->text(), "₹600.00");
  QWidget *vikram = rowOf(2);
  // With Qt's default automatic format the tags in this name could be rendered as bold; plain text
  // shows them as typed.
  EXPECT_EQ(vikram->findChild<QLabel *>("doctorName")->textFormat(), Qt::PlainText);
  EXPECT_EQ(shown<QPushButton>(2, "doctorPay"), nullptr) << "no Pay without a pending amount";
  // This doctor earned 500 and was paid 500, hence "Settled". The third doctor earned nothing and
  // gets a bare ₹0.00 below.
  EXPECT_EQ(shown(2, "doctorUnpaid")->text(), "Settled (₹0.00)");
  EXPECT_EQ(vikram->findChild<QLabel *>("doctorRate")->text(), "₹75/test");
  EXPECT_EQ(vikram->findChild<QLabel *>("doctorClinic")->text(), "Independent Practice");
  EXPECT_FALSE(vikram->findChild<ErpToggleSwitch *>("doctorActive")->isOn());
  EXPECT_EQ(shown(3, "doctorUnpaid")->text(), "₹0.00");
  EXPECT_EQ(rowOf(3)->findChild<QLabel *>("doctorSpecialization")->text(), "General Practice");
  EXPECT_EQ(page.state().tab, "directory");
}

TEST_F(DoctorsScreenTest, SearchFollowsTypingAndTheEmptyStateKeepsTheTiles) {
  open();
  struct Case {
    const char *text;
    QStringList names;
  };
  // In order: a match that ignores case on the specialization, the start of a phone number,
  // surrounding spaces that are ignored, and an empty search that brings all three back.
  const Case cases[] = {
      {"CARDIO", {"Dr. Asha Rao"}},
      {"91234", {"Dr. <b>Vikram</b>"}},
      {"  apollo  ", {"Dr. Asha Rao"}},
      {"", {"Dr. Asha Rao", "Dr. <b>Vikram</b>", "Dr. Meera Iyer"}},
  };
  for (const Case &c : cases) {
    search(QString::fromUtf8(c.text));
    EXPECT_EQ(rowNames(), c.names) << c.text;
    EXPECT_FALSE(find<QWidget>("doctorsEmpty")->isVisible()) << c.text;
  }
  search(QStringLiteral("nobody"));
  EXPECT_TRUE(find<QWidget>("doctorsEmpty")->isVisible());
  // The tile counts the whole directory, so it stays at 3 while no row matches.
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileRegistered")->value(), "3");
  EXPECT_EQ(server.requests("GET", "/api/v1/doctors").size(), 1u) << "the directory filters locally";
}

TEST_F(DoctorsScreenTest, TileColumnsFollowTheGridsWidth) {
  DoctorsScreen &page = open();
  auto *grid = find<WebResponsiveGrid>("doctorsTiles");
  struct Case {
    int gridWidth;
    int columns;
  };
  // The widths sit on both sides of each breakpoint: four columns from 920, two from 560 to 919,
  // one below 560.
  for (const Case c : {Case{920, 4}, Case{919, 2}, Case{560, 2}, Case{559, 1}}) {
    // The grid's width is the host's less the page's margins (and a scroll bar).
    for (int attempt = 0; attempt < 3 && grid->width() != c.gridWidth; ++attempt)
      resizeHost(QSize(hostWindow().width() + c.gridWidth - grid->width(), 768));
    // Each try resizes the host by the width still missing: a grid of 1300 that should be 920
    // narrows the host by 380. A scroll bar that comes or goes can shift the result, hence up to
    // three tries. Without the exact width the column checks would prove nothing.
    ASSERT_EQ(grid->width(), c.gridWidth);
    EXPECT_EQ(page.tileColumns(), c.columns) << c.gridWidth;
    EXPECT_EQ(grid->columns(), c.columns) << c.gridWidth;
  }
}

TEST_F(DoctorsScreenTest, DeleteAsksFirstAndSendsOnlyWhenConfirmed) {
  server.on("DELETE", "/api/v1/doctors/2", TestServer::json(200, {{"message", "Referral doctor deleted."}}));
  open();
  // Drops the opening GETs so that the emptiness check after Cancel and Escape sees only what the
  // dialog caused.
  server.clearRequests();
  rowOf(2)->findChild<QAbstractButton *>("doctorDelete")->click();
  settle();
  auto *message = find<QLabel>("confirmMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "Remove doctor [Dr. <b>Vikram</b>] from referral list?");
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  click("confirmCancel");
  // The next lookup is by the same name, so the first dialog must be gone before the second one
  // opens.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("confirmDialog") == nullptr; }));
  rowOf(2)->findChild<QAbstractButton *>("doctorDelete")->click();
  settle();
  QTest::keyClick(find<QWidget>("confirmDialog"), Qt::Key_Escape);
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("confirmDialog") == nullptr; }));
  EXPECT_TRUE(server.requests().empty()) << "Cancel and Escape send nothing";

  rowOf(2)->findChild<QAbstractButton *>("doctorDelete")->click();
  settle();
  click("confirmAccept");
  ASSERT_TRUE(testenv::waitUntil([&] { return store->doctors().size() == 2; }));
  EXPECT_EQ(requestLines(), QStringList{"DELETE /doctors/2"}) << "the store drops the doctor; no refetch";
  // The wait above ends when the store changes; the table still needs a turn of the event loop to
  // redraw.
  settle();
  EXPECT_EQ(rowNames(), (QStringList{"Dr. Asha Rao", "Dr. Meera Iyer"}));
}

TEST_F(DoctorsScreenTest, RowActionsToggleOpenTheLedgerAndEdit) {
  server.on("POST", "/api/v1/doctors/2/toggle-status", TestServer::json(422, {{"message", "Locked"}}));
  DoctorsScreen &page = open();
  server.clearRequests();
  // A refused status change leaves the switch where it was.
  auto *toggle = rowOf(2)->findChild<ErpToggleSwitch *>("doctorActive");
  QTest::mouseClick(toggle, Qt::LeftButton);
  ASSERT_TRUE(
      testenv::waitUntil([&] { return store->lastAlert() && store->lastAlert()->title == "Status Update Failed"; }));
  settle();
  // The doctor was inactive from the start, so a switch that is off here shows that the click did
  // not stick.
  EXPECT_FALSE(rowOf(2)->findChild<ErpToggleSwitch *>("doctorActive")->isOn());
  EXPECT_EQ(requestLines(), QStringList{"POST /doctors/2/toggle-status"});

  rowOf(1)->findChild<QPushButton *>("doctorLedger")->click();
  settle();
  EXPECT_EQ(page.state().tab, "commissions");
  EXPECT_EQ(page.state().doctorFilterId, 1);
  EXPECT_EQ(find<WebTabStrip>("doctorsTabs")->selectedKey(), "commissions");
  EXPECT_TRUE(find<QWidget>("doctorsLedger")->isVisible());

  page.setTab(QStringLiteral("directory"));
  // A ledger load ends with its commissions request. Waiting for it before the clear below keeps
  // that load out of the final count, which must be 0.
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/doctors/commissions").size() == 1; }));
  settle();
  server.clearRequests();
  rowOf(1)->findChild<QAbstractButton *>("doctorEdit")->click();
  settle();
  auto *name = find<QLineEdit>("doctorNameEdit");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Dr. Asha Rao");
  click("doctorCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("doctorFormDialog") == nullptr; }));
  EXPECT_EQ(server.requests("GET", "/api/v1/doctors").size(), 0u) << "a cancelled dialog fetches nothing";
}

TEST_F(DoctorsScreenTest, ASavedDoctorReloadsTheDirectory) {
  // The list answer stays at the same three doctors after the save, so the test counts requests
  // and does not look for a new row.
  server.on("POST", "/api/v1/doctors", TestServer::json(201, {{"doctor", {{"id", 44}}}}));
  open();
  click("doctorsAdd");
  auto *name = find<QLineEdit>("doctorNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, QStringLiteral("Dr. New"));
  server.clearRequests();
  click("doctorSave");
  // The store refetches after a save, and the page starts one more.
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/doctors").size() >= 2; }));
}

TEST_F(DoctorsScreenTest, AnEmptyStoreShowsZerosAndTheEmptyState) {
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  showPage(new DoctorsScreen(*store), QSize(1366, 768));
  // The row count is 0 both before and after this load, so it cannot signal the end as in open();
  // the two requests are awaited instead.
  ASSERT_TRUE(server.waitForRequests(2));
  settle();
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileRegistered")->value(), "0");
  EXPECT_EQ(find<WebIconKpiCard>("doctorsTileUnpaid")->value(), "₹0.00");
  EXPECT_TRUE(find<QWidget>("doctorsEmpty")->isVisible());
  EXPECT_EQ(find<WebTabStrip>("doctorsTabs")->tab("directory")->countText(), "0");
  EXPECT_EQ(find<WebTabStrip>("doctorsTabs")->tab("commissions")->countText(), "0");
}

// Runs the page inside the whole shell and shares no set-up with the class above, so its test
// registers both answers itself.
class DoctorsScreenshots : public ShellFixture {};

TEST_F(DoctorsScreenshots, DirectoryInTheShell) {
  server.on("GET", "/api/v1/doctors", TestServer::json(200, doctorsAnswer()));
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::referralDoctors);
  ASSERT_TRUE(testenv::waitUntil([&] { return store->doctors().size() == 3; }));
  // Handling one event can queue more, such as a layout followed by a paint, so several passes run
  // before the picture is taken.
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  // Saving an image does not create missing folders. An existing folder is fine here.
  QDir().mkpath(dir);
  // Passes once the file is written; the picture is not compared with anything.
  EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/doctors_directory.png")));
}
