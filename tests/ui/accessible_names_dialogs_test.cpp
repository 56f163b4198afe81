// Dialogs the page walk does not reach, opened from their pages: every
// interactive control they show has an accessible name.
#include "accessible_names.h"
#include "doctors/ledger_fixture.h"

#include <QAbstractButton>
#include <QDialog>

class AccessibleNamesDialogsTest : public LedgerFixture {};

TEST_F(AccessibleNamesDialogsTest, ThePayoutDialogNamesEveryControl) {
  openLedger();
  QAbstractButton *pay = inRow<QAbstractButton>(70, "commissionPay");
  ASSERT_NE(pay, nullptr);
  pay->click();
  settle();
  auto *dialog = find<QDialog>("disburseDialog");
  ASSERT_NE(dialog, nullptr);
  const a11y::ControlCount c = a11y::countControls(dialog);
  EXPECT_GT(c.interactive, 2);
  EXPECT_EQ(c.unnamed, QStringList());
  dialog->reject();
  settle();
}
