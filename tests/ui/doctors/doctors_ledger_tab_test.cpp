// The commission ledger tab end to end: the requests its filters, chips and
// pickers send, the breakdown chips, the rows' badges and actions, the
// referred-case and empty bodies, and the voucher and CSV hand-offs.
#include "ledger_fixture.h"

#include "support/fake_handoff.h"
#include "theme/erp_data_table_scroll.h"
#include "theme/erp_date_picker.h"
#include "theme/erp_date_range_picker.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_month_picker.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_text_label.h"
#include "theme/erp_virtual_rows.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {
// `count` commissions, the first `paidUpTo` of them paid.
Json longLedger(int count, int paidUpTo = 0) {
  // Ids run from 1 without gaps, which the row checks rely on. Each commission is 100;
  // longLedger(400, 2) makes 1 and 2 paid in full and leaves 3 to 400 pending with nothing paid.
  Json list = Json::array();
  for (int id = 1; id <= count; ++id)
    list.push_back(ledgertest::commission(id, 100, id <= paidUpTo ? 100 : 0, id <= paidUpTo ? "paid" : "pending"));
  return Json{{"commissions", list}};
}

// A file that cannot be opened reads as empty, so a check for expected content fails instead of
// the test breaking off.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The tests drive the ledger through its own controls, and the request queries are the main
// evidence: loadAfter() empties the log, acts and returns what was asked of the two lists. The row
// tests look at the widgets instead, and paintedRows() at the window's picture, because a row may
// exist and hold the right values without being drawn. Times are fixed at 14 December 2026, 10:00,
// which the picker defaults and the export's file name depend on.
class DoctorsLedgerTab_ : public LedgerFixture {
protected:
  DoctorsLedgerTab &tab() const { return *find<DoctorsLedgerTab>("doctorsLedger"); }
  ErpChoiceChip *chip(const char *key) const { return find<ErpChoiceChip>(QStringLiteral("ledgerPeriod_") + key); }
  void tapChip(const char *key) {
    chip(key)->click();
    settle();
  }
  // The commission rows in view, each checked drawn: shown, inside the
  // window, and with its badge painted on the window's image.
  QList<QWidget *> paintedRows(const std::string &when) {
    QList<QWidget *> out;
    const QImage shot = hostWindow().grab().toImage();
    for (QWidget *row : table()->body()->rowsInView()) {
      // Left out without a failure. The callers ask for at least three painted rows, so a ledger
      // whose rows are all hidden fails there.
      if (!row->isVisible() || row->visibleRegion().isEmpty()) continue;
      auto *badge = row->findChild<QLabel *>(QStringLiteral("commissionBadge"));
      if (!badge || !badge->isVisible()) {
        ADD_FAILURE() << when << ": a row in view has no badge shown";
        continue;
      }
      const QRect area(badge->mapTo(&hostWindow(), QPoint(0, 0)), badge->size());
      QWidget *viewport = find<QScrollArea>("doctorsScroll")->viewport();
      // The viewport clips a badge cut by its edge, so counting its pixels would measure whatever
      // lies around the scroll area.
      if (!QRect(viewport->mapTo(&hostWindow(), QPoint(0, 0)), viewport->size()).contains(area))
        continue; // cut by the edge
      int inked = 0;
      // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          if (shot.rect().contains(x, y) && shot.pixelColor(x, y) != QColor(Qt::white)) ++inked;
      // A blank white area counts 0; the badge must bring more than 20 pixels of another colour.
      EXPECT_GT(inked, 20) << when << ": the badge of commission " << row->property("commissionId").toLongLong()
                           << " is not drawn";
      out << row;
    }
    return out;
  }
  // Sends one load through `act` and gives the commissions query and the
  // doctors query it made.
  std::pair<QString, QString> loadAfter(const std::function<void()> &act) {
    server.clearRequests();
    act();
    EXPECT_TRUE(waitForLoads(1));
    const QStringList c = queries("/doctors/commissions");
    const QStringList d = queries("/doctors");
    return {c.value(0, "<none>"), d.value(0, "<none>")};
  }
};

