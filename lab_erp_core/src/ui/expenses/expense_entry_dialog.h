#pragma once
// The two entry dialogs of the Income & Expense page. They check nothing and
// call no store operation: "Save" closes with true, "Cancel" with false, and
// the page builds the map from form() and hands it to the store.
#include "pages/expenses/expense_form_state.h"
#include "theme/erp_record_dialog.h"

class ExpenseEntryDialog : public ErpRecordDialog {
  Q_OBJECT
public:
  // Fresh fields, the date pre-filled with `today`.
  ExpenseEntryDialog(QWidget *from, const QDate &today);
  const ExpenseFormState &form() const { return m_form; }

private:
  ExpenseFormState m_form;
};
