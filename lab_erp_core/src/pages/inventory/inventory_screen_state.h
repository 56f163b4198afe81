#pragma once
// InventoryScreenState: the Inventory page's search, "Low Stock Only" chip
// and tab, the page's own low-stock rule, and every text it shows worked out
// from the store's items and movements. The server keeps the stock levels;
// the page only reads them.
#include "models/inventory_records.h"

#include <QList>
#include <QString>

struct InventoryCounts {
  qsizetype items = 0;
  qsizetype low = 0;
  qsizetype healthy = 0;
  qsizetype categories = 0; // distinct category texts, compared exactly
  qsizetype movements = 0;
  bool operator==(const InventoryCounts &) const = default;
};

// The meaning of a tile's colour; the widgets pick the colour.
enum class InventoryTone { catalog, alert, healthy, categories, movements };

struct InventoryTile {
  QString label;
  QString value;
  InventoryTone tone = InventoryTone::catalog;
  bool operator==(const InventoryTile &) const = default;
};

struct InventoryItemRow {
  qint64 id = 0;
  QString code; // item_code, or "#" + id
  QString name;
  QString category;
  QString stock;    // "10.0 Packs"
  bool low = false; // red stock, "LOW STOCK"
  QString temperature;
  QString status;
  bool operator==(const InventoryItemRow &) const = default;
};

struct StockLogRow {
  QString item;
  bool stockIn = true;
  QString movement; // "STOCK IN" or "STOCK OUT"
  QString quantity; // "2.5 Kits"
  QString batch;
  QString notes;
  bool operator==(const StockLogRow &) const = default;
};

struct InventoryScreenState {
  static inline const QString kItemsTab = QStringLiteral("items");
  static inline const QString kLogsTab = QStringLiteral("logs");

  QString search;
  bool lowStockOnly = false;
  QString tab = kItemsTab;

  // Low when the stock is at or under the alert level.
  static bool isLow(const InventoryItemModel &item);
  // Over all items and movements, whatever the search and the chip.
  static InventoryCounts counts(const QList<InventoryItemModel> &items, const QList<InventoryStockLogModel> &logs);
  static QList<InventoryTile> tiles(const InventoryCounts &counts);
  static QString lowStockChipLabel(const InventoryCounts &counts);
  // A stock or quantity: the shortest text that reads back as the same
  // number, with ".0" when whole (10 -> "10.0", 2.5 -> "2.5").
  static QString quantityText(double value);
  // Five tiles in a row from 980 px, two from 600, else one.
  static int tileColumns(int width);

  // Items passing the chip, then the search (name, code or category), in
  // the store's order.
  QList<InventoryItemModel> passingItems(const QList<InventoryItemModel> &items) const;
  QList<InventoryItemRow> itemRows(const QList<InventoryItemModel> &items) const;
  static QList<StockLogRow> logRows(const QList<InventoryStockLogModel> &logs);

  bool operator==(const InventoryScreenState &) const = default;
};

void PrintTo(const InventoryItemRow &row, std::ostream *os);
void PrintTo(const StockLogRow &row, std::ostream *os);