TEST_F(DoctorsLedgerTab_, FilterControlsSendTheirParametersOnBothRequests) {
  DoctorsScreen &page = openLedger();
  using Pair = std::pair<QString, QString>;

  EXPECT_EQ(loadAfter([&] { tapChip("this_month"); }), (Pair{"date_filter=this_month", "date_filter=this_month"}));
  // The period also picks the breakdown: this month gives the monthly one and, below, today the
  // daily one.
  EXPECT_EQ(page.state().breakdown, "monthly");
  EXPECT_TRUE(chip("this_month")->isSelected());
  EXPECT_EQ(loadAfter([&] { tapChip("today"); }), (Pair{"date_filter=today", "date_filter=today"}));
  EXPECT_EQ(page.state().breakdown, "daily");
  EXPECT_EQ(loadAfter([&] { tapChip("today"); }), (Pair{"date_filter=today", "date_filter=today"}))
      << "the selected chip tapped again loads again";

  // The value is optional because the first item stands for no doctor. The later activate(1)
  // counts from that item and so picks doctor 1.
  auto *doctor = find<ErpDropdown<std::optional<qint64>>>("ledgerDoctor");
  ASSERT_EQ(doctor->items().size(), 3u);
  EXPECT_EQ(doctor->items()[0].text, "— All Referral Doctors —");
  EXPECT_EQ(doctor->items()[1].text, "Dr. <b>Asha</b> Rao (20%)");
  EXPECT_EQ(doctor->items()[2].text, "Dr. Vikram Shah (₹75/test)");
  // The doctor and the status narrow the commissions alone; the doctors request keeps just the
  // period.
  EXPECT_EQ(loadAfter([&] { doctor->activate(1); }), (Pair{"date_filter=today&doctor_id=1", "date_filter=today"}));
  auto *status = find<ErpDropdown<QString>>("ledgerStatus");
  EXPECT_EQ(loadAfter([&] { status->activate(3); }),
            (Pair{"date_filter=today&doctor_id=1&status=partial", "date_filter=today"}));
  EXPECT_EQ(status->shownText(), "Partially Paid");

  // Typing alone loads nothing; Enter and "Filter" do, with the directory's search.
  page.setTab(QStringLiteral("directory"));
  settle();
  // The two searches are separate: this one goes, trimmed, into the doctors request and the
  // ledger's into the commissions request. It is typed on its own tab before the log is cleared.
  QTest::keyClicks(find<QLineEdit>("doctorSearch"), QStringLiteral(" asha "));
  page.setTab(QStringLiteral("commissions"));
  settle();
  server.clearRequests();
  auto *search = find<QLineEdit>("ledgerSearch");
  QTest::keyClicks(search, QStringLiteral("REP-70 "));
  settle();
  EXPECT_TRUE(server.requests().empty()) << "typing loads nothing";
  EXPECT_EQ(loadAfter([&] { QTest::keyClick(search, Qt::Key_Return); }),
            (Pair{"date_filter=today&doctor_id=1&status=partial&search=REP-70", "search=asha&date_filter=today"}));
  EXPECT_EQ(loadAfter([&] { click("ledgerFilter"); }),
            (Pair{"date_filter=today&doctor_id=1&status=partial&search=REP-70", "search=asha&date_filter=today"}));

  // The reset loads without any filter and keeps the directory's search box.
  EXPECT_EQ(loadAfter([&] { click("ledgerReset"); }), (Pair{"", ""}));
  EXPECT_EQ(search->text(), "");
  // The box keeps its text although the reset's doctors request went out without a search.
  EXPECT_EQ(find<QLineEdit>("doctorSearch")->text(), " asha ");
  EXPECT_EQ(status->shownText(), "— All Settlement Statuses —");
  EXPECT_EQ(doctor->shownText(), "— All Referral Doctors —");
  EXPECT_TRUE(chip("all")->isSelected());
}

