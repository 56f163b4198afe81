/*
 * Seeds a stock movement form from one item and a direction, words its title and button from that
 * direction, and turns the typed fields into a request map, or into nothing when the quantity is
 * unusable.
 */
#include "pages/inventory/stock_move_form_state.h"

#include "models/number_text.h"

StockMoveFormState StockMoveFormState::forItem(const InventoryItemModel &item, bool stockIn) {
  StockMoveFormState s;
  s.itemId = item.id;
  s.itemName = item.name;
  s.unit = item.unit;
  s.stockIn = stockIn;
  s.reason = stockIn ? QStringLiteral("Purchase Stock In") : QStringLiteral("Daily Analyzer Consumption");
  return s;
}

QString StockMoveFormState::title() const {
  return (stockIn ? QStringLiteral("Stock In (Receipt)") : QStringLiteral("Stock Out (Usage)")) +
         QStringLiteral(" — ") + itemName;
}

QString StockMoveFormState::quantityLabel() const { return QStringLiteral("Quantity (") + unit + QStringLiteral(")"); }

QString StockMoveFormState::recordText() const {
  return stockIn ? QStringLiteral("Record Receipt") : QStringLiteral("Record Usage");
}

std::optional<Json> StockMoveFormState::body() const {
  // "nan", "inf" and unreadable text count as 0: nothing is sent.
  const double amount = NumberText::parseFinite(quantity).value_or(0.0);
  // Zero and negative amounts stop here too: "0" and "-2" give no map, while "2.5" goes on as 2.5.
  if (!(amount > 0)) return std::nullopt;
  Json body = Json::object();
  // The map holds no direction; stockIn stays on the form for the caller to read.
  body["inventory_item_id"] = itemId;
  body["quantity"] = amount;
  body["batch_number"] = jsonText(batch.trimmed());
  body["reason_or_notes"] = jsonText(reason.trimmed());
  return body;
}
