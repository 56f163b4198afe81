/*
 * Shows the finance figures of one ErpStore as tiles, two entry tables and a profit and loss
 * statement. The build functions run once, from the constructor, and create widgets without real
 * figures; refresh() then fills them from the store and from m_state, which holds the tab and the
 * search text. Tab clicks and search edits change m_state and call refresh(), and the RefreshGate
 * is given the same function. Deletes go from a table row to the store, while the add buttons open
 * dialogs that save for themselves. Tiles, stacked pages and statement rows are matched by index,
 * so build order and refresh() must agree.
 */
#include "ui/expenses/expenses_screen.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_empty_state.h"
#include "theme/erp_page_column.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/expenses/entry_table.h"
#include "ui/expenses/expense_entry_dialog.h"
#include "ui/expenses/income_entry_dialog.h"
#include "ui/expenses/pnl_row_view.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Gives the strong colour of a tone, for icons and statement values. Neutral leaves the switch and
// takes the ordinary text colour, as would a tone added without a case here.
QColor toneColor(MoneyTone tone) {
  switch (tone) {
  case MoneyTone::revenue: return erpColor(ErpColor::success);
  case MoneyTone::otherIncome: return erpColor(ErpColor::primary);
  case MoneyTone::expense: return erpColor(ErpColor::error);
  case MoneyTone::surplus: return erpColor(ErpHue::violet600);
  case MoneyTone::deficit: return erpColor(ErpColor::error);
  case MoneyTone::neutral: break;
  }
  return erpColor(ErpColor::text);
}

// Gives the pale background that goes behind toneColor() in a tile's icon. The two switches need
// to be changed together, or an icon and its background stop matching.
QColor toneTint(MoneyTone tone) {
  switch (tone) {
  case MoneyTone::revenue: return erpColor(ErpColor::successSoft);
  case MoneyTone::otherIncome: return erpColor(ErpColor::primarySoft);
  case MoneyTone::expense:
  case MoneyTone::deficit: return erpColor(ErpColor::errorSoft);
  case MoneyTone::surplus: return erpColor(ErpHue::violet50);
  case MoneyTone::neutral: break;
  }
  return erpColor(ErpColor::fill);
}

// The tinted box of the statement's last line: green for a profit, red for a loss.
class TintBox : public QWidget {
public:
  using QWidget::QWidget;
  void setTint(const QColor &tint) {
    m_tint = tint;
    // Painting reads m_tint later, so the change shows only once a repaint is requested.
    update();
  }
  QColor tint() const { return m_tint; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }

private:
  QColor m_tint;
};

QWidget *hairline() {
  auto *line = new QWidget;
  line->setFixedHeight(1);
  // A plain QWidget does not fill itself with its palette's Window colour unless this is set;
  // without it the line would not show.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, erpColor(ErpColor::border));
  line->setPalette(p);
  return line;
}

} // namespace

ExpensesScreen::ExpensesScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("ExpensesScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("expenses"));
  column->addWidget(buildHeader());
  column->addWidget(buildTiles());
  column->addWidget(buildCard());
  column->addStretch(1);

  // The gate gets refresh() as its callback, and refresh() writes to the tiles, tabs, tables and
  // statement without null checks. It is therefore created after the three build calls.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Draws what the store already holds, so the page shows content before the fetch started below
  // has finished.
  refresh();
  // Every visit reloads; the shell builds the page anew each time.
  Async::startDetached(m_store.fetchExpenses());
}

QWidget *ExpensesScreen::buildHeader() {
  auto *income =
      new QPushButton(ErpIcons::glyph(ErpGlyph::add, erpColor(ErpColor::white)), QStringLiteral("Add Other Revenue"));
  income->setObjectName(QStringLiteral("expensesAddIncome"));
  ErpTheme::setButtonKind(income, ErpButtonKind::filled);
  income->setProperty("erpFill", erpColor(ErpColor::primary));
  // A click handler cannot wait for a coroutine, so the dialog's task is started detached and runs
  // on by itself.
  connect(income, &QPushButton::clicked, this, [this] { Async::startDetached(addIncomeDialog()); });
  auto *expense =
      new QPushButton(ErpIcons::glyph(ErpGlyph::add, erpColor(ErpColor::white)), QStringLiteral("Record Expense"));
  expense->setObjectName(QStringLiteral("expensesAddExpense"));
  ErpTheme::setButtonKind(expense, ErpButtonKind::filled);
  expense->setProperty("erpFill", erpColor(ErpColor::error));
  connect(expense, &QPushButton::clicked, this, [this] { Async::startDetached(addExpenseDialog()); });
  for (QPushButton *b : {income, expense}) b->setCursor(Qt::PointingHandCursor);
  auto *header = new WebPageHeader(
      ErpIcons::glyph(ErpGlyph::receipt), QStringLiteral("Income & Expense"),
      QStringLiteral("Track operational overheads, non-patient revenues, and automated Profit & Loss statements"),
      QStringLiteral("Income & Expense"), {income, expense});
  header->setObjectName(QStringLiteral("expensesHeader"));
  return header;
}

