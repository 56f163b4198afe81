#pragma once
// The two entry dialogs of the Income & Expense page. Each hands its entry to
// the store itself and closes only once the store has kept it (online, or
// queued offline); a save that fails leaves it open with what was typed. A
// blank title closes it and sends nothing; an amount that is no number is
// said in the dialog and sends nothing (EntryFormFields::saveThenClose).
#include "pages/expenses/expense_form_state.h"
#include "theme/erp_record_dialog.h"

#include <qcorotask.h>

class ErpStore;
class ErpTextLabel;
class QPushButton;

class ExpenseEntryDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ExpenseEntryDialog)
public:
  // Fresh fields, the date pre-filled with `today`.
  ExpenseEntryDialog(QWidget *from, const QDate &today, ErpStore &store);
  const ExpenseFormState &form() const { return m_form; }

private:
  QCoro::Task<> save();

  ErpStore &m_store;
  ExpenseFormState m_form;
  QPushButton *m_save = nullptr;
  ErpTextLabel *m_problem = nullptr;
};
