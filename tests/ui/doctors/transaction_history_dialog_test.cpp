// The payout history dialog from its four openers: the requests of each
// scope and how the scope widens, the summary and rows, the statement
// hand-off, a rejected load and a load that ends after the dialog closed.
#include "ledger_fixture.h"

#include "support/fake_handoff.h"
#include "ui/doctors/doctors_table.h"
#include "ui/doctors/transaction_history_dialog.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {
Json historyAnswer(const char *scope) {
  return {
      {"scope_name", scope},
      {"summary", {{"total_commission", 4000}, {"total_paid", 2100}, {"total_unpaid", 1900}, {"transaction_count", 5}}},
      {"transactions", Json::array({{{"commission_id", 70},
                                     {"paid_at_formatted", "05 Mar 2025, 11:20 AM"},
                                     {"doctor_name", "Dr. <b>Asha</b> Rao"},
                                     {"clinic", "Apollo Clinic"},
                                     {"report_number", "REP-70"},
                                     {"patient_name", "Ravi Kumar"},
                                     {"payment_mode", "UPI"},
                                     {"amount", 250},
                                     {"payment_reference", "UTR-77"},
                                     {"notes", "first part"}},
                                    {{"commission_id", 73},
                                     {"paid_at_formatted", "06 Mar 2025, 09:00 AM"},
                                     {"doctor_name", "Dr. <b>Asha</b> Rao"},
                                     {"patient_name", "Meena"},
                                     {"amount", 700.5}}})}};
}
} // namespace

// Each test opens the ledger page, triggers one of the openers and reads the requests the server
// recorded next to what the dialog shows. The helpers look widgets up by object name on each call,
// so nothing here holds a pointer to a dialog that may already be gone.
class TransactionHistoryDialogTest : public LedgerFixture {
protected:
  // The base set-up runs first, then the default answer is registered. A test that needs a delay
  // or a failure registers the same route again before it opens the dialog, and expects that later
  // answer to win.
  void SetUp() override {
    LedgerFixture::SetUp();
    server.on("GET", "/api/v1/doctors/transactions", TestServer::json(200, historyAnswer("Dr. Asha Rao")));
  }
  // Null before the dialog opens and again once it has closed; closeDialog() and the late-answer
  // test rely on that.
  TransactionHistoryDialog *dialog() const { return find<TransactionHistoryDialog>("transactionHistoryDialog"); }
  // Waits until a dialog exists and its state is no longer loading, then lets the interface settle
  // even if the wait ran out. With a dialog already open, as after a scope button, the click must
  // have set the loading flag by the time this runs, or the wait ends on the previous load. A
  // failed load counts as ended too.
  bool loaded() {
    const bool ok = testenv::waitUntil([&] { return dialog() && !dialog()->state().loading; });
    settle();
    return ok;
  }
  // One entry per history request. A load for all doctors has no query, so it appears as one empty
  // string, which differs from an empty list, where nothing was asked.
  QStringList historyQueries() const { return queries("/doctors/transactions"); }
  // False both for a widget that does not exist and for one that is hidden, so an EXPECT_FALSE on
  // it accepts either case.
  bool shown(const char *name) const {
    auto *w = find<QWidget>(QString::fromUtf8(name));
    return w && w->isVisible();
  }
  // The ASSERT returns from this helper alone; the calling test goes on after a failure here.
  void closeDialog() {
    click("historyClose");
    ASSERT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
  }
};

