// Dialogs the page walk does not reach, opened from their pages: every
// interactive control they show has an accessible name.
#include "accessible_names.h"
#include "doctors/ledger_fixture.h"
#include "ui/doctors/doctors_table.h"
#include "ui/doctors/transaction_history_dialog.h"

#include <QAbstractButton>
#include <QDialog>

class AccessibleNamesDialogsTest : public LedgerFixture {
protected:
  // Counts the shown dialog `name`, closes it and waits until it is gone.
  void expectAllNamed(const char *name, int atLeast) {
    auto *dialog = find<QDialog>(QString::fromLatin1(name));
    ASSERT_NE(dialog, nullptr) << name;
    const a11y::ControlCount c = a11y::countControls(dialog);
    EXPECT_GT(c.interactive, atLeast) << name;
    EXPECT_EQ(c.unnamed, QStringList()) << name;
    dialog->reject();
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QDialog>(QString::fromLatin1(name)) == nullptr; })) << name;
  }
};

TEST_F(AccessibleNamesDialogsTest, ThePayoutDialogNamesEveryControl) {
  openLedger();
  QAbstractButton *pay = inRow<QAbstractButton>(70, "commissionPay");
  ASSERT_NE(pay, nullptr);
  pay->click();
  settle();
  expectAllNamed("disburseDialog", 2);
}

// Opened from a commission row, so both scope buttons show beside the
// transactions' table and the statement's print.
TEST_F(AccessibleNamesDialogsTest, TheTransactionHistoryDialogNamesEveryControl) {
  server.on(
      "GET", "/api/v1/doctors/transactions",
      TestServer::json(
          200, {{"scope_name", "Dr. Asha Rao"},
                {"summary",
                 {{"total_commission", 1000}, {"total_paid", 400}, {"total_unpaid", 600}, {"transaction_count", 1}}},
                {"transactions", Json::array({{{"commission_id", 70},
                                               {"paid_at_formatted", "05 Mar 2025, 11:20 AM"},
                                               {"doctor_name", "Dr. Asha Rao"},
                                               {"patient_name", "Ravi Kumar"},
                                               {"payment_mode", "UPI"},
                                               {"amount", 250}}})}}));
  openLedger();
  QAbstractButton *paid = inRow<QAbstractButton>(70, "commissionPaid");
  ASSERT_NE(paid, nullptr);
  paid->click();
  ASSERT_TRUE(testenv::waitUntil([&] {
    auto *d = find<TransactionHistoryDialog>("transactionHistoryDialog");
    return d && !d->state().loading;
  }));
  settle();
  expectAllNamed("transactionHistoryDialog", 3);
}

// A percentage doctor and a fixed-rate one: the form shows its rate field
// for each kind.
TEST_F(AccessibleNamesDialogsTest, TheDoctorEditFormNamesEveryControl) {
  DoctorsScreen &page = openLedger();
  page.setTab(QStringLiteral("directory"));
  settle();
  for (const qint64 id : {1, 2}) {
    SCOPED_TRACE(id);
    QAbstractButton *edit = nullptr;
    for (QWidget *row : find<DoctorsTable>("doctorsTable")->findChildren<QWidget *>(QStringLiteral("doctorRow")))
      if (row->property("doctorId").toLongLong() == id) edit = row->findChild<QAbstractButton *>("doctorEdit");
    ASSERT_NE(edit, nullptr);
    edit->click();
    settle();
    expectAllNamed("doctorFormDialog", 4);
  }
}