QWidget *ExpensesScreen::buildTiles() {
  // An empty summary is enough here: the call supplies the number of tiles and their starting
  // label, value and tone, and refresh() replaces all three with those of the real summary.
  const QList<FinanceTile> tiles = ExpensesScreenState::tiles(FinanceSummary{}, currency());
  // Glyphs and object names are paired with the tiles by position. Both arrays hold four entries,
  // so a fifth tile would need one more in each.
  const ErpGlyph glyphs[] = {ErpGlyph::science, ErpGlyph::chart, ErpGlyph::wallet, ErpGlyph::pieChart};
  const QString names[] = {QStringLiteral("expensesTileRevenue"), QStringLiteral("expensesTileOther"),
                           QStringLiteral("expensesTileOverheads"), QStringLiteral("expensesTileNet")};
  QList<QWidget *> cells;
  for (int i = 0; i < tiles.size(); ++i) {
    auto *tile = new WebIconKpiCard(tiles[i].label, tiles[i].value, std::nullopt, ErpIcons::glyph(glyphs[i]),
                                    toneColor(tiles[i].tone), erpColor(ErpColor::white), toneTint(tiles[i].tone));
    tile->setObjectName(names[i]);
    // The same widgets go into two lists: m_tiles keeps their card type for refresh(), while the
    // grid takes plain widgets.
    m_tiles << tile;
    cells << tile;
  }
  m_tilesGrid = new WebResponsiveGrid(4, 12, cells);
  m_tilesGrid->setObjectName(QStringLiteral("expensesTiles"));
  // Lets eventFilter() see the grid's own resizes and choose the number of columns from them.
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

QWidget *ExpensesScreen::buildCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Starts without tabs because their entries carry row counts; refresh() supplies them once the
  // rows are known.
  m_tabs = new WebTabStrip({}, m_state.tab, [this](const QString &key) { setTab(key); });
  m_tabs->setObjectName(QStringLiteral("expensesTabs"));
  column->addWidget(m_tabs);

  m_searchRow = new QWidget;
  auto *searchLine = new QHBoxLayout(m_searchRow);
  searchLine->setContentsMargins(16, 14, 16, 14);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("expensesSearch"));
  m_search->setPlaceholderText(QStringLiteral("Filter by title, category, or payee..."));
  m_search->setAccessibleName(QStringLiteral("Filter entries"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  // textEdited reports what the user types or clears, so setting the text from code would not run
  // a search.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { setSearch(text); });
  searchLine->addWidget(m_search);
  column->addWidget(m_searchRow);

  m_pages = new QStackedWidget;
  // Narrow enough for a 1366 px screen with the delete button in view;
  // titles and payees wrap.
  // Both tables fit a 1920 px screen at 150 % (about 990 px for the card)
  // without a sideways scroll: titles and categories wrap onto further lines.
  m_expensesTable =
      new EntryTable({{QStringLiteral("Date"), 96},
                      {QStringLiteral("Expense Title"), 170, EntryTableColumn::Kind::strong},
                      {QStringLiteral("Category"), 170, EntryTableColumn::Kind::pill},
                      {QStringLiteral("Payee / Vendor"), 130},
                      {QStringLiteral("Mode"), 100},
                      {QStringLiteral("Amount"), 110, EntryTableColumn::Kind::amount}},
                     erpColor(ErpColor::error), erpColor(ErpColor::primary), QStringLiteral("Delete Expense"),
                     SingleRun::perRecord([this](qint64 id) { return m_store.deleteExpense(id); }));
  m_expensesTable->setObjectName(QStringLiteral("expensesTable"));
  // The column order here and in the expense table above is a contract with refresh(), which fills
  // the cells by position: date, title, head, mode, amount. Moving a column means moving its cell
  // there too.
  m_incomesTable =
      new EntryTable({{QStringLiteral("Date"), 96},
                      {QStringLiteral("Revenue Title"), 210, EntryTableColumn::Kind::strong},
                      {QStringLiteral("Income Head"), 190, EntryTableColumn::Kind::pill},
                      {QStringLiteral("Mode"), 100},
                      {QStringLiteral("Amount"), 120, EntryTableColumn::Kind::amount}},
                     erpColor(ErpColor::success), erpColor(ErpColor::success), QStringLiteral("Delete Income"),
                     SingleRun::perRecord([this](qint64 id) { return m_store.deleteIncome(id); }));
  m_incomesTable->setObjectName(QStringLiteral("incomesTable"));
  // Page 0 is the table and page 1 the empty message; the income stack below follows the same
  // order, and refresh() switches both by these numbers.
  m_expensesBody = new QStackedWidget;
  m_expensesBody->addWidget(new ErpDataTableScroll(m_expensesTable));
  m_expensesBody->addWidget(
      erpEmptyStateLabel(QStringLiteral("No operational expenses recorded."), QStringLiteral("expensesEmpty")));
  m_incomesBody = new QStackedWidget;
  m_incomesBody->addWidget(new ErpDataTableScroll(m_incomesTable));
  m_incomesBody->addWidget(
      erpEmptyStateLabel(QStringLiteral("No non-patient revenue entries recorded."), QStringLiteral("incomesEmpty")));
  // The order gives the page numbers refresh() uses: 0 for expenses, 1 for other revenues, 2 for
  // the statement.
  m_pages->addWidget(m_expensesBody);
  m_pages->addWidget(m_incomesBody);
  m_pages->addWidget(buildStatement());
  column->addWidget(m_pages);

  auto *card = new WebOutlineCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::receipt),
                                  QStringLiteral("Diagnostic Finance & Accounting Ledger"),
                                  QStringLiteral("Live revenue vs expense ledger"), {}, body, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("expensesCard"));
  return card;
}

