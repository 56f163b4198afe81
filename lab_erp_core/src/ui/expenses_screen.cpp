/*
 * Shows a placeholder for the income and expense page and starts the store's expense fetch in the
 * background, without waiting for its result.
 */
#include "ui/expenses_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

ExpensesScreen::ExpensesScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("ExpensesScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::wallet), QStringLiteral("Income & Expense"), QStringLiteral("Expenses, other income and profit and loss"));
  Async::startDetached(m_store.fetchExpenses());
}
