#pragma once
// Income & Expense page: expenses, other income and the profit-and-loss view.
#include <QWidget>

class ErpStore;

class ExpensesScreen : public QWidget {
  Q_OBJECT
public:
  // The page's three views; it opens on the expenses.
  enum class View { expenses, incomes, profitAndLoss };

  // Loads the expenses, incomes and totals from the store when created.
  explicit ExpensesScreen(ErpStore &store, QWidget *parent = nullptr);

  View view() const { return m_view; }

private:
  ErpStore &m_store;
  View m_view = View::expenses;
};