// Walks the scope outwards: doctor 1 with commission 70, then doctor 1, then no filter. At each
// step the buttons for scopes no wider than the current one must disappear, so the last step
// leaves neither.
TEST_F(TransactionHistoryDialogTest, FromALedgerRowTheScopeWidensToTheDoctorThenToAll) {
  openLedger();
  inRow<QAbstractButton>(70, "commissionPaid")->click();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{"doctor_id=1&commission_id=70"});
  EXPECT_TRUE(shown("historyDoctorOnly"));
  EXPECT_TRUE(shown("historyAllDoctors"));

  // Forgets the first load, so the list compared below holds just the request made by the button.
  server.clearRequests();
  click("historyDoctorOnly");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{"doctor_id=1"});
  EXPECT_FALSE(shown("historyDoctorOnly"));
  EXPECT_TRUE(shown("historyAllDoctors"));

  server.clearRequests();
  click("historyAllDoctors");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{""});
  EXPECT_FALSE(shown("historyDoctorOnly"));
  EXPECT_FALSE(shown("historyAllDoctors"));
  closeDialog();
  // Counts from the last clearRequests(), so it covers the load for all doctors as well as the
  // closing.
  EXPECT_EQ(server.requests("GET", "/api/v1/doctors").size(), 0u) << "closing fetches nothing";
}

// The three openers outside the ledger rows. The directory starts at one doctor, so only the wider
// button is offered; the header button and the paid tile start unfiltered.
TEST_F(TransactionHistoryDialogTest, TheDirectoryTheHeaderAndTheTileOpenTheirScopes) {
  DoctorsScreen &page = openLedger();
  page.setTab(QStringLiteral("directory"));
  settle();
  find<DoctorsTable>("doctorsTable")->findChild<QAbstractButton *>("doctorPaid")->click();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{"doctor_id=1"});
  EXPECT_FALSE(shown("historyDoctorOnly"));
  EXPECT_TRUE(shown("historyAllDoctors"));
  closeDialog();

  server.clearRequests();
  click("doctorsHistory");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{""});
  EXPECT_FALSE(shown("historyDoctorOnly"));
  EXPECT_FALSE(shown("historyAllDoctors"));
  closeDialog();

  server.clearRequests();
  auto *tile = find<QWidget>("doctorsTilePaid");
  // The tile is looked up as a plain widget, so it gets a real mouse press and release at its
  // centre.
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{""});
}

// The answer is held back 200 ms to make the loading state observable. Until it arrives the
// subtitle is the default name, since the opener has no doctor name to pass; afterwards the scope
// name from the server replaces it.
TEST_F(TransactionHistoryDialogTest, ACommissionWithoutADoctorNameOpensUnderTheDefaultName) {
  server.on("GET", "/api/v1/doctors/transactions",
            TestServer::json(200, historyAnswer("Commission #72")).delayed(std::chrono::milliseconds(200)));
  openLedger();
  inRow<QAbstractButton>(72, "commissionPaid")->click();
  // Settles without waiting for the load, because the next checks need the dialog while it is
  // still loading.
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->state().loading);
  EXPECT_TRUE(shown("historyLoading"));
  EXPECT_EQ(dialog()->subtitle(), "All Referral Doctors");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(historyQueries(), QStringList{"doctor_id=1&commission_id=72"});
  EXPECT_EQ(dialog()->subtitle(), "Commission #72");
}

