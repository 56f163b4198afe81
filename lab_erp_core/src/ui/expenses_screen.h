#pragma once
// Income & Expense page.
#include <QWidget>

class ErpStore;

class ExpensesScreen : public QWidget {
  Q_OBJECT
public:
  explicit ExpensesScreen(ErpStore &store, QWidget *parent = nullptr);

private:
  ErpStore &m_store;
};