TEST_F(DoctorsLedgerTab_, PickersSetTheDayTheMonthAndTheRange) {
  DoctorsScreen &page = openLedger();
  using Pair = std::pair<QString, QString>;

  // Day: the picker opens on the page's day, bounded from 2020 to a year ahead.
  tapChip("day");
  // The chip opens the picker and the load follows on OK, which is why loadAfter() wraps that
  // click and not the chip.
  auto *dayPicker = find<ErpDatePicker>("datePicker");
  ASSERT_NE(dayPicker, nullptr);
  EXPECT_EQ(dayPicker->calendar()->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(dayPicker->calendar()->maximumDate(), QDate(2027, 12, 14));
  EXPECT_EQ(dayPicker->calendar()->selectedDate(), QDate(2026, 12, 14));
  dayPicker->calendar()->setSelectedDate(QDate(2025, 3, 5));
  EXPECT_EQ(loadAfter([&] { click("datePickerOk"); }),
            (Pair{"date_filter=day&date=2025-03-05", "date_filter=day&date=2025-03-05"}));
  EXPECT_EQ(chip("day")->text(), "Day-wise (2025-03-05)");
  EXPECT_TRUE(chip("day")->isSelected());

  // The selected day chip opens its picker again; cancelling changes nothing.
  server.clearRequests();
  tapChip("day");
  ASSERT_NE(find<ErpDatePicker>("datePicker"), nullptr);
  click("datePickerCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("datePicker") == nullptr; }));
  settle();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(page.state().periodFilter, "day");

  // Month: titled for the monthly filter, the year moves freely.
  tapChip("month");
  auto *monthPicker = find<ErpMonthPicker>("monthPicker");
  ASSERT_NE(monthPicker, nullptr);
  EXPECT_EQ(monthPicker->title(), "Select Month (Monthly Filter)");
  EXPECT_EQ(monthPicker->year(), 2026);
  // One step back from 2026 gives 2025, and chip 3 is March, hence month=2025-03.
  click("monthPickerPrevious");
  click("monthChip3");
  EXPECT_EQ(loadAfter([&] { click("monthPickerApply"); }),
            (Pair{"date_filter=month&month=2025-03", "date_filter=month&month=2025-03"}));
  EXPECT_EQ(page.state().breakdown, "monthly");
  EXPECT_EQ(chip("month")->text(), "Monthly (2025-03)");

  // Range: opens on the last 7 days; the chip shows the picked range.
  EXPECT_EQ(chip("custom")->text(), "Custom Range");
  tapChip("custom");
  auto *rangePicker = find<ErpDateRangePicker>("dateRangePicker");
  ASSERT_NE(rangePicker, nullptr);
  // Seven days back from 14 December is the 7th; with both ends counted the range covers eight
  // days.
  EXPECT_EQ(rangePicker->chosen(), (ErpDateRange{QDate(2026, 12, 7), QDate(2026, 12, 14)}));
  rangePicker->clickDay(QDate(2025, 3, 1));
  rangePicker->clickDay(QDate(2025, 3, 15));
  EXPECT_EQ(loadAfter([&] { click("dateRangeApply"); }),
            (Pair{"date_filter=custom&date_from=2025-03-01&date_to=2025-03-15",
                  "date_filter=custom&date_from=2025-03-01&date_to=2025-03-15"}));
  EXPECT_EQ(chip("custom")->text(), "2025-03-01..2025-03-15");
  EXPECT_EQ(page.state().breakdown, "monthly") << "a range keeps the breakdown";
}

TEST_F(DoctorsLedgerTab_, BreakdownChipsFollowTheSummaryAndSetTheirPeriod) {
  DoctorsScreen &page = openLedger();
  EXPECT_EQ(find<QLabel>("ledgerBreakdownTitle")->text(), "Period Breakdown · All Dates (4 referred cases)");
  EXPECT_EQ(find<ErpChoiceChip>("ledgerBreakdownDaily")->text(), "Day-wise (2)");
  EXPECT_EQ(find<ErpChoiceChip>("ledgerBreakdownMonthly")->text(), "Monthly (10)");
  QList<ErpChoiceChip *> entries = tab().breakdownEntryChips();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1]->text(), "04 Mar · 1 case(s) · Bill ₹5001 · Comm ₹1000");

  // The breakdown switch loads nothing.
  find<ErpChoiceChip>("ledgerBreakdownMonthly")->click();
  settle();
  EXPECT_TRUE(server.requests().empty());
  // Asked for again, as the earlier list holds the daily chips.
  entries = tab().breakdownEntryChips();
  ASSERT_EQ(entries.size(), 8) << "at most eight of the ten months";
  EXPECT_EQ(entries[1]->text(), "Feb 2025 · 2 case(s) · Bill ₹2000 · Comm ₹400");
  entries[1]->click();
  ASSERT_TRUE(waitForLoads(1));
  EXPECT_EQ(queries("/doctors/commissions"), QStringList{"date_filter=month&month=2025-02"});
  EXPECT_EQ(page.state().monthDate.date(), QDate(2025, 2, 1));
  EXPECT_EQ(page.state().breakdown, "monthly");

  find<ErpChoiceChip>("ledgerBreakdownDaily")->click();
  settle();
  server.clearRequests();
  // With 04 Mar at index 1, index 0 is the later day: the newer one comes first.
  tab().breakdownEntryChips()[0]->click();
  ASSERT_TRUE(waitForLoads(1));
  EXPECT_EQ(queries("/doctors/commissions"), QStringList{"date_filter=day&date=2025-03-05"});
}