TEST_F(TransactionHistoryDialogTest, SummaryRowsAndTheStatement) {
  // Takes the place of the desktop hand-off and records its calls, so it has to be alive before
  // the print button is clicked.
  ScopedFakeHandoff handoff;
  openLedger();
  click("doctorsHistory");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(dialog()->title(), "Payout Transaction History");
  EXPECT_EQ(dialog()->subtitle(), "Dr. Asha Rao");
  QStringList figures;
  // Figures 0 to 3 are commission, paid, unpaid and the transaction count, in that order.
  for (int i = 0; i < 4; ++i) figures << find<QLabel>(QStringLiteral("historyFigure%1").arg(i))->text();
  EXPECT_EQ(figures, (QStringList{"₹4000.00", "₹2100.00", "₹1900.00", "5"})) << "the summary's count, not the rows'";
  const QList<QWidget *> rows = dialog()->findChildren<QWidget *>("historyRow");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->findChild<QLabel *>("historyDoctor")->text(), "Dr. <b>Asha</b> Rao");
  // Plain text format matters here: with automatic detection a QLabel could take the name for rich
  // text and show Asha in bold instead of the tags.
  EXPECT_EQ(rows[0]->findChild<QLabel *>("historyDoctor")->textFormat(), Qt::PlainText);
  EXPECT_EQ(rows[0]->findChild<QLabel *>("historyNotes")->text(), "first part");
  // The second row's missing fields: the report falls back to the commission id, the reference to
  // a dash and the payment mode to Cash.
  EXPECT_EQ(rows[1]->findChild<QLabel *>("historyReport")->text(), "Entry #73");
  EXPECT_EQ(rows[1]->findChild<QLabel *>("historyReference")->text(), "-");
  EXPECT_EQ(rows[1]->findChild<QLabel *>("historyMode")->text(), "Cash");
  EXPECT_EQ(rows[1]->findChild<QLabel *>("historyAmount")->text(), "₹700.50");
  ASSERT_TRUE(shown("historyPrint"));

  click("historyPrint");
  ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf("openTarget").size() == 1; }));
  const QString path = handoff->callsOf("openTarget")[0].arguments.value(0);
  // The folder differs between machines, so the end of the path is compared. The stamp in the name
  // requires the clock to stand at 14 December 2026, 10:00:00.
  EXPECT_TRUE(path.endsWith("Transactions/Commission_Transactions_20261214_100000.html")) << path.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray html = f.readAll();
  // The statement is HTML, so the name's markup must be escaped in it, while the label above shows
  // the same name unescaped.
  EXPECT_TRUE(html.contains("Dr. &lt;b&gt;Asha&lt;/b&gt; Rao"));
  EXPECT_FALSE(html.contains("<b>Asha</b>"));
}

// With a 500 answer the figures fall to zero, the empty notice replaces the rows and printing is
// withdrawn. The scope is still doctor 1 with commission 70, so both wider buttons stay and offer
// another load.
TEST_F(TransactionHistoryDialogTest, ARejectedLoadShowsTheErrorScopeAndKeepsTheWiderScopes) {
  server.on("GET", "/api/v1/doctors/transactions", TestServer::json(500, {{"message", "Ledger offline"}}));
  openLedger();
  inRow<QAbstractButton>(70, "commissionPaid")->click();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(dialog()->subtitle(), "Error loading transactions");
  EXPECT_EQ(find<QLabel>("historyFigure0")->text(), "₹0.00");
  EXPECT_EQ(find<QLabel>("historyFigure3")->text(), "0");
  EXPECT_TRUE(shown("historyEmpty"));
  EXPECT_FALSE(shown("historyPrint"));
  EXPECT_TRUE(shown("historyDoctorOnly"));
  EXPECT_TRUE(shown("historyAllDoctors"));
  // Makes sure there is an alert before the next line dereferences it.
  ASSERT_TRUE(store->lastAlert());
  EXPECT_EQ(store->lastAlert()->title, "Load Transactions Failed");
}

// The 200 ms delay lets the dialog close while its request is still open. The store must take the
// answer anyway, and nothing may bring the dialog back.
TEST_F(TransactionHistoryDialogTest, ALoadThatEndsAfterTheDialogClosedIsDropped) {
  server.on("GET", "/api/v1/doctors/transactions",
            TestServer::json(200, historyAnswer("late")).delayed(std::chrono::milliseconds(200)));
  openLedger();
  click("doctorsHistory");
  ASSERT_NE(dialog(), nullptr);
  closeDialog();
  ASSERT_TRUE(server.waitForRequests(1));
  // The answer reaches the store's ledger; the closed dialog is not touched.
  ASSERT_TRUE(testenv::waitUntil([&] { return !store->doctorTransactions().isEmpty(); }));
  // Gives callbacks queued by the late answer a chance to run before the dialog is looked up.
  settle();
  EXPECT_EQ(dialog(), nullptr);
}

// Compares nothing itself; waiting for the load keeps the loading state out of the picture.
TEST_F(TransactionHistoryDialogTest, Screenshot) {
  openLedger();
  inRow<QAbstractButton>(70, "commissionPaid")->click();
  ASSERT_TRUE(loaded());
  screenshot(QStringLiteral("doctors_payout_history_1360x840"));
}
