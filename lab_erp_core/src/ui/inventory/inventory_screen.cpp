/*
 * Runs the inventory page: header buttons, figure tiles, and a card that switches between the item
 * list and the movement log. The store holds the data and m_state holds the tab, search text and
 * low-stock filter; refresh() draws both onto widgets that are built once. User input changes
 * m_state and calls refresh(), while store changes reach it through the refresh gate. Stock
 * movements and new items are handled by dialogs started as detached tasks, and the page shows
 * their effect when the store's data changes.
 */
#include "ui/inventory/inventory_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_empty_state.h"
#include "theme/erp_page_column.h"
#include "theme/erp_theme.h"
#include "ui/inventory/inventory_glyphs.h"
#include "ui/inventory/inventory_item_dialog.h"
#include "ui/inventory/inventory_items_table.h"
#include "ui/inventory/stock_log_table.h"
#include "ui/inventory/stock_move_dialog.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// There is no default case, so a compiler with switch warnings can point out a tone added later.
// The return after the switch covers a value outside the list.
QColor toneColor(InventoryTone tone) {
  switch (tone) {
  case InventoryTone::catalog: return erpColor(ErpColor::primary);
  case InventoryTone::alert: return erpColor(ErpColor::error);
  case InventoryTone::healthy: return erpColor(ErpColor::success);
  case InventoryTone::categories: return erpColor(ErpHue::violet600);
  case InventoryTone::movements: return erpColor(ErpHue::slate600);
  }
  return erpColor(ErpColor::primary);
}

QPushButton *headerButton(const QString &text, const QIcon &icon, QRgb fill, const QString &objectName) {
  auto *button = new QPushButton(icon, text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(button, ErpButtonKind::filled);
  ErpTheme::setButtonColors(button, erpColor(fill), erpColor(ErpColor::white));
  return button;
}

} // namespace

// The builders must run before the first refresh(), which uses the tiles, tabs, chip and tables
// without null checks.
InventoryScreen::InventoryScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("InventoryScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("inventory"));
  column->addWidget(buildHeader());
  column->addWidget(buildTiles());
  column->addWidget(buildCard());
  column->addStretch(1);

  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Draws whatever the store already holds, so the page is filled in or shows its empty texts
  // while the fetch is still running.
  refresh();
  // Every visit reloads; the shell builds the page anew each time.
  Async::startDetached(m_store.fetchInventory());
}

QWidget *InventoryScreen::buildHeader() {
  const QColor white = erpColor(ErpColor::white);
  m_headerStockIn = headerButton(QStringLiteral("Stock In"), InventoryGlyphs::plus(white), ErpColor::success,
                                 QStringLiteral("inventoryStockIn"));
  // The header buttons have no row of their own, so they act on the first item in the store.
  connect(m_headerStockIn, &QPushButton::clicked, this, [this] { moveFirstItem(true); });
  m_headerStockOut = headerButton(QStringLiteral("Stock Out"), InventoryGlyphs::minus(white), ErpColor::warning,
                                  QStringLiteral("inventoryStockOut"));
  connect(m_headerStockOut, &QPushButton::clicked, this, [this] { moveFirstItem(false); });
  QPushButton *add = headerButton(QStringLiteral("Add Reagent Item"), ErpIcons::glyph(ErpGlyph::add, white),
                                  ErpColor::primary, QStringLiteral("inventoryAddItem"));
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(addItemDialog()); });
  auto *header = new WebPageHeader(
      ErpIcons::glyph(ErpGlyph::box), QStringLiteral("Reagents & Inventory Management"),
      QStringLiteral("Track diagnostic kits, record stock-in batches, monitor usage, and manage low-stock alerts."),
      QStringLiteral("Inventory"), {m_headerStockIn, m_headerStockOut, add});
  header->setObjectName(QStringLiteral("inventoryHeader"));
  return header;
}

