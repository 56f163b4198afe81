// The two payout dialogs opened from the page: the bodies the server sees,
// the amount limit, the split buttons, refused amounts, a refused payment,
// and what the page reloads afterwards.
#include "ledger_fixture.h"

#include "theme/erp_dropdown.h"
#include "theme/erp_text_label.h"
#include "ui/doctors/disburse_dialog.h"
#include "ui/doctors/doctors_table.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The tests open a payout dialog by pressing a pay button on a real doctors page, type into it
// with key events and read the bodies the loopback server received. Widgets are looked up by
// object name on each call, so the same lookup gives null once the dialog is gone;
// ASSERT_NE(dialog(), nullptr) and closed() both rest on that. Most steps are followed by a
// settle, so that the dialog has reacted before it is checked.
class DisburseDialogTest : public LedgerFixture {
protected:
  DisburseDialog *dialog() const { return find<DisburseDialog>("disburseDialog"); }
  QLineEdit *amount() const { return find<QLineEdit>("disburseAmountEdit"); }
  QPushButton *submit() const { return find<QPushButton>("disburseSubmit"); }
  // Delete is pressed on the selection before the new text because keyClicks sends no key for an
  // empty text: the "" case among the refused amounts would otherwise keep the previous value.
  void type(QLineEdit *edit, const QString &text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    settle();
  }
  QStringList modes() const {
    QStringList out;
    for (const auto &item : find<ErpDropdown<QString>>("disburseMode")->items()) out << item.text;
    return out;
  }
  // Counts reloads by their doctors request, from the last clearRequests on. openLedger has to
  // leave the log empty, as the refused payment expects 0 without clearing it.
  std::size_t doctorLoads() const { return server.requests("GET", "/api/v1/doctors").size(); }
  bool closed() const {
    return testenv::waitUntil([&] { return find<QWidget>("disburseDialog") == nullptr; });
  }
};

TEST_F(DisburseDialogTest, ASingleCommissionPaymentSendsItsBodyAndReloadsUnfiltered) {
  server.on("POST", "/api/v1/doctors/commissions/70/disburse",
            TestServer::json(200, {{"message", "Commission payment recorded."}}));
  DoctorsScreen &page = openLedger();
  find<ErpChoiceChip>("ledgerPeriod_this_month")->click(); // a filtered ledger before paying
  ASSERT_TRUE(waitForLoads(1));
  // The filtered load is dropped from the log: the loop over the queries below expects none of
  // them to carry a filter.
  server.clearRequests();

  inRow<QAbstractButton>(70, "commissionPay")->click();
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), "Record Commission Payment #70");
  // The markup in the name must show as typed. text() gives the same string whether or not a label
  // renders it, so the text format is checked as well.
  EXPECT_EQ(find<QLabel>("disburseFirstLine")->text(), "PAYOUT TO: Dr. <b>Asha</b> Rao");
  EXPECT_EQ(find<QLabel>("disburseFirstLine")->textFormat(), Qt::PlainText);
  EXPECT_EQ(find<QLabel>("disburseSecondLine")->text(), "Report: REP-70 • Patient: Ravi Kumar");
  EXPECT_EQ(find<QLabel>("disburseFigure2")->text(), "₹600.00");
  EXPECT_EQ(dialog()->findChildren<QLabel *>("disbursePreviousWhen").size(), 2);
  EXPECT_EQ(dialog()->findChildren<QLabel *>("disbursePreviousWhen")[1]->text(), "05 Mar 2025 • Cash");
  EXPECT_EQ(amount()->text(), "600.00");
  EXPECT_EQ(modes(), (QStringList{"Cash", "UPI", "Bank Transfer", "Cheque"}));
  EXPECT_EQ(find<ErpDropdown<QString>>("disburseMode")->shownText(), "UPI");
  EXPECT_EQ(find<QLabel>("disburseRemaining")->text(), "Unpaid after payment: ₹0.00");

  type(amount(), QStringLiteral("250.50"));
  EXPECT_EQ(find<QLabel>("disburseRemaining")->text(), "Unpaid after payment: ₹349.50");
  find<ErpDropdown<QString>>("disburseMode")->activate(0);
  type(find<QLineEdit>("disburseReferenceEdit"), QStringLiteral("  CASH-RCPT-9 "));
  click("disburseSubmit");
  ASSERT_TRUE(closed());
  const auto posts = server.requests("POST", "/api/v1/doctors/commissions/70/disburse");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].json(),
            (Json{{"paid_amount", 250.5}, {"payment_mode", "Cash"}, {"payment_reference", "CASH-RCPT-9"}}))
      << "empty notes are not sent";
  // The store reloads after the payment and the page starts one more, both unfiltered.
  ASSERT_TRUE(testenv::waitUntil([&] { return doctorLoads() >= 2; }));
  // The wait above guarantees at least two queries here; an empty list would pass this loop
  // without checking anything.
  for (const QString &q : queries("/doctors")) EXPECT_EQ(q, "");
  EXPECT_EQ(page.state().periodFilter, "this_month") << "the filter controls keep the user's choice";
}

