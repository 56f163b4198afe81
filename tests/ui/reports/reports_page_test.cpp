// The Reports page end to end: a signed-in store on the loopback server, the
// page shown, clicks by object name, and the requests the server saw.
#include "models/clock.h"
#include "services/store/erp_store.h"
#include "support/fake_handoff.h"
#include "support/report_builders.h"
#include "support/store_fixture.h"
#include "theme/erp_components.h"
#include "theme/erp_notice_host.h"
#include "ui/reports/collect_payment_dialog.h"
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_directory_view.h"
#include "ui/reports/reports_filter_toolbar.h"
#include "ui/reports/reports_icon_text.h"
#include "ui/reports/reports_screen.h"
#include "ui/reports/reports_strip_button.h"
#include "ui/reports/reports_table.h"
#include "../ui_theme_once.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using reportbuild::report;

namespace {

// The body holds the reports under one key, with no total and no page count. The server therefore
// sends the same whole list whichever page is asked for, and the counts the tests expect come from
// the page slicing that list itself.
Json reportsAnswer(const QList<DiagnosticReportModel> &reports) {
  Json list = Json::array();
  for (const DiagnosticReportModel &r : reports) list.push_back(r.toJson());
  return Json{{"reports", list}};
}

} // namespace

class ReportsPageTest : public StoreFixture {
protected:
  // Routes and sign-in are ready before any page exists, because the screen starts its requests as
  // soon as it is opened. A test that needs other reports calls answerReports() before open();
  // setting a route again replaces the earlier answer.
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    // A fixed day keeps whatever the page works out from the current date the same on each run.
    testenv::fixClock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    signIn();
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    ReferralDoctorModel doctor;
    doctor.name = QStringLiteral("Dr. Asha Rao");
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array({doctor.toJson()})}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    answerReports({});
  }
  // The page was built on a reference to the store, so the widgets go before the base fixture is
  // torn down.
  void TearDown() override {
    host.reset();
    StoreFixture::TearDown();
  }
  void answerReports(const QList<DiagnosticReportModel> &reports) {
    server.on("GET", "/api/v1/reports", TestServer::json(200, reportsAnswer(reports)));
  }
  // Builds a fresh window and returns once the first load has settled, so server answers must be
  // set before the call. A test may call it more than once: assigning host deletes the window
  // before, and page and notices are then pointed at the new children.
  ReportsScreen &open(QSize size = QSize(1366, 768)) {
    host = std::make_unique<QWidget>();
    host->resize(size);
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ReportsScreenLimits limits;
    // Short enough that a test waits little for a typed search, yet long enough for keys typed in
    // a row to fall into one reload.
    limits.searchDebounce = std::chrono::milliseconds(40);
    page = new ReportsScreen(
        *store, derived, std::nullopt, [this] { ++newPatientCalls; }, host.get(), limits);
    layout->addWidget(page);
    notices = new ErpNoticeHost(host.get());
    host->show();
    settle();
    return *page;
  }
  // Lets the reloads end and the coalesced refreshes run.
  void settle() {
    // Both conditions are needed: between the last key and the reload nothing is loading yet, so
    // waiting for loading alone would return before the search had been sent. The result of the
    // wait is not checked here; tests that depend on an outcome assert it themselves.
    testenv::waitUntil([this] { return !page->state().loading && !page->state().searchDebouncePending(); });
    // Several passes, since one queued refresh can queue another.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  // Searches the whole window at any depth and gives null when no child has the name. Hidden
  // widgets are found too, so a test of visibility must ask the widget.
  template <typename T = QWidget> T *find(const QString &name) const { return host->findChild<T *>(name); }
  // A dialog the page opened (dialogs are top-level windows).
  template <typename T = QWidget> T *dialogChild(const QString &name) const {
    // findChild() does not consider the object it is called on, so the window's own name is
    // compared first. Windows that are not visible are passed over, which keeps a dialog closed
    // earlier from being taken for the new one.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        if (T *found = w->objectName() == name ? qobject_cast<T *>(w) : w->findChild<T *>(name)) return found;
    return nullptr;
  }
  // QAbstractButton::click() does nothing on a disabled button, so the state is asserted first;
  // otherwise the test would fail later with no hint of the cause. A failed assertion leaves only
  // this helper, and the calling test goes on.
  void click(QAbstractButton *button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
    button->click();
  }
  // The queries are kept as raw strings, so the tests that compare them also fix the order of the
  // parameters. Comparing the whole list with one expected entry fails on a needless second reload
  // as well as on a wrong query.
  std::vector<std::string> reportQueries() const {
    std::vector<std::string> out;
    for (const TestServer::Request &r : server.requests("GET", "/api/v1/reports")) out.push_back(r.rawQuery);
    return out;
  }
  QList<ReportRowWidget *> rows() const { return page->directoryView()->table()->rowWidgets(); }
  // The row must exist: at() has no fallback for an index past the end. A part the row does not
  // have gives null, which the tests use to check that a button is not offered.
  template <typename T = QWidget> T *inRow(int row, const QString &name) const {
    return rows().at(row)->findChild<T *>(name);
  }
  // The result of save() is dropped; a caller that cares checks that the returned path exists.
  QString screenshot(const QString &name) {
    const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    host->grab().save(path);
    return path;
  }

  // Owns the window and, through Qt's parent links, the page and the notice host. The two raw
  // pointers below dangle after host.reset() until open() sets them again.
  std::unique_ptr<QWidget> host;
  ReportsScreen *page = nullptr;
  ErpNoticeHost *notices = nullptr;
  // Counts runs of the callback open() hands to the screen, so a test can see that the button
  // reached it.
  int newPatientCalls = 0;
};

