/*
 * Builds a dialog for one revenue entry and saves it through the store. Each input is handed a
 * pointer into m_form, so the form state is the one place save() reads from, both for the amount
 * check and for the request body. Pressing the save button starts save() as a detached task, which
 * gives the button, the problem line and the store call to a shared helper.
 */
#include "ui/expenses/income_entry_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"
#include "theme/erp_text_label.h"
#include "ui/expenses/entry_form_fields.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// m_form is initialised before the constructor body runs, so the field addresses taken below point
// at a live object that already carries the starting date.
IncomeEntryDialog::IncomeEntryDialog(QWidget *from, const QDate &today, ErpStore &store)
    : ErpRecordDialog(from, QStringLiteral("Add Other Lab Revenue"), ErpIcons::glyph(ErpGlyph::chart)), m_store(store),
      m_form(IncomeFormState::startingOn(today)) {
  setObjectName(QStringLiteral("incomeDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(16);
  column->addWidget(EntryFormFields::text(QStringLiteral("Revenue Title *"),
                                          QStringLiteral("e.g. Corporate health camp"), &m_form.title,
                                          QStringLiteral("incomeTitle")));
  column->addWidget(EntryFormFields::choice(QStringLiteral("Income Head"), IncomeFormState::heads(), &m_form.category,
                                            QStringLiteral("incomeHead")));
  auto *amountRow = new QHBoxLayout;
  amountRow->setSpacing(12);
  amountRow->addWidget(EntryFormFields::text(QStringLiteral("Amount *"), QStringLiteral("0.00"), &m_form.amount,
                                             QStringLiteral("incomeAmount"), true),
                       1);
  amountRow->addWidget(EntryFormFields::choice(QStringLiteral("Mode"), IncomeFormState::paymentModes(),
                                               &m_form.paymentMode, QStringLiteral("incomeMode")),
                       1);
  column->addLayout(amountRow);
  m_problem = EntryFormFields::problemLine(QStringLiteral("incomeAmountProblem"));
  column->addWidget(m_problem);
  column->addWidget(EntryFormFields::text(QStringLiteral("Income Date"), QStringLiteral("yyyy-MM-dd"), &m_form.date,
                                          QStringLiteral("incomeDate")));
  setBody(body, 400);
  addCancelButton()->setObjectName(QStringLiteral("incomeCancel"));
  // The guarded pointer turns null when the dialog is destroyed, so a late click does not call
  // save() on a dead object.
  QPointer<IncomeEntryDialog> self(this);
  m_save = addActionButton(QStringLiteral("Save Revenue"), {}, erpColor(ErpColor::primary), [self] {
    if (self) Async::startDetached(self->save());
  });
  m_save->setObjectName(QStringLiteral("incomeSave"));
}

QCoro::Task<> IncomeEntryDialog::save() {
  ErpStore *store = &m_store;
  // amountProblem() and body() are both evaluated here, at the press. The callback captures the
  // store pointer rather than the dialog, so the call to createIncome() itself needs nothing from
  // this window.
  QCoro::Task<> saving =
      EntryFormFields::saveThenClose(this, m_save, m_problem, m_form.amountProblem(), m_form.body(),
                                     [store](Json body) { return store->createIncome(std::move(body)); });
  co_await std::move(saving);
}
