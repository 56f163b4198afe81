/*
 * Builds the expense form and sends its entry to the store. The editors write into m_form as the
 * user types, so save() reads the form and never asks the widgets. Pressing the save button starts
 * save() as a detached coroutine, which leaves the checks, the button lock and the closing to
 * EntryFormFields::saveThenClose().
 */
#include "ui/expenses/expense_entry_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"
#include "theme/erp_text_label.h"
#include "ui/expenses/entry_form_fields.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ExpenseEntryDialog::ExpenseEntryDialog(QWidget *from, const QDate &today, ErpStore &store)
    : ErpRecordDialog(from, QStringLiteral("Record Operational Expense"), ErpIcons::glyph(ErpGlyph::wallet)),
      m_store(store), m_form(ExpenseFormState::startingOn(today)) {
  // The fields below receive addresses of m_form's members. They stay valid because m_form is a
  // member initialised before this body runs, and the dialog cannot be copied or moved.
  setObjectName(QStringLiteral("expenseDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(16);
  column->addWidget(EntryFormFields::text(QStringLiteral("Expense Title *"), QStringLiteral("e.g. Electricity bill"),
                                          &m_form.title, QStringLiteral("expenseTitle")));
  column->addWidget(EntryFormFields::choice(QStringLiteral("Category"), ExpenseFormState::categories(),
                                            &m_form.category, QStringLiteral("expenseCategory")));
  auto *amountRow = new QHBoxLayout;
  amountRow->setSpacing(12);
  amountRow->addWidget(EntryFormFields::text(QStringLiteral("Amount *"), QStringLiteral("0.00"), &m_form.amount,
                                             QStringLiteral("expenseAmount"), true),
                       1);
  amountRow->addWidget(EntryFormFields::choice(QStringLiteral("Payment Mode"), ExpenseFormState::paymentModes(),
                                               &m_form.paymentMode, QStringLiteral("expenseMode")),
                       1);
  column->addLayout(amountRow);
  // Sits right under the amount row because it shows what amountProblem() reports.
  m_problem = EntryFormFields::problemLine(QStringLiteral("expenseAmountProblem"));
  column->addWidget(m_problem);
  auto *payeeRow = new QHBoxLayout;
  payeeRow->setSpacing(12);
  payeeRow->addWidget(EntryFormFields::text(QStringLiteral("Payee / Vendor"), QStringLiteral("e.g. Power utility"),
                                            &m_form.payee, QStringLiteral("expensePayee")),
                      1);
  payeeRow->addWidget(EntryFormFields::text(QStringLiteral("Date"), QStringLiteral("yyyy-MM-dd"), &m_form.date,
                                            QStringLiteral("expenseDate")),
                      1);
  column->addLayout(payeeRow);
  setBody(body, 420);
  addCancelButton()->setObjectName(QStringLiteral("expenseCancel"));
  // The guarded pointer turns null once the dialog is destroyed, and the press then does nothing.
  QPointer<ExpenseEntryDialog> self(this);
  m_save = addActionButton(QStringLiteral("Save Expense"), {}, erpColor(ErpColor::error), [self] {
    if (self) Async::startDetached(self->save());
  });
  m_save->setObjectName(QStringLiteral("expenseSave"));
}

// Works out the problem and the body when called, so the attempt uses the form as it stood at the
// press. Edits made while the store is busy do not change the entry being sent.
QCoro::Task<> ExpenseEntryDialog::save() {
  // The store call captures this pointer and not `this`, so it needs nothing from the dialog. No
  // member is read after the wait either, since the dialog may be gone by then.
  ErpStore *store = &m_store;
  QCoro::Task<> saving =
      EntryFormFields::saveThenClose(this, m_save, m_problem, m_form.amountProblem(), m_form.body(),
                                     [store](Json body) { return store->createExpense(std::move(body)); });
  co_await std::move(saving);
}