QWidget *InventoryScreen::buildTiles() {
  // Zero counts are enough to get the labels and tones, so the tiles can be laid out before any
  // data arrives; refresh() writes the real values later.
  const QList<InventoryTile> tiles = InventoryScreenState::tiles(InventoryCounts{});
  // Both arrays are read by tile position, so their order and length must match the list that
  // InventoryScreenState::tiles() returns.
  const ErpGlyph glyphs[] = {ErpGlyph::box, ErpGlyph::warning, ErpGlyph::checkCircle, ErpGlyph::tag, ErpGlyph::history};
  const QString names[] = {QStringLiteral("inventoryTileItems"), QStringLiteral("inventoryTileLow"),
                           QStringLiteral("inventoryTileHealthy"), QStringLiteral("inventoryTileCategories"),
                           QStringLiteral("inventoryTileMovements")};
  QList<QWidget *> cells;
  for (int i = 0; i < tiles.size(); ++i) {
    const QColor tone = toneColor(tiles[i].tone);
    auto *tile = new WebIconKpiCard(tiles[i].label, tiles[i].value, std::nullopt, ErpIcons::glyph(glyphs[i]), tone,
                                    erpColor(ErpColor::white), withAlphaFraction(tone, 0.12));
    tile->setObjectName(names[i]);
    // Five to a row the longer labels may be cut short; the tooltip keeps them whole.
    tile->setToolTip(tiles[i].label);
    // m_tiles keeps the typed pointers in the same order, because refresh() finds each card by its
    // index.
    m_tiles << tile;
    cells << tile;
  }
  m_tilesGrid = new WebResponsiveGrid(5, 12, cells);
  m_tilesGrid->setObjectName(QStringLiteral("inventoryTiles"));
  // The grid's width is known only once it is laid out, so the column count is chosen in
  // eventFilter() as resize events come in.
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

QWidget *InventoryScreen::buildCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The strip starts with no tabs; refresh() adds them, since their labels carry counts.
  m_tabs = new WebTabStrip({}, m_state.tab, [this](const QString &key) { setTab(key); });
  m_tabs->setObjectName(QStringLiteral("inventoryTabs"));
  column->addWidget(m_tabs);
  // Both pages are created up front and stay in the layout; refresh() shows one and hides the
  // other, so switching tabs rebuilds nothing.
  m_itemsPage = buildItemsPage();
  m_logsPage = buildLogsPage();
  column->addWidget(m_itemsPage);
  column->addWidget(m_logsPage);
  auto *card = new WebOutlineCard(
      m_store.profile(), ErpIcons::glyph(ErpGlyph::box), QStringLiteral("Inventory Catalog & Audit Trail"),
      QStringLiteral("Monitor lab reagents & consumables stock levels"), {}, body, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("inventoryCard"));
  return card;
}

QWidget *InventoryScreen::buildItemsPage() {
  auto *page = new QWidget;
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *filters = new QWidget;
  auto *filterRow = new QHBoxLayout(filters);
  filterRow->setContentsMargins(16, 14, 16, 14);
  filterRow->setSpacing(12);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("inventorySearch"));
  m_search->setPlaceholderText(QStringLiteral("Search item name, code, or supply category..."));
  m_search->setAccessibleName(QStringLiteral("Search inventory"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  // textEdited is emitted for the user's edits and not for setText(), so filling the field from
  // code does not start a search.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { setSearch(text); });
  filterRow->addWidget(m_search, 1);
  // The press flips the flag in m_state rather than trusting the chip's own look; refresh() then
  // writes the selection back to the chip.
  m_lowChip = new ErpChoiceChip(
      InventoryScreenState::lowStockChipLabel({}), false, [this] { setLowStockOnly(!m_state.lowStockOnly); },
      ErpIcons::glyph(ErpGlyph::warning));
  m_lowChip->setObjectName(QStringLiteral("inventoryLowOnly"));
  m_lowChip->setAccent(erpColor(ErpColor::error));
  filterRow->addWidget(m_lowChip, 0);
  column->addWidget(filters);

  // The table only reports an id and a direction; the item itself is looked up when the dialog
  // opens.
  m_itemsTable =
      new InventoryItemsTable([this](qint64 id, bool stockIn) { Async::startDetached(stockMoveDialog(id, stockIn)); });
  m_itemsScroll = new ErpDataTableScroll(m_itemsTable);
  m_itemsEmpty = erpEmptyStateLabel(QStringLiteral("No inventory items match the selected filters."),
                                    QStringLiteral("inventoryItemsEmpty"));
  column->addWidget(m_itemsScroll);
  column->addWidget(m_itemsEmpty);
  return page;
}

QWidget *InventoryScreen::buildLogsPage() {
  auto *page = new QWidget;
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_logsTable = new StockLogTable;
  m_logsScroll = new ErpDataTableScroll(m_logsTable);
  m_logsEmpty =
      erpEmptyStateLabel(QStringLiteral("No stock movements recorded yet."), QStringLiteral("stockLogsEmpty"));
  column->addWidget(m_logsScroll);
  column->addWidget(m_logsEmpty);
  return page;
}

// Only watches: the event is always passed on to the base class, so the grid still handles its own
// resize.
bool InventoryScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    const int columns = InventoryScreenState::tileColumns(m_tilesGrid->width());
    // Comparing first avoids a new layout on each pixel of a window drag; the grid is rearranged
    // only when the width calls for another column count.
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  return QWidget::eventFilter(watched, event);
}

// The state is set before refresh(), which reads the tab from m_state. The search and low-stock
// setters work the same way.
void InventoryScreen::setTab(const QString &key) {
  m_state.tab = key;
  refresh();
}

void InventoryScreen::setSearch(const QString &text) {
  m_state.search = text;
  refresh();
}