TEST_F(ReportsPageTest, OpensWithLookupsAndShowsTheDirectory) {
  // Five of the twenty are verified, which leaves 15 pending. Only the first has an unpaid part:
  // 1000 - 750.5 = 249.5, the whole of the Due tile's sum.
  answerReports(reportbuild::reports(20, [](DiagnosticReportModel &r, int i) {
    r.status = i < 5 ? QStringLiteral("verified") : QStringLiteral("sample_collected");
    if (i == 0) r.paidAmount = 750.5;
  }));
  open();
  QStringList lines = requestLines();
  // The start-up requests may reach the server in any order, so they are compared sorted.
  lines.sort();
  EXPECT_EQ(lines, (QStringList{"GET /doctors", "GET /doctors/commissions", "GET /reports", "GET /settings"}));
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15"});

  // The server sent all 20 although 15 were asked for, and the page shows the first 15 itself. 20
  // reports at 15 a page make two pages, so only Next is enabled.
  EXPECT_EQ(rows().size(), 15);
  EXPECT_EQ(find<ErpTextLabel>("reportsFooterText")->text(), "Showing 1 to 15 of 20 reports");
  EXPECT_EQ(find<ErpTextLabel>("reportsPageBadge")->text(), "Page 1 / 2");
  EXPECT_FALSE(find<QPushButton>("reportsPrevious")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("reportsNext")->isEnabled());
  EXPECT_TRUE(find("reportsEmpty")->isHidden());
  auto tile = [this](const char *name) {
    return find(QString::fromLatin1(name))->findChild<ErpTextLabel *>("reportsTileValue")->text();
  };
  EXPECT_EQ(tile("reportsTileToday"), "0");
  EXPECT_EQ(tile("reportsTilePending"), "15");
  EXPECT_EQ(tile("reportsTileVerified"), "5");
  EXPECT_EQ(tile("reportsTileDue"), "₹249.50");
  EXPECT_EQ(find("reportsTileToday")->findChild<ErpTextLabel *>("reportsTileCaption")->text(), "(20 Total)");
  // The doctor selector lists the fetched doctor.
  const auto *doctors = page->directoryView()->toolbar()->doctorSelector();
  // Two fixed entries come before the fetched doctors, the second being the "Self" choice that the
  // filter test activates by index 1. The first fetched doctor is therefore at index 2.
  ASSERT_EQ(doctors->items().size(), 3u);
  EXPECT_EQ(doctors->items()[2].value, "Dr. Asha Rao");

  click(find<QPushButton>("reportsNewPatient"));
  EXPECT_EQ(newPatientCalls, 1);
}

