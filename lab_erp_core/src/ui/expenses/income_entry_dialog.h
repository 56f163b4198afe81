#pragma once
// "Add Other Lab Revenue": see ExpenseEntryDialog; the same pattern.
#include "pages/expenses/income_form_state.h"
#include "theme/erp_record_dialog.h"

class IncomeEntryDialog : public ErpRecordDialog {
  Q_OBJECT
public:
  IncomeEntryDialog(QWidget *from, const QDate &today);
  const IncomeFormState &form() const { return m_form; }

private:
  IncomeFormState m_form;
};