// Makes five rows in all: four with a hairline under them, then the net result in its tinted box.
// They are appended to m_statement from top to bottom, so index 4 is the net row.
QWidget *ExpensesScreen::buildStatement() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("pnlStatement"));
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    auto *row = new PnlRowView;
    row->setObjectName(QStringLiteral("pnlRow%1").arg(i));
    m_statement << row;
    column->addWidget(row);
    column->addWidget(hairline());
  }
  auto *box = new TintBox;
  box->setObjectName(QStringLiteral("pnlNetBox"));
  auto *boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(12, 4, 12, 4);
  auto *net = new PnlRowView;
  net->setObjectName(QStringLiteral("pnlRow4"));
  m_statement << net;
  boxColumn->addWidget(net);
  column->addSpacing(14);
  column->addWidget(box);
  // Kept so that refresh() can recolour it; the cast there relies on this being a TintBox.
  m_netBox = box;
  return page;
}

// Falls back to the rupee sign while the store has no session, so amounts can be formatted at any
// time, including during construction.
QString ExpensesScreen::currency() const {
  return m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

bool ExpensesScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    // Picks the columns from the grid's width and not the window's: 1000 px gives four, 700 px two
    // and 500 px one. The limits belong to the wider layout, so exactly 920 gives four and exactly
    // 560 gives two.
    const int w = m_tilesGrid->width();
    const int columns = w >= 920 ? 4 : w >= 560 ? 2 : 1;
    // Skips resizes that stay within the same band, so dragging the window edge does not lay the
    // grid out again at each step.
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  // The event is only observed here and still goes on to the grid.
  return QWidget::eventFilter(watched, event);
}

// The state changes before the redraw because refresh() reads the tab from m_state. It also sets
// the strip's selected key, so strip, search row and page follow one value.
void ExpensesScreen::setTab(const QString &key) {
  m_state.tab = key;
  refresh();
}

void ExpensesScreen::setSearch(const QString &text) {
  m_state.search = text;
  refresh();
}

