/*
 * Computes what the inventory page shows from the store's items and stock logs. isLow is the one
 * rule for low stock: the counts, the low-stock filter and each row's status all go through it, so
 * they agree. Counts cover the whole lists they are given, while itemRows shows only what passes
 * the search and the filter.
 */
#include "pages/inventory/inventory_screen_state.h"

#include "models/number_text.h"

#include <QSet>
#include <ostream>

// The alert level itself is already low: with a level of 5, a stock of 5 is low and 5.5 is not.
bool InventoryScreenState::isLow(const InventoryItemModel &item) { return item.currentStock <= item.minAlertStock; }

InventoryCounts InventoryScreenState::counts(const QList<InventoryItemModel> &items,
                                             const QList<InventoryStockLogModel> &logs) {
  InventoryCounts c;
  c.items = items.size();
  QSet<QString> categories;
  for (const InventoryItemModel &item : items) {
    if (isLow(item)) ++c.low;
    // Categories are told apart by exact text, so "Reagents" and "reagents" count as two.
    categories.insert(item.category);
  }
  // Derived from the low count, so the two always add up to the number of items.
  c.healthy = c.items - c.low;
  c.categories = categories.size();
  c.movements = logs.size();
  return c;
}

// The low-stock tile takes the healthy tone at a count of 0 and the alert tone from 1 upwards.
QList<InventoryTile> InventoryScreenState::tiles(const InventoryCounts &c) {
  return {
      {QStringLiteral("Catalog Items"), QString::number(c.items), InventoryTone::catalog},
      {QStringLiteral("Low Stock Alerts"), QString::number(c.low),
       c.low == 0 ? InventoryTone::healthy : InventoryTone::alert},
      {QStringLiteral("In Healthy Stock"), QString::number(c.healthy), InventoryTone::healthy},
      {QStringLiteral("Supply Categories"), QString::number(c.categories), InventoryTone::categories},
      {QStringLiteral("Recent Movements"), QString::number(c.movements), InventoryTone::movements},
  };
}

QString InventoryScreenState::lowStockChipLabel(const InventoryCounts &c) {
  return QStringLiteral("Low Stock Only (") + QString::number(c.low) + QStringLiteral(")");
}

QString InventoryScreenState::quantityText(double value) { return NumberText::shortest(value); }

// Each limit belongs to the wider layout: 980 gives 5 columns, 979 gives 2, 600 still 2, and 599
// gives 1.
int InventoryScreenState::tileColumns(int width) { return width >= 980 ? 5 : width >= 600 ? 2 : 1; }

QList<InventoryItemModel> InventoryScreenState::passingItems(const QList<InventoryItemModel> &items) const {
  const QString needle = search.trimmed().toLower();
  QList<InventoryItemModel> out;
  for (const InventoryItemModel &item : items) {
    // Both conditions must hold: with the low-stock filter on, a healthy item stays out even when
    // its name matches.
    if (lowStockOnly && !isLow(item)) continue;
    // A missing code is read as empty text and cannot match, leaving the name and category to
    // decide.
    if (!needle.isEmpty() && !item.name.toLower().contains(needle) &&
        !item.itemCode.value_or(QString()).toLower().contains(needle) && !item.category.toLower().contains(needle))
      continue;
    out.append(item);
  }
  return out;
}

QList<InventoryItemRow> InventoryScreenState::itemRows(const QList<InventoryItemModel> &items) const {
  QList<InventoryItemRow> rows;
  for (const InventoryItemModel &item : passingItems(items)) {
    InventoryItemRow r;
    r.id = item.id;
    // An item without a code is shown by its id, so id 12 becomes "#12"; a code stored as empty
    // text is kept as it is.
    r.code = item.itemCode.value_or(QStringLiteral("#") + QString::number(item.id));
    r.name = item.name;
    r.category = item.category;
    r.stock = quantityText(item.currentStock) + QStringLiteral(" ") + item.unit;
    r.low = isLow(item);
    r.temperature = item.storageTemperature.value_or(QStringLiteral("Ambient"));
    // Taken from r.low, so the status text and the flag of a row cannot disagree.
    r.status = r.low ? QStringLiteral("LOW STOCK") : QStringLiteral("HEALTHY");
    rows.append(r);
  }
  return rows;
}

QList<StockLogRow> InventoryScreenState::logRows(const QList<InventoryStockLogModel> &logs) {
  QList<StockLogRow> rows;
  for (const InventoryStockLogModel &log : logs) {
    StockLogRow r;
    // A log that carries no item name is still identifiable by its item's id, as in "Item #7".
    r.item = log.itemName.value_or(QStringLiteral("Item #") + QString::number(log.inventoryItemId));
    // Only the exact text "stock_in" counts as incoming; any other type is shown as STOCK OUT.
    r.stockIn = log.type == QStringLiteral("stock_in");
    r.movement = r.stockIn ? QStringLiteral("STOCK IN") : QStringLiteral("STOCK OUT");
    r.quantity = quantityText(log.quantity) + QStringLiteral(" ") + log.itemUnit.value_or(QString());
    r.batch = log.batchNumber.value_or(QStringLiteral("—"));
    r.notes = log.reasonOrNotes.value_or(QStringLiteral("—"));
    rows.append(r);
  }
  return rows;
}

// GoogleTest picks this up to print a row readably when a comparison fails.
void PrintTo(const InventoryItemRow &r, std::ostream *os) {
  *os << "InventoryItemRow{" << r.id << ", " << r.code.toStdString() << ", " << r.name.toStdString() << ", "
      << r.category.toStdString() << ", " << r.stock.toStdString() << ", low=" << r.low << ", "
      << r.temperature.toStdString() << ", " << r.status.toStdString() << "}";
}

void PrintTo(const StockLogRow &r, std::ostream *os) {
  *os << "StockLogRow{" << r.item.toStdString() << ", " << r.movement.toStdString() << ", " << r.quantity.toStdString()
      << ", " << r.batch.toStdString() << ", " << r.notes.toStdString() << "}";
}
