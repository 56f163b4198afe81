#pragma once
// ExpensesScreen: the "Income & Expense" page. Four figure tiles and a card
// with the expenses ledger, the other revenues and the profit-and-loss
// statement. Every figure is the store's (the server adds up); the page
// only writes them, and redraws only what changed.
#include "pages/expenses/expenses_screen_state.h"

#include <QWidget>
#include <qcorotask.h>

class EntryTable;
class ErpStore;
class RefreshGate;
class ErpTextLabel;
class PnlRowView;
class QLineEdit;
class QStackedWidget;
class WebIconKpiCard;
class WebResponsiveGrid;
class WebTabStrip;

class ExpensesScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ExpensesScreen)
public:
  // Starts loading the expenses, incomes and totals without waiting.
  explicit ExpensesScreen(ErpStore &store, QWidget *parent = nullptr);

  const ExpensesScreenState &state() const { return m_state; }
  void setTab(const QString &key);
  void setSearch(const QString &text);
  QCoro::Task<> addExpenseDialog();
  QCoro::Task<> addIncomeDialog();
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildCard();
  QWidget *buildStatement();
  QString currency() const;

  ErpStore &m_store;
  ExpensesScreenState m_state;
  // One refresh per event-loop turn, however often the store notified.
  RefreshGate *m_gate = nullptr;

  WebResponsiveGrid *m_tilesGrid = nullptr;
  QList<WebIconKpiCard *> m_tiles;
  WebTabStrip *m_tabs = nullptr;
  QLineEdit *m_search = nullptr;
  QWidget *m_searchRow = nullptr;
  QStackedWidget *m_pages = nullptr;
  QStackedWidget *m_expensesBody = nullptr;
  QStackedWidget *m_incomesBody = nullptr;
  EntryTable *m_expensesTable = nullptr;
  EntryTable *m_incomesTable = nullptr;
  QList<PnlRowView *> m_statement;
  QWidget *m_netBox = nullptr;
  std::optional<std::pair<qint64, qint64>> m_drawnCounts;
};