TEST_F(DoctorsLedgerTab_, RowsShowTheBadgeUnpaidAmountAndActions) {
  openLedger();
  // A null `pay` means that the row must have no pay button.
  struct Case {
    qint64 id;
    const char *badge;
    const char *unpaid;
    QRgb unpaidColor;
    const char *pay;
    bool voucher;
  };
  // What a row offers follows its amounts, not its status: 73 is marked paid, yet 700.00 of
  // 1000.00 leaves 300.00, so it can still be paid. The button says "Pay Balance" where something
  // has been paid and "Pay" where nothing has, and a voucher needs a payment.
  const Case cases[] = {
      {70, "PARTIAL", "₹600.00", ErpColor::error, "Pay Balance", true},
      {71, "PAID", "₹0.00", ErpColor::hint, nullptr, true},
      {72, "PENDING", "₹1000.00", ErpColor::error, "Pay", false},
      {73, "PAID", "₹300.00", ErpColor::error, "Pay Balance", true},
  };
  for (const Case &c : cases) {
    ASSERT_NE(row(c.id), nullptr) << c.id;
    EXPECT_EQ(inRow(c.id, "commissionBadge")->text(), c.badge) << c.id;
    auto *unpaid = inRow<ErpTextLabel>(c.id, "commissionUnpaid");
    EXPECT_EQ(unpaid->text(), c.unpaid) << c.id;
    EXPECT_EQ(unpaid->color(), QColor::fromRgba(c.unpaidColor)) << c.id;
    auto *pay = inRow<QAbstractButton>(c.id, "commissionPay");
    // A missing button and a null expectation both become an empty string, so one comparison
    // covers rows with and without the button.
    EXPECT_EQ(pay ? pay->text() : QString(), c.pay ? QString(c.pay) : QString()) << c.id;
    EXPECT_EQ(inRow<QAbstractButton>(c.id, "commissionVoucher") != nullptr, c.voucher) << c.id;
  }
  EXPECT_EQ(inRow(70, "commissionPayments")->text(), "2 payments");
  EXPECT_EQ(inRow(71, "commissionPayments"), nullptr);
  EXPECT_EQ(inRow(70, "commissionDoctor")->text(), "Dr. <b>Asha</b> Rao");
  EXPECT_EQ(inRow(70, "commissionDoctor")->textFormat(), Qt::PlainText);
  EXPECT_EQ(inRow(70, "commissionReference")->text(), "UTR-77");
  // 72 has neither a payment nor a doctor name, so both cells fall back to fixed text.
  EXPECT_EQ(inRow(72, "commissionPaidAt")->text(), "—");
  EXPECT_EQ(inRow(72, "commissionDoctor")->text(), "N/A");
  EXPECT_EQ(inRow(70, "commissionDate")->text(), "2025-03-05");
  EXPECT_EQ(inRow(70, "commissionRate")->text(), "20%");
}