void InventoryScreen::setLowStockOnly(bool on) {
  m_state.lowStockOnly = on;
  refresh();
}

// Brings each changing part of the page in line with the store and m_state. It can be called at
// any time after construction and takes no hint of what changed. The two lists are references into
// the store, used only within this call.
void InventoryScreen::refresh() {
  const QList<InventoryItemModel> &items = m_store.inventoryItems();
  const QList<InventoryStockLogModel> &logs = m_store.stockLogs();
  const InventoryCounts counts = InventoryScreenState::counts(items, logs);

  // With no items there is nothing to move, so both stock buttons are hidden until the first item
  // exists.
  m_headerStockIn->setVisible(!items.isEmpty());
  m_headerStockOut->setVisible(!items.isEmpty());
  const QList<InventoryTile> tiles = InventoryScreenState::tiles(counts);
  // Relies on tiles() returning the same tiles in the same order as in buildTiles(); only the
  // values and colours are written here, not the labels.
  for (int i = 0; i < tiles.size(); ++i) {
    const QColor tone = toneColor(tiles[i].tone);
    m_tiles[i]->setValue(tiles[i].value);
    m_tiles[i]->setIconColors(tone, withAlphaFraction(tone, 0.12));
  }

  // The tabs are set again only when update() returns true for the two counts they display, which
  // spares the strip on refreshes caused by a search or a filter.
  if (m_drawnTabCounts.update({counts.items, counts.movements})) {
    m_tabs->setTabs({{InventoryScreenState::kItemsTab, QStringLiteral("Reagents & Supplies List"),
                      ErpIcons::glyph(ErpGlyph::box), counts.items},
                     {InventoryScreenState::kLogsTab, QStringLiteral("Stock Movement Audit Trail"),
                      ErpIcons::glyph(ErpGlyph::history), counts.movements}});
  }
  // Comes after setTabs(), so that the selection is applied to the tabs now in the strip.
  m_tabs->setSelectedKey(m_state.tab);
  // Any key other than kLogsTab shows the item list, so exactly one page is visible even for an
  // unknown key.
  const bool logsShown = m_state.tab == InventoryScreenState::kLogsTab;
  m_itemsPage->setVisible(!logsShown);
  m_logsPage->setVisible(logsShown);

  m_lowChip->setLabel(InventoryScreenState::lowStockChipLabel(counts));
  m_lowChip->setSelected(m_state.lowStockOnly);
  // The filters apply to the table only. With 10 items and a search that matches 2, the table gets
  // 2 rows while the tiles and tabs are still counted from all 10.
  const QList<InventoryItemRow> rows = m_state.itemRows(items);
  m_itemsTable->setRows(rows);
  // The table and its empty text are never shown together. The text also appears when the store
  // has no items at all, not just when the filters exclude them.
  m_itemsScroll->setVisible(!rows.isEmpty());
  m_itemsEmpty->setVisible(rows.isEmpty());
  // The log rows come from the full list; the search and the low-stock filter play no part here.
  const QList<StockLogRow> logRows = InventoryScreenState::logRows(logs);
  m_logsTable->setRows(logRows);
  m_logsScroll->setVisible(!logRows.isEmpty());
  m_logsEmpty->setVisible(logRows.isEmpty());
}

void InventoryScreen::moveFirstItem(bool stockIn) {
  // First means first in the store's list, not in the filtered table, so a search does not change
  // which item the header buttons open.
  const QList<InventoryItemModel> &items = m_store.inventoryItems();
  if (items.isEmpty()) return;
  Async::startDetached(stockMoveDialog(items.first().id, stockIn));
}

// Opens the movement dialog for one item, with stockIn choosing the direction; both the row
// buttons and the header buttons end up here.
QCoro::Task<> InventoryScreen::stockMoveDialog(qint64 itemId, bool stockIn) {
  const QList<InventoryItemModel> &items = m_store.inventoryItems();
  // The id may come from a row drawn before the last reload, so the item is searched for again; if
  // it is gone, no dialog opens.
  const auto it =
      std::find_if(items.cbegin(), items.cend(), [itemId](const InventoryItemModel &i) { return i.id == itemId; });
  if (it == items.cend()) co_return;
  // The iterator is used before the await, while the store's list cannot have changed under it.
  // Keep it that way: a reload during the dialog could invalidate it.
  auto *dialog = new StockMoveDialog(this, m_store, *it, stockIn);
  // The dialog records and closes itself; the store's reload redraws the page.
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_await std::move(shown);
}

// The dialog's result is not needed, and nothing after the await touches the page, so it does not
// matter if the page has gone by then.
QCoro::Task<> InventoryScreen::addItemDialog() {
  auto *dialog = new InventoryItemDialog(this, m_store);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_await std::move(shown);
}