TEST_F(ReportsPageTest, FilterControlsSendTheirQueries) {
  // Forty reports give more than one page, without which Next would be disabled and the first step
  // could not run.
  answerReports(reportbuild::reports(40));
  open();
  ReportsFilterToolbar *toolbar = page->directoryView()->toolbar();
  struct Step {
    const char *name;
    std::function<void()> act;
    const char *query;
  };
  // The steps build on one another, so their order matters. The pill, pressed on page 2, goes back
  // to page 1, and later filters are added to the ones before. The parameters keep a set order
  // rather than the order of choosing: the date is chosen before the payment, yet payment_status
  // stands before date_filter.
  const Step steps[] = {
      {"next page", [&] { click(find<QPushButton>("reportsNext")); }, "page=2&per_page=15"},
      {"pill", [&] { click(find<QAbstractButton>("reportsPill_completed")); }, "page=1&per_page=15&status=completed"},
      {"date", [&] { toolbar->dateSelector()->activate(1); }, "page=1&per_page=15&status=completed&date_filter=today"},
      {"payment", [&] { toolbar->paymentSelector()->activate(3); },
       "page=1&per_page=15&status=completed&payment_status=due&date_filter=today"},
      {"doctor self", [&] { toolbar->doctorSelector()->activate(1); },
       "page=1&per_page=15&status=completed&payment_status=due&date_filter=today&doctor=Self"},
      {"clear keeps the pill", [&] { click(find<QAbstractButton>("reportsClearFilters")); },
       "page=1&per_page=15&status=completed"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    // Cleared before each step, so the one query expected is the one this step caused.
    server.clearRequests();
    step.act();
    settle();
    EXPECT_EQ(reportQueries(), std::vector<std::string>{step.query});
  }
  EXPECT_TRUE(find("reportsClearFilters")->isHidden()); // only a pill is chosen
}

TEST_F(ReportsPageTest, SearchTypingReloadsOnceAndEnterAtOnce) {
  open();
  QLineEdit *edit = page->directoryView()->toolbar()->searchField()->edit();
  // Drops the start-up load, which would otherwise be counted as a reload caused by typing.
  server.clearRequests();
  QTest::keyClicks(edit, QStringLiteral("rao"));
  EXPECT_TRUE(page->state().searchDebouncePending());
  QApplication::processEvents(); // the coalesced redraw, well before the reload
  // The clear button follows the typed text at once and does not wait for the server's answer.
  EXPECT_FALSE(find("reportsClearFilters")->isHidden());
  settle();
  ASSERT_TRUE(testenv::waitUntil([&] { return !reportQueries().empty(); }));
  // Three keys gave one query with the full text: each key put off the reload instead of sending
  // its own.
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15&search=rao"});

  server.clearRequests();
  QTest::keyClicks(edit, QStringLiteral("x"));
  QTest::keyClick(edit, Qt::Key_Return);
  // Enter must end the pending wait as well as reload. If the wait were left running, a second
  // query for the same text would follow, and the list compared below would hold two.
  EXPECT_FALSE(page->state().searchDebouncePending());
  settle();
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15&search=raox"});
}

TEST_F(ReportsPageTest, RowBadgesChipsAndActions) {
  answerReports({
      report(1,
             [](auto &r) {
               r.status = "verified";
               r.reportedAt = "2026-12-15T17:20:00";
               // Five lines with four different names, CBC being there twice. The chips show each
               // name once: three chips, and the fourth name, TSH, in the tooltip of the "more"
               // chip. The analyte count still counts lines, so it says 5.
               for (const char *name : {"CBC", "LFT", "KFT", "TSH", "CBC"})
                 r.items.append(reportbuild::line(r.items.size() + 1, name));
             }),
      report(2,
             [](auto &r) {
               r.status = "processing";
               r.paymentStatus = "partial";
               // The discount comes off the total of 1000, so the net is 900 and the balance is
               // 900 - 650.5 = 249.5. The payment badge rounds that to whole rupees and shows
               // ₹250, while the net keeps its two decimals.
               r.discountAmount = 100;
               r.paidAmount = 650.5;
             }),
  });
  open();
  // A local report made offline, not sent yet, comes first.
  QList<DiagnosticReportModel> cached = store->reports().toList();
  cached.prepend(report(-5, [](auto &r) {
    r.isLocalPending = true;
    r.paymentStatus = "due";
    r.paidAmount = 0;
  }));
  // Written straight into the store's cache, past the server; notify() then makes the page redraw.
  // A reload would replace this list with the server's two reports.
  ErpStoreTestAccess::setReports(*store, cached);
  ErpStoreTestAccess::notify(*store);
  settle();
  ASSERT_EQ(rows().size(), 3);

  struct Row {
    int index;
    const char *stage;
    QRgb stageFill;
    const char *payment;
    QRgb paymentFill;
    bool collect, remove;
  };
  // The local report offers neither Collect nor Delete, although its full 1000 is due. The
  // verified one is paid, so it can be deleted but has nothing to collect. Only the part-paid
  // report from the server offers both.
  const Row expected[] = {
      {0, "Sample In", ErpColor::textMuted, "Due ₹1000", ErpColor::error, false, false},
      {1, "Verified", ErpColor::verified, "Paid", ErpColor::verified, false, true},
      {2, "Testing...", ErpColor::pending, "Partial (Due ₹250)", ErpColor::pending, true, true},
  };
  for (const Row &row : expected) {
    SCOPED_TRACE(row.index);
    auto *stage = inRow<ReportsIconText>(row.index, "reportStage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->text(), QString::fromUtf8(row.stage));
    EXPECT_EQ(stage->fill(), QColor::fromRgba(row.stageFill));
    auto *payment = inRow<ReportsIconText>(row.index, "reportPayment");
    EXPECT_EQ(payment->text(), QString::fromUtf8(row.payment));
    EXPECT_EQ(payment->fill(), QColor::fromRgba(row.paymentFill));
    EXPECT_EQ(inRow(row.index, "reportCollect") != nullptr, row.collect);
    EXPECT_EQ(inRow(row.index, "reportDelete") != nullptr, row.remove);
    EXPECT_NE(inRow(row.index, "reportWhatsApp"), nullptr);
  }
  EXPECT_EQ(inRow<ReportsIconText>(2, "reportStage")->color(), erpColor(ErpHue::slate800));
  // The verified row: white Findings button, short reported time, chips.
  auto *findings = inRow<ReportsStripButton>(1, "reportFindings");
  EXPECT_EQ(findings->fill(), erpColor(ErpColor::white));
  EXPECT_EQ(inRow<ReportsStripButton>(2, "reportFindings")->fill(), erpColor(ErpColor::primary));
  EXPECT_EQ(inRow<ErpTextLabel>(1, "reportVerifiedTime")->text(), "15 Dec, 05:20 PM");
  EXPECT_EQ(rows()[1]->findChildren<ReportsIconText *>("reportTestChip").size(), 3);
  EXPECT_EQ(inRow<ReportsIconText>(1, "reportMoreTests")->toolTip(), "TSH");
  EXPECT_EQ(inRow<ReportsIconText>(1, "reportAnalytes")->text(), "5 Analytes");
  // The discounted row.
  EXPECT_EQ(inRow<ReportsIconText>(2, "reportNet")->text(), "₹900.00");
  EXPECT_EQ(inRow<ReportsIconText>(2, "reportStruckTotal")->text(), "₹1000.00");
  EXPECT_EQ(inRow<ReportsIconText>(2, "reportDiscount")->text(), "(-₹100)");
  EXPECT_EQ(inRow<QAbstractButton>(2, "reportCollect")->accessibleName(), "Collect Balance Due");

  // One row shown in turn with the discounted report, the local one and the
  // verified one: the same widgets, and nothing of the report shown before.
  ReportRowWidget *first = rows()[0];
  // The indexes refer to cached: 2 is the discounted report, 0 the local one, 1 the verified one.
  // The report with the most money parts comes first and the local one, with none of them, right
  // after it, so a part left over from the report before would be found.
  for (int shown : {2, 0, 1}) {
    SCOPED_TRACE(shown);
    ErpStoreTestAccess::setReports(*store, {cached[shown]});
    ErpStoreTestAccess::notify(*store);
    settle();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0], first);
    // Compares all the row's display data with a fresh conversion of the same report; the checks
    // below then see that the widgets follow that data.
    EXPECT_EQ(rows()[0]->row(), ReportRow::forReport(cached[shown], QStringLiteral("₹")));
    EXPECT_EQ(inRow(0, "reportCollect") != nullptr, shown == 2);
    EXPECT_EQ(inRow(0, "reportDelete") != nullptr, shown != 0);
    EXPECT_EQ(inRow(0, "reportStruckTotal") != nullptr, shown == 2);
    EXPECT_EQ(inRow(0, "reportDiscount") != nullptr, shown == 2);
    EXPECT_EQ(inRow(0, "reportVerifiedTime") != nullptr, shown == 1);
    EXPECT_EQ(inRow(0, "reportMoreTests") != nullptr, shown == 1);
    EXPECT_EQ(rows()[0]->findChildren<ReportsIconText *>("reportTestChip").size(), rows()[0]->row().testChips.size());
    EXPECT_EQ(inRow<ReportsIconText>(0, "reportStage")->text(), rows()[0]->row().stageText);
    EXPECT_EQ(inRow<ReportsIconText>(0, "reportPayment")->text(), rows()[0]->row().paymentText);
    EXPECT_EQ(inRow<ReportsStripButton>(0, "reportFindings")->fill(),
              QColor::fromRgba(shown == 1 ? ErpColor::white : ErpColor::primary));
    // Each found part is one the row shows.
    for (QWidget *part : rows()[0]->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^report"))))
      EXPECT_FALSE(part->isHidden()) << part->objectName().toStdString();
  }

  // The three rows are put back, since the loop left only the verified report on the page.
  ErpStoreTestAccess::setReports(*store, cached);
  ErpStoreTestAccess::notify(*store);
  settle();
  ASSERT_EQ(rows().size(), 3);

  // The whole row opens the findings editor.
  QTest::mouseClick(rows()[2], Qt::LeftButton, {}, QPoint(4, 4));
  settle();
  ASSERT_TRUE(page->editorReport().has_value());
  // The local report takes row 0, so the third row, index 2, holds the server's report with id 2.
  EXPECT_EQ(page->editorReport()->id, 2);
}

TEST_F(ReportsPageTest, CollectPaymentPrefillsTheDueAndPostsWhatWasTyped) {
  // In typed, no value means the prefilled amount is accepted as it stands. In body, no value
  // means that no payment request may be sent.
  struct Case {
    const char *name;
    double paid;
    const char *prefill;
    std::optional<QString> typed;
    const char *mode; // chosen by index below
    int modeIndex;
    std::optional<Json> body;
  };
  // The prefill is the total of 1000 less what was paid: 1000 - 750 gives "250" without decimals,
  // while 1000 - 750.5 gives "249.50" with two. The amount is posted as a number, not as the text
  // of the field.
  const Case cases[] = {
      {"whole due accepted", 750, "250", std::nullopt, "Cash", 0, Json{{"amount", 250.0}, {"payment_mode", "Cash"}}},
      {"fractional due accepted", 750.5, "249.50", std::nullopt, "UPI", 1,
       Json{{"amount", 249.5}, {"payment_mode", "UPI"}}},
      {"typed amount", 750.5, "249.50", QStringLiteral("100"), "Card", 2,
       Json{{"amount", 100.0}, {"payment_mode", "Card"}}},
      {"unreadable amount sends nothing", 750, "250", QStringLiteral("abc"), "Cash", 0, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DiagnosticReportModel r = report(4, [&](auto &m) {
      m.paymentStatus = "partial";
      m.paidAmount = c.paid;
    });
    answerReports({r});
    // The answer is fully paid whatever amount was sent, even for the typed 100. The test thus
    // checks the amount in the request body, and afterwards only that the store took over the
    // report the server returned.
    server.on(
        "PUT", "/api/v1/reports/4/payment",
        TestServer::json(200, {{"report", r.copyWith({.paymentStatus = "paid", .paidAmount = 1000.0}).toJson()}}));
    open();
    click(inRow<QAbstractButton>(0, "reportCollect"));
    CollectPaymentDialog *dialog = nullptr;
    ASSERT_TRUE(
        testenv::waitUntil([&] { return (dialog = dialogChild<CollectPaymentDialog>("collectPaymentDialog")); }));
    EXPECT_EQ(dialog->amountField()->text(), QString::fromUtf8(c.prefill));
    EXPECT_EQ(dialog->body()->width(), CollectPaymentDialog::kWidth);
    if (c.typed) {
      // Selecting the prefill makes the typed text replace it; without this the digits would be
      // added to the amount already there.
      dialog->amountField()->edit()->selectAll();
      QTest::keyClicks(dialog->amountField()->edit(), *c.typed);
    }
    dialog->findChild<ErpDropdown<QString> *>("collectPaymentMode")->activate(c.modeIndex);
    server.clearRequests();
    click(dialog->findChild<QPushButton *>("collectPaymentRecord"));
    if (c.body) {
      ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/reports/4/payment").empty(); }));
      EXPECT_EQ(server.requests("PUT", "/api/v1/reports/4/payment")[0].json(), *c.body);
      // Waits until the answer has been taken in, so the window is not destroyed below with the
      // payment still under way.
      ASSERT_TRUE(testenv::waitUntil([&] { return store->reports().first().paymentStatus == "paid"; }));
    } else {
      // Nothing signals that a request was not sent, so queued work gets its chance to run before
      // the empty list is checked.
      QApplication::processEvents();
      settle();
      EXPECT_TRUE(server.requests("PUT", "/api/v1/reports/4/payment").empty());
    }
    host.reset();
  }
}

// A directory reload the server read before a payment, answered after the
// payment's own answer, must not put the old balance back on the row: nothing
// else would reload, so the row would show money already collected as due.
TEST_F(ReportsPageTest, AListReadBeforeAPaymentDoesNotUndoItWhenItLandsLate) {
  const DiagnosticReportModel partial = report(4, [](auto &m) {
    m.paymentStatus = "partial";
    m.paidAmount = 750.0;
  });
  answerReports({partial});
  server.on(
      "PUT", "/api/v1/reports/4/payment",
      TestServer::json(200, {{"report", partial.copyWith({.paymentStatus = "paid", .paidAmount = 1000.0}).toJson()}}));
  open();
  ASSERT_EQ(rows().size(), 1);
  EXPECT_EQ(rows().at(0)->row().paymentText, QStringLiteral("Partial (Due ₹250)"));

  // The next list is the one read before the payment, held back until the
  // payment has landed (a fixed delay let a slow machine land the payment
  // after the list, which is not this case).
  auto paymentLanded = std::make_shared<std::atomic<bool>>(false);
  // The handler waits on a flag that the test thread sets, so the flag is atomic, and it is shared
  // so that it outlives the test body if the handler is still waiting. The answer is built here,
  // before the payment, which makes it the old balance.
  server.on("GET", "/api/v1/reports", [paymentLanded, answer = reportsAnswer({partial})](const TestServer::Request &) {
    // Ends after 2000 waits of 5 ms, about 10 seconds, so a payment that does not land fails the
    // test instead of hanging it.
    for (int i = 0; i < 2000 && !*paymentLanded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TestServer::json(200, answer);
  });
  server.clearRequests();
  page->state().applyFilters();
  // The payment may start only once the server holds the list request; otherwise the list might be
  // asked for after the payment, which is the other case.
  ASSERT_TRUE(server.waitForRequests(1));
  click(inRow<QAbstractButton>(0, "reportCollect"));
  CollectPaymentDialog *dialog = nullptr;
  ASSERT_TRUE(testenv::waitUntil([&] { return (dialog = dialogChild<CollectPaymentDialog>("collectPaymentDialog")); }));
  click(dialog->findChild<QPushButton *>("collectPaymentRecord"));
  ASSERT_TRUE(testenv::waitUntil([&] { return store->reports().first().paymentStatus == "paid"; }));
  ASSERT_TRUE(page->state().loading) << "the list must still be on its way for this case";

  paymentLanded->store(true);
  settle(); // the late list lands
  ASSERT_EQ(rows().size(), 1);
  EXPECT_EQ(store->reports().first().paymentStatus, QStringLiteral("paid"));
  EXPECT_EQ(rows().at(0)->row().paymentText, QStringLiteral("Paid"));

  // A list asked for after the payment is the server's word again.
  answerReports({partial.copyWith({.paymentStatus = "paid", .paidAmount = 1000.0, .clinicalNotes = "Seen again"})});
  // The status is "paid" in both lists, so only the new note shows that this later list was taken
  // in and not held off like the late one.
  page->state().applyFilters();
  settle();
  ASSERT_EQ(rows().size(), 1);
  EXPECT_EQ(store->reports().first().clinicalNotes, QStringLiteral("Seen again"));
}

TEST_F(ReportsPageTest, DeleteAsksFirstAndReloadsTheCurrentPage) {
  answerReports(reportbuild::reports(20));
  server.on("DELETE", "/api/v1/reports/16", TestServer::json(200, {{"message", "Report deleted."}}));
  open();
  click(find<QPushButton>("reportsNext"));
  settle();
  // Page 2 holds reports 16 to 20, so its first row is REP-00016, the one report with a DELETE
  // route.
  ASSERT_EQ(rows().size(), 5);

  // Cancel comes first because it must leave the report in place for the second round to delete.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "Delete" : "Cancel");
    server.clearRequests();
    click(inRow<QAbstractButton>(0, "reportDelete"));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (dialog = dialogChild("confirmDialog")); }));
    EXPECT_EQ(dialog->findChild<QLabel *>("confirmMessage")->text(),
              "Are you sure you want to delete report 'REP-00016'? This will also remove entered findings.");
    click(dialog->findChild<QPushButton *>(confirm ? "confirmAccept" : "confirmCancel"));
    if (confirm) {
      // Two requests are due, the deletion and the reload that follows it; waiting for the first
      // alone could end before the reload is sent.
      ASSERT_TRUE(testenv::waitUntil([&] { return requestLines().size() >= 2; }));
      settle();
      EXPECT_EQ(requestLines(), (QStringList{"DELETE /reports/16", "GET /reports"}));
      // The reload stays on page 2. The list the server gives is unchanged, so the deletion is
      // judged by the requests and not by the row going away.
      EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=2&per_page=15"});
    } else {
      settle();
      EXPECT_TRUE(requestLines().isEmpty());
    }
  }
}