// Rows once bound only on scrolling left a ledger opened again showing none
// (every row widget hidden): the rows in view are bound whenever the view is
// shown, laid out or resized, whatever happened while it was away.
TEST_F(DoctorsLedgerTab_, ALedgerOpenedAgainAndAgainShowsItsRowsDrawn) {
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, longLedger(400)));
  DoctorsScreen &page = showPage(new DoctorsScreen(*store), QSize(1280, 720));
  ASSERT_TRUE(testenv::waitUntil([&] { return table()->count() == 400; }, 15000))
      << table()->count() << " rows, " << store->commissions().size() << " held, offline " << store->isOffline() << ", "
      << store->errorMessage().value_or("no error").toStdString() << ", "
      << server.requests("GET", "/api/v1/doctors/commissions").size() << " loads";
  settle();
  // The count is already 400 here: the table knows its rows before it has any widgets for them.
  EXPECT_EQ(table()->body()->rowsBuilt(), 0) << "nothing of the ledger is built on the directory tab";
  // The resize comes at the end of each visit, while the ledger is hidden. So the first two visits
  // see 1280x720 and the third 1366x768: one return without a change of size and one with it.
  const QSize sizes[] = {QSize(1280, 720), QSize(1366, 768), QSize(1280, 720)};
  for (int visit = 0; visit < 3; ++visit) {
    const std::string when = "visit " + std::to_string(visit + 1);
    page.setTab(QStringLiteral("commissions"));
    settle();
    scrollToCard();
    const QList<QWidget *> first = paintedRows(when);
    ASSERT_GE(first.size(), 3) << when;
    // The visit before ended far down the list, so on later visits this also shows that the top
    // rows are bound again after scrollToCard().
    EXPECT_EQ(first.front()->property("commissionId").toLongLong(), 1) << when;
    // Further down the list, the rows there are bound and drawn too.
    auto *scroll = find<QScrollArea>("doctorsScroll");
    // 64 × 150 moves the view 9600 pixels on, far enough that the first painted row is past
    // commission 100.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + 64 * 150);
    settle();
    const QList<QWidget *> further = paintedRows(when + ", scrolled");
    ASSERT_GE(further.size(), 3) << when;
    EXPECT_GT(further.front()->property("commissionId").toLongLong(), 100) << when;
    // The count is checked on every visit, so it also bounds what repeated opening and scrolling
    // may add.
    EXPECT_LT(table()->body()->rowsBuilt(), 40) << "only the rows about the view";
    // Away on the directory, with the window resized meanwhile.
    page.setTab(QStringLiteral("directory"));
    settle();
    resizeHost(sizes[visit]);
  }
}

// A payout's reload redraws the rows in view where they are: the changed
// commission's row shows its new state in the same row widget.
TEST_F(DoctorsLedgerTab_, AReloadRefreshesTheRowsInViewInPlace) {
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, longLedger(400)));
  DoctorsScreen &page = showPage(new DoctorsScreen(*store));
  ASSERT_TRUE(testenv::waitUntil([&] { return table()->count() == 400; }, 15000))
      << table()->count() << " rows, " << store->commissions().size() << " held, offline " << store->isOffline() << ", "
      << store->errorMessage().value_or("no error").toStdString() << ", "
      << server.requests("GET", "/api/v1/doctors/commissions").size() << " loads";
  page.setTab(QStringLiteral("commissions"));
  settle();
  scrollToCard();
  ASSERT_NE(row(2), nullptr);
  EXPECT_EQ(inRow(2, "commissionBadge")->text(), "PENDING");
  // The pointers are kept to compare after the reload: equal values in new widgets would not be
  // enough.
  QWidget *second = row(2);
  QWidget *first = row(1);
  const int built = table()->body()->rowsBuilt();

  // The same 400 ids, with 1 and 2 now paid; row 2 goes from 100.00 unpaid to 0.00.
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, longLedger(400, 2)));
  click("ledgerFilter");
  ASSERT_TRUE(
      testenv::waitUntil([&] { return inRow(2, "commissionBadge") && inRow(2, "commissionBadge")->text() == "PAID"; }));
  EXPECT_EQ(row(2), second) << "the row widget stays; its values change";
  EXPECT_EQ(row(1), first);
  EXPECT_EQ(inRow(2, "commissionUnpaid")->text(), "₹0.00");
  EXPECT_EQ(inRow<QAbstractButton>(2, "commissionPay"), nullptr) << "nothing left to pay";
  EXPECT_NE(inRow<QAbstractButton>(2, "commissionVoucher"), nullptr);
  EXPECT_EQ(table()->body()->rowsBuilt(), built) << "no row widget built for a reload";
}