TEST_F(DisburseDialogTest, TheAmountLimitSplitsAndRefusedAmounts) {
  // 175.5 less 75.5 paid leaves a limit of 100.00. The answer is set before the page is made,
  // since the page takes its rows from its first load.
  server.on(
      "GET", "/api/v1/doctors/commissions",
      TestServer::json(200, {{"commissions", Json::array({ledgertest::commission(70, 175.5, 75.5, "partial")})}}));
  DoctorsScreen &page = showPage(new DoctorsScreen(*store));
  ASSERT_TRUE(testenv::waitUntil([&] { return table()->count() == 1; }));
  page.setTab(QStringLiteral("commissions"));
  settle();
  server.clearRequests();
  inRow<QAbstractButton>(70, "commissionPay")->click();
  settle();
  ASSERT_NE(dialog(), nullptr);

  auto *error = find<ErpTextLabel>("disburseLimitError");
  struct Case {
    const char *typed;
    bool over;
  };
  // The limit allows one hundredth over: 100.01 against 100.00 still passes and 100.02 does not.
  // The last case, 99, shows that the error goes away again once the amount fits.
  for (const Case c : {Case{"100.00", false}, Case{"100.01", false}, Case{"100.02", true}, Case{"99", false}}) {
    type(amount(), QString::fromUtf8(c.typed));
    EXPECT_EQ(error->isVisible(), c.over) << c.typed;
    EXPECT_EQ(submit()->isEnabled(), !c.over) << c.typed;
  }
  type(amount(), QStringLiteral("100.02"));
  EXPECT_EQ(error->text(), "Amount exceeds unpaid balance (₹100.00)");
  EXPECT_FALSE(find<QWidget>("disburseRemaining")->isVisible());

  // Both buttons work from the unpaid balance, not from the typed amount: half of 100.02 would
  // read 50.01.
  click("disburseHalf");
  EXPECT_EQ(amount()->text(), "50.00");
  click("disburseFull");
  EXPECT_EQ(amount()->text(), "100.00");
  EXPECT_EQ(find<QLabel>("disburseRemaining")->text(), "Unpaid after payment: ₹0.00");
  EXPECT_EQ(find<ErpTextLabel>("disburseRemaining")->color(), erpColor(ErpColor::success));

  // Not a finite number, or nothing to pay: the button stays enabled and sends nothing.
  for (const char *typed : {"NaN", "inf", "1e999", "abc", "0", ""}) {
    type(amount(), QString::fromUtf8(typed));
    // A click on a disabled button does nothing, so without this check the empty request log would
    // not show that the dialog itself refused the amount.
    ASSERT_TRUE(submit()->isEnabled()) << typed;
    submit()->click();
    settle();
    EXPECT_NE(dialog(), nullptr) << typed;
  }
  EXPECT_TRUE(server.requests().empty());

  click("disburseCancel");
  ASSERT_TRUE(closed());
  settle();
  EXPECT_TRUE(server.requests().empty()) << "Cancel reloads nothing";
}

TEST_F(DisburseDialogTest, TheDoctorsWholeBalanceFromTheDirectory) {
  server.on("POST", "/api/v1/doctors/1/disburse", TestServer::json(200, {{"message", "Commission payout recorded."}}));
  DoctorsScreen &page = openLedger();
  page.setTab(QStringLiteral("directory"));
  settle();
  QWidget *asha = nullptr;
  for (QWidget *r : find<DoctorsTable>("doctorsTable")->findChildren<QWidget *>("doctorRow"))
    if (r->property("doctorId").toLongLong() == 1) asha = r;
  ASSERT_NE(asha, nullptr);
  asha->findChild<QAbstractButton *>("doctorPay")->click();
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), "Pay Doctor Referral Commission");
  EXPECT_EQ(find<QLabel>("disburseFirstLine")->text(), "DOCTOR: DR. <B>ASHA</B> RAO");
  EXPECT_EQ(find<QLabel>("disburseSecondLine"), nullptr);
  EXPECT_EQ(find<QLabel>("disburseSavedInfo")->text(), "Saved Payout Info: asha.rao@okaxis");
  EXPECT_EQ(amount()->text(), "1900.00");
  EXPECT_EQ(modes(), (QStringList{"UPI", "Bank Transfer", "Cash", "Cheque"}));
  EXPECT_EQ(submit()->text(), "Record Payment");

  // One hundredth above the prefilled balance; the body must carry this typed figure and not the
  // 1900.00.
  type(amount(), QStringLiteral("1900.01"));
  EXPECT_TRUE(submit()->isEnabled());
  // This dialog lists UPI first, so index 1 is Bank Transfer; in the commission dialog the same
  // index is UPI.
  find<ErpDropdown<QString>>("disburseMode")->activate(1);
  QTest::keyClicks(find<QPlainTextEdit>("disburseNotesEdit"), QStringLiteral("  March settlement "));
  settle();
  click("disburseSubmit");
  ASSERT_TRUE(closed());
  const auto posts = server.requests("POST", "/api/v1/doctors/1/disburse");
  ASSERT_EQ(posts.size(), 1u);
  // An empty reference goes out as an empty string, whereas empty notes were left out of the
  // commission payment's body.
  EXPECT_EQ(posts[0].json(), (Json{{"paid_amount", 1900.01},
                                   {"payment_mode", "Bank Transfer"},
                                   {"payment_reference", ""},
                                   {"notes", "March settlement"}}));
  ASSERT_TRUE(testenv::waitUntil([&] { return doctorLoads() >= 2; }));
}