TEST_F(ReportsPageTest, ExportWritesEveryFilteredReportAndOffersToOpenIt) {
  // Stands in for the system while the test runs, so opening the exported file is recorded as a
  // call and starts no program.
  ScopedFakeHandoff handoff;
  answerReports(reportbuild::reports(40, [](DiagnosticReportModel &r, int i) {
    // Every fourth report, from index 0, is due: 10 of the 40.
    r.paymentStatus = i % 4 ? QStringLiteral("paid") : QStringLiteral("due");
  }));
  open();
  page->directoryView()->toolbar()->paymentSelector()->activate(3); // "Payment Due"
  settle();
  // The server still answers with all 40, so the page has applied the payment filter to the list
  // itself.
  EXPECT_EQ(rows().size(), 10);
  // The server's next page would narrow the cache; the list on screen is what counts.
  click(find<QPushButton>("reportsExport"));
  ASSERT_TRUE(testenv::waitUntil([&] { return !page->isExporting(); }));
  const QDir exports(testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP/Exports"));
  const QStringList files = exports.entryList({QStringLiteral("Reports_*.csv")});
  ASSERT_EQ(files.size(), 1);
  QFile csv(exports.filePath(files.first()));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
  // One header line and ten reports. The text is trimmed first because the line break at its end
  // would otherwise split off an empty last line.
  EXPECT_EQ(lines.size(), 1 + 10);
  const QString path = exports.filePath(files.first());
  ASSERT_TRUE(notices->isShowingNotice());
  EXPECT_EQ(notices->noticeText(), QStringLiteral("Exported 10 report(s) to ") + path);
  auto *open = notices->findChild<QPushButton *>("erpNoticeAction");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), "Open");
  open->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return !handoff->callsOf("openTarget").isEmpty(); }));
  EXPECT_EQ(handoff->callsOf("openTarget").first().arguments, QStringList{path});
}