TEST_F(DoctorsLedgerTab_, ReferredCasesShowWithoutCommissionsAndTheEmptyStateWithoutEither) {
  // The second case is an empty object and must still give a row, as the wait for two rows shows.
  server.on("GET", "/api/v1/doctors/commissions",
            TestServer::json(200, {{"commissions", Json::array()},
                                   {"referred_cases", Json::array({{{"created_at", "2025-03-05 10:00"},
                                                                    {"doctor_name", "Dr. Rao"},
                                                                    {"patient_name", "Ravi"},
                                                                    {"report_number", "REP-1"},
                                                                    {"net_bill", 1200},
                                                                    {"commission_percentage", 15},
                                                                    {"payment_status", "paid"}},
                                                                   Json::object()})}}));
  DoctorsScreen &page = showPage(new DoctorsScreen(*store));
  page.setTab(QStringLiteral("commissions"));
  ASSERT_TRUE(testenv::waitUntil([&] { return tab().referredTable()->rows().size() == 2; }));
  settle();
  EXPECT_EQ(tab().shownRecords(), LedgerRecords::referredCases);
  EXPECT_TRUE(find<QWidget>("referredScroll")->isVisible());
  EXPECT_FALSE(find<QWidget>("ledgerBreakdown")->isVisible()) << "no summaries, no breakdown";
  // 1200 and 15 are numbers in the answer and become text with two decimals and a percent sign;
  // the status is put in capitals and the time stays as sent.
  EXPECT_EQ(tab().referredTable()->rows()[0],
            (ReferredCaseRow{"2025-03-05 10:00", "Dr. Rao", "Ravi", "REP-1", "₹1200.00", "15%", "PAID"}));

  // The page is kept, so the referred cases it shows have to give way to the empty state on the
  // reload.
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  server.clearRequests();
  click("ledgerFilter");
  ASSERT_TRUE(testenv::waitUntil([&] { return tab().shownRecords() == LedgerRecords::empty; }));
  settle();
  EXPECT_TRUE(find<QWidget>("ledgerEmpty")->isVisible());
  EXPECT_FALSE(find<QWidget>("referredScroll")->isVisible());
  EXPECT_EQ(find<QLabel>("ledgerEmptyTitle")->text(), "No Commission or Referral Records Found");
}

