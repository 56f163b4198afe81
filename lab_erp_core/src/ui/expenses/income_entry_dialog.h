/*
 * Declares the revenue dialog, which owns its form state, lets callers read it through form(), and
 * holds the store by reference, so the store must outlive it.
 */
#pragma once
// "Add Other Lab Revenue": see ExpenseEntryDialog; the same pattern.
#include "pages/expenses/income_form_state.h"
#include "theme/erp_record_dialog.h"

#include <qcorotask.h>

class ErpStore;
class ErpTextLabel;
class QPushButton;

class IncomeEntryDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(IncomeEntryDialog)
public:
  IncomeEntryDialog(QWidget *from, const QDate &today, ErpStore &store);
  const IncomeFormState &form() const { return m_form; }

private:
  QCoro::Task<> save();

  ErpStore &m_store;
  IncomeFormState m_form;
  QPushButton *m_save = nullptr;
  ErpTextLabel *m_problem = nullptr;
};