// Brings the whole page in line with the store and m_state, including the tabs that are hidden, so
// a tab switch finds its page filled. It may be called often: the tab entries and the table rows
// are rebuilt only when they differ from what is drawn.
void ExpensesScreen::refresh() {
  const QString symbol = currency();
  const FinanceSummary &summary = m_store.financeSummary();
  const QList<FinanceTile> tiles = ExpensesScreenState::tiles(summary, symbol);
  // Goes by position into the cards made by buildTiles(), so tiles() must not return more entries
  // here than it did for the empty summary. Label and colours are set again along with the value
  // because both come from the tile computed for this summary.
  for (int i = 0; i < tiles.size(); ++i) {
    m_tiles[i]->setValue(tiles[i].value);
    m_tiles[i]->setLabel(tiles[i].label);
    m_tiles[i]->setIconColors(toneColor(tiles[i].tone), toneTint(tiles[i].tone));
  }

  const QList<ExpenseRow> expenseRows = m_state.expenseRows(m_store.expenses(), symbol);
  const QList<IncomeRow> incomeRows = m_state.incomeRows(m_store.incomes(), symbol);
  // Counts the rows about to be drawn, not the store's full lists, so the numbers on the tabs
  // agree with the tables under them.
  const std::pair<qint64, qint64> counts{expenseRows.size(), incomeRows.size()};
  // Replaces the tab entries only when a count has changed. With counts going from 3 and 2 to 4
  // and 2 they are set again; a plain tab switch leaves them as they are.
  if (m_drawnCounts != counts) {
    m_drawnCounts = counts;
    m_tabs->setTabs({{ExpensesScreenState::kExpensesTab, QStringLiteral("Operating Expenses Ledger"),
                      ErpIcons::glyph(ErpGlyph::wallet), counts.first},
                     {ExpensesScreenState::kIncomesTab, QStringLiteral("Other Lab Revenues"),
                      ErpIcons::glyph(ErpGlyph::chart), counts.second},
                     {ExpensesScreenState::kPnlTab, QStringLiteral("Automated Profit & Loss Statement"),
                      ErpIcons::glyph(ErpGlyph::pieChart), std::nullopt}});
  }
  // Stays outside the check above, since the tab can change while both counts remain the same, and
  // new entries need their selection too.
  m_tabs->setSelectedKey(m_state.tab);
  m_searchRow->setVisible(m_state.searchShown());
  // A key that is neither the incomes nor the statement tab shows page 0, the expenses.
  m_pages->setCurrentIndex(m_state.tab == ExpensesScreenState::kIncomesTab ? 1
                           : m_state.tab == ExpensesScreenState::kPnlTab   ? 2
                                                                           : 0);

  QList<EntryTableRow> expenseCells;
  for (const ExpenseRow &r : expenseRows)
    expenseCells.append({r.id, {r.date, r.title, r.category, r.payee, r.mode, r.amount}});
  // Hands over the full list each time; the table itself decides whether anything has to be
  // rebuilt.
  m_expensesTable->setRows(expenseCells);
  // Looks at the rows for display, so the empty message appears whenever there are none to draw,
  // even if the store holds entries.
  m_expensesBody->setCurrentIndex(expenseCells.isEmpty() ? 1 : 0);
  QList<EntryTableRow> incomeCells;
  for (const IncomeRow &r : incomeRows) incomeCells.append({r.id, {r.date, r.title, r.head, r.mode, r.amount}});
  m_incomesTable->setRows(incomeCells);
  m_incomesBody->setCurrentIndex(incomeCells.isEmpty() ? 1 : 0);

  // The lines fill m_statement from the top. The tint below reads lines[4], so statement() has to
  // return five lines, the number of rows that buildStatement() made.
  const QList<PnlLine> lines = ExpensesScreenState::statement(summary, symbol);
  for (int i = 0; i < lines.size(); ++i)
    m_statement[i]->set(lines[i].label, lines[i].value, toneColor(lines[i].tone), lines[i].emphasised);
  // Uses the net line's own colour at 8 % strength, so box and figure change together when the
  // result changes tone.
  static_cast<TintBox *>(m_netBox)->setTint(withAlphaFraction(toneColor(lines[4].tone), 0.08));
}

// Reads the date at the press, so a page left open past midnight still offers the current day. The
// dialog's result is not used, and nothing of the screen is touched after the wait.
QCoro::Task<> ExpensesScreen::addExpenseDialog() {
  // The dialog saves the entry itself and stays open when the store could
  // not keep it, so what was typed is never lost.
  auto *dialog = new ExpenseEntryDialog(this, Clock::now().date(), m_store);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_await std::move(shown);
}

// Differs from addExpenseDialog() in the dialog it opens; the date, the wait and the unused result
// are handled the same way.
QCoro::Task<> ExpensesScreen::addIncomeDialog() {
  // As the expense dialog: it saves the entry itself and stays open when the
  // store could not keep it.
  auto *dialog = new IncomeEntryDialog(this, Clock::now().date(), m_store);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_await std::move(shown);
}