TEST_F(DoctorsLedgerTab_, VoucherAndCsvGoThroughThePrintService) {
  // The fake takes the place of the system's opener for the test, and its recorded calls give the
  // paths of the written files.
  ScopedFakeHandoff handoff;
  openLedger();
  inRow<QAbstractButton>(70, "commissionVoucher")->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf("openTarget").size() == 1; }));
  const QString voucher = handoff->callsOf("openTarget")[0].arguments.value(0);
  EXPECT_TRUE(voucher.endsWith("Vouchers/Commission_Voucher_70.html")) << voucher.toStdString();
  const QByteArray page = readAll(voucher);
  // This comes before the check for absence, which an empty page would pass.
  EXPECT_TRUE(page.contains("Dr. &lt;b&gt;Asha&lt;/b&gt; Rao")) << "the doctor's name is escaped";
  EXPECT_FALSE(page.contains("<b>Asha</b>"));

  // The CSV holds the commissions the store has now, whatever filter loaded them.
  click("doctorsExport");
  ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf("openTarget").size() == 2; }));
  const QString csv = handoff->callsOf("openTarget")[1].arguments.value(0);
  EXPECT_TRUE(csv.endsWith("Exports/doctor-commissions-20261214_100000.csv")) << csv.toStdString();
  // The file is compared byte for byte. Text fields are quoted and numbers are not; the name keeps
  // its tags, unlike in the voucher, which is HTML. A missing name is a pair of quotes. In the
  // last row 1000.00 less 700.00 leaves 300.00 beside the status PAID.
  EXPECT_EQ(
      readAll(csv),
      QByteArray("ID,Doctor Name,Hospital/Clinic,Patient,Bill Amount (INR),Commission %,Total Commission (INR),"
                 "Paid Commission (INR),Unpaid Commission (INR),Status,Paid At,Payment Reference\n"
                 "70,\"Dr. <b>Asha</b> Rao\",\"Apollo Clinic\",\"Ravi Kumar\",5000.00,20.0%,1000.00,400.00,600.00,"
                 "\"PARTIAL\",\"05 Mar 2025 11:20\",\"UTR-77\"\n"
                 "71,\"Dr. <b>Asha</b> Rao\",\"Apollo Clinic\",\"Ravi Kumar\",5000.00,20.0%,1000.00,1000.00,0.00,"
                 "\"PAID\",\"02 Mar 2025\",\"\"\n"
                 "72,\"\",\"\",\"Ravi Kumar\",5000.00,20.0%,1000.00,0.00,1000.00,\"PENDING\",\"\",\"\"\n"
                 "73,\"Dr. <b>Asha</b> Rao\",\"Apollo Clinic\",\"Ravi Kumar\",5000.00,20.0%,1000.00,700.00,300.00,"
                 "\"PAID\",\"\",\"\"\n"));
}

// Mend: the voucher gave no word at all, opened or not. Now it says where
// the page went, or, when the system did not take it, names the file in an
// alert, as the report and bill prints do.
TEST_F(DoctorsLedgerTab_, TheVoucherSaysWhereItWentOrThatTheSystemDidNotOpenIt) {
  ScopedFakeHandoff handoff;
  openLedger();
  auto *notices = new ErpNoticeHost(&hostWindow()); // the shell's, which this window stands for
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "opened" : "refused");
    handoff->openSucceeds = opens;
    // The wait below expects exactly one call, so the first round's call must not stay in the
    // list.
    handoff->calls.clear();
    // The counter tells a new alert from one left over: unchanged after a voucher that opened,
    // higher after a refused one.
    const qint64 alerts = store->alertSequence();
    inRow<QAbstractButton>(70, "commissionVoucher")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf("openTarget").size() == 1; }));
    settle();
    // The messages show the path with the system's separators, so it is converted before
    // comparing; the check for the file uses the path as handed over.
    const QString path = QDir::toNativeSeparators(handoff->callsOf("openTarget")[0].arguments.value(0));
    if (opens) {
      EXPECT_EQ(notices->noticeText(), QStringLiteral("Voucher opened for printing: ") + path);
      EXPECT_EQ(store->alertSequence(), alerts);
      notices->dismiss();
    } else {
      ASSERT_GT(store->alertSequence(), alerts);
      EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Could Not Open the Voucher"));
      EXPECT_TRUE(store->lastAlert()->message.contains(path)) << store->lastAlert()->message.toStdString();
      // The voucher is written even when it is not opened, so the path in the alert leads to a
      // file.
      EXPECT_TRUE(QFile::exists(handoff->callsOf("openTarget")[0].arguments.value(0)));
    }
  }
}

TEST_F(DoctorsLedgerTab_, Screenshots) {
  openLedger();
  scrollToCard();
  screenshot(QStringLiteral("doctors_ledger_1360x840"));
  resizeHost(QSize(1366, 768));
  scrollToCard();
  screenshot(QStringLiteral("doctors_ledger_1366x768"));
  QScrollBar *sideways = find<ErpDataTableScroll>("commissionScroll")->horizontalBar();
  // The far right of the table is brought into view for the picture of the row actions.
  sideways->setValue(sideways->maximum());
  screenshot(QStringLiteral("doctors_ledger_actions_1366x768"));
}
