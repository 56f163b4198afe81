#pragma once
// InventoryScreen: the "Inventory" page. Five figure tiles and one card with
// the items (search and "Low Stock Only") and the movement audit trail; new
// items and stock movements through their dialogs, which call the store. The
// server keeps the stock; the page applies its low-stock rule for display and
// redraws only what changed.
#include "pages/inventory/inventory_screen_state.h"
#include "pages/page_kit/drawn_value.h"

#include <QWidget>
#include <qcorotask.h>

class ErpChoiceChip;
class ErpStore;
class InventoryItemsTable;
class QLineEdit;
class QPushButton;
class RefreshGate;
class StockLogTable;
class WebIconKpiCard;
class WebResponsiveGrid;
class WebTabStrip;

class InventoryScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(InventoryScreen)
public:
  // Starts loading the items and movements without waiting.
  explicit InventoryScreen(ErpStore &store, QWidget *parent = nullptr);

  const InventoryScreenState &state() const { return m_state; }
  void setTab(const QString &key);
  void setSearch(const QString &text);
  void setLowStockOnly(bool on);
  // The movement dialog for the item with `itemId` (nothing when it is not held).
  QCoro::Task<> stockMoveDialog(qint64 itemId, bool stockIn);
  QCoro::Task<> addItemDialog();
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildCard();
  QWidget *buildItemsPage();
  QWidget *buildLogsPage();
  // The header's buttons act on the first item of the whole list.
  void moveFirstItem(bool stockIn);

  ErpStore &m_store;
  InventoryScreenState m_state;
  RefreshGate *m_gate = nullptr;

  QPushButton *m_headerStockIn = nullptr;
  QPushButton *m_headerStockOut = nullptr;
  WebResponsiveGrid *m_tilesGrid = nullptr;
  QList<WebIconKpiCard *> m_tiles;
  WebTabStrip *m_tabs = nullptr;
  // One of each pair is shown at a time, so the card takes the height of
  // what is shown.
  QWidget *m_itemsPage = nullptr;
  QWidget *m_logsPage = nullptr;
  QLineEdit *m_search = nullptr;
  ErpChoiceChip *m_lowChip = nullptr;
  QWidget *m_itemsScroll = nullptr;
  QWidget *m_itemsEmpty = nullptr;
  QWidget *m_logsScroll = nullptr;
  QWidget *m_logsEmpty = nullptr;
  InventoryItemsTable *m_itemsTable = nullptr;
  StockLogTable *m_logsTable = nullptr;
  DrawnValue<std::pair<qsizetype, qsizetype>> m_drawnTabCounts;
};