// Mend: an export that cannot be written used to end with nothing shown,
// as if the button had not been pressed.
TEST_F(ReportsPageTest, AnExportThatCannotBeWrittenSaysWhy) {
  answerReports(reportbuild::reports(3, [](DiagnosticReportModel &, int) {}));
  open();
  // A file where the exports folder belongs: no one can make the folder.
  const QString base = testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP");
  QDir().mkpath(base);
  // An earlier export may have left a folder here, and a file cannot be created where a folder of
  // that name stands.
  QDir(base + QStringLiteral("/Exports")).removeRecursively();
  QFile blocker(base + QStringLiteral("/Exports"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  click(find<QPushButton>("reportsExport"));
  ASSERT_TRUE(testenv::waitUntil([&] { return !page->isExporting(); }));
  // Taken away before the checks below, so that one that ends the test does not leave the file in
  // the way of later exports.
  QFile::remove(base + QStringLiteral("/Exports"));
  ASSERT_TRUE(store->lastAlert().has_value());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(store->lastAlert()->message.contains(QStringLiteral("Exports")))
      << store->lastAlert()->message.toStdString();
  // A failed export must not also show the notice of a finished one.
  EXPECT_FALSE(notices->isShowingNotice());
}

TEST_F(ReportsPageTest, PrintAndBillWriteTheirPagesWithTheSampleBarcode) {
  SampleTrackingModel sample;
  sample.diagnosticReportId = 3;
  sample.barcode = QStringLiteral("SMP-3003");
  answerReports({report(3)});
  open();
  // Set after the page has opened and without notify(), so the barcode must be read from the store
  // when the page is written, not kept from when the row was drawn. The sample belongs to the
  // report through diagnosticReportId.
  ErpStoreTestAccess::setSamples(*store, {sample});
  click(inRow<QAbstractButton>(0, "reportBill"));
  click(inRow<QAbstractButton>(0, "reportPrint"));
  const QString docs = testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP/");
  ASSERT_TRUE(testenv::waitUntil([&] {
    return QFile::exists(docs + "Bills/Bill_REP-00003.html") && QFile::exists(docs + "Reports/Report_REP-00003.html");
  }));
  {
    // Closed before it is removed below: Windows removes no open file.
    QFile bill(docs + "Bills/Bill_REP-00003.html");
    ASSERT_TRUE(bill.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bill.readAll().contains("SMP-3003"));
  }

  // Without a signed-in lab nothing is printed.
  ErpStoreTestAccess::setSession(*store, std::nullopt);
  // With the first bill gone, a file found at this path can only come from the press below.
  QFile::remove(docs + "Bills/Bill_REP-00003.html");
  // click() asserts that the button is enabled, so signing out does not disable it; the press is
  // accepted and has no result.
  click(inRow<QAbstractButton>(0, "reportBill"));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_FALSE(QFile::exists(docs + "Bills/Bill_REP-00003.html"));
}

TEST_F(ReportsPageTest, EmptyAndLoadingStates) {
  // The delay leaves time to see the page while its first load is under way.
  server.on("GET", "/api/v1/reports", TestServer::json(200, reportsAnswer({})).delayed(std::chrono::milliseconds(300)));
  // Built by hand because open() waits for the load to end before it returns, which would skip the
  // loading state.
  host = std::make_unique<QWidget>();
  auto *layout = new QVBoxLayout(host.get());
  page = new ReportsScreen(*store, derived, std::nullopt, {}, host.get());
  layout->addWidget(page);
  host->show();
  QApplication::processEvents();
  EXPECT_TRUE(page->state().loading);
  EXPECT_FALSE(find("reportsLoadingText")->isHidden());
  // While the load runs the list is empty too, but the page must not say that there are no reports
  // before it knows.
  EXPECT_TRUE(find("reportsEmpty")->isHidden());
  settle();
  EXPECT_TRUE(find("reportsLoadingText")->isHidden());
  EXPECT_FALSE(find("reportsEmpty")->isHidden());
  EXPECT_TRUE(find("reportsFooter")->isHidden());
}

TEST_F(ReportsPageTest, DirectoryScreenshots) {
  // The different step lengths mix the states, so that the 15 rows of the first page show many
  // combinations of stage, branch, doctor and payment.
  answerReports(reportbuild::reports(24, [](DiagnosticReportModel &r, int i) {
    static const char *statuses[] = {"sample_collected", "in_progress", "completed", "verified"};
    r.status = QString::fromLatin1(statuses[i % 4]);
    r.sampleCollectedAt = QStringLiteral("2026-12-16T0%1:15:00").arg(i % 10);
    r.branchName = i % 3 ? std::optional<QString>() : QStringLiteral("Main Branch");
    r.referredBy = i % 2 ? QStringLiteral("Dr. Asha Rao") : QString();
    r.patient->phone = QStringLiteral("98450 1%1").arg(1000 + i);
    // Index 1 of each five owes 1000 - 50 - 400 = 550, and index 2 owes the full 1000; the other
    // three keep the payment the builder gave them.
    if (i % 5 == 1) {
      r.paymentStatus = QStringLiteral("partial");
      r.paidAmount = 400;
      r.discountAmount = 50;
    }
    if (i % 5 == 2) {
      r.paymentStatus = QStringLiteral("due");
      r.paidAmount = 0;
    }
    // Gives one to six lines, so k stays within the six names listed. Rows with more than three
    // names also show the "more" chip.
    for (int k = 0; k < 1 + i % 6; ++k)
      r.items.append(reportbuild::line(k + 1, QStringList{"Complete Blood Count", "Lipid Profile", "HbA1c", "TSH",
                                                          "Liver Function Test", "Urine Routine"}[k]));
  }));
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
    open(size);
    const QString path = screenshot(QStringLiteral("reports_directory_%1x%2").arg(size.width()).arg(size.height()));
    EXPECT_TRUE(QFile::exists(path));
    // The scroll bar limits the value to its range, so a window tall enough to need less scrolling
    // stops at the end.
    page->directoryView()->scrollArea()->verticalScrollBar()->setValue(600);
    QApplication::processEvents();
    screenshot(QStringLiteral("reports_directory_rows_%1x%2").arg(size.width()).arg(size.height()));
    // The window is closed before the next size is opened. The pictures are not compared with
    // anything; only the first of each size is checked to exist.
    host.reset();
  }
}