TEST_F(DisburseDialogTest, ARefusedPaymentKeepsTheDialogOpenAsTyped) {
  server.on("POST", "/api/v1/doctors/commissions/72/disburse",
            TestServer::json(422, {{"message", "Commission is locked"}}));
  openLedger();
  inRow<QAbstractButton>(72, "commissionPay")->click();
  settle();
  // Commission 72 has no doctor name, so the heading falls back to fixed words.
  EXPECT_EQ(find<QLabel>("disburseFirstLine")->text(), "PAYOUT TO: REFERRAL DOCTOR");
  type(amount(), QStringLiteral("10"));
  type(find<QLineEdit>("disburseReferenceEdit"), QStringLiteral("UTR-5"));
  click("disburseSubmit");
  // The alert shows that the refusal has arrived. Checked earlier, the dialog would be open merely
  // because the answer was still on its way.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert() && store->lastAlert()->title == "Payment Failed"; }));
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(submit()->isEnabled());
  EXPECT_EQ(amount()->text(), "10");
  EXPECT_EQ(find<QLineEdit>("disburseReferenceEdit")->text(), "UTR-5");
  EXPECT_EQ(doctorLoads(), 0u) << "nothing is reloaded after a refusal";
}

TEST_F(DisburseDialogTest, DismissedWhilePayingThePaymentGoesOnAndThePageDoesNotReload) {
  // The delay keeps the payment in flight while the disabled buttons are checked and Escape is
  // pressed.
  server.on("POST", "/api/v1/doctors/commissions/70/disburse",
            TestServer::json(200, {{"message", "ok"}}).delayed(std::chrono::milliseconds(300)));
  openLedger();
  inRow<QAbstractButton>(70, "commissionPay")->click();
  settle();
  click("disburseSubmit");
  EXPECT_FALSE(submit()->isEnabled()) << "saving";
  EXPECT_FALSE(find<QPushButton>("disburseCancel")->isEnabled());
  QTest::keyClick(dialog(), Qt::Key_Escape);
  ASSERT_TRUE(closed());
  ASSERT_TRUE(testenv::waitUntil(
      [&] { return store->lastAlert() && store->lastAlert()->title == "Commission Payment Recorded"; }));
  ASSERT_TRUE(testenv::waitUntil([&] { return doctorLoads() >= 1; }));
  // Waiting for one reload cannot show that a second stays away, so twenty more rounds give it
  // time to appear. A payment whose dialog is still open makes two.
  for (int i = 0; i < 20; ++i) settle();
  EXPECT_EQ(doctorLoads(), 1u) << "only the store's own reload";
}

TEST_F(DisburseDialogTest, Screenshots) {
  DoctorsScreen &page = openLedger();
  inRow<QAbstractButton>(70, "commissionPay")->click();
  settle();
  type(amount(), QStringLiteral("250"));
  screenshot(QStringLiteral("doctors_pay_commission_1360x840"));
  resizeHost(QSize(1366, 768));
  screenshot(QStringLiteral("doctors_pay_commission_1366x768"));
  // 700 is over the 600.00 unpaid, so this picture shows the limit error.
  type(amount(), QStringLiteral("700"));
  screenshot(QStringLiteral("doctors_pay_commission_over_limit"));
  click("disburseCancel");
  ASSERT_TRUE(closed());
  resizeHost(kWindowSize);
  page.setTab(QStringLiteral("directory"));
  settle();
  find<DoctorsTable>("doctorsTable")->findChild<QAbstractButton *>("doctorPay")->click();
  settle();
  screenshot(QStringLiteral("doctors_pay_doctor_1360x840"));
}
