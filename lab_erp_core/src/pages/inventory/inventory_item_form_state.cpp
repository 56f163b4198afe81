/*
 * Turns the typed item fields into the JSON body for a new inventory item, with fallbacks for
 * unreadable numbers.
 */
#include "pages/inventory/inventory_item_form_state.h"

#include "models/number_text.h"

std::optional<Json> InventoryItemFormState::body() const {
  const QString trimmedName = name.trimmed();
  if (trimmedName.isEmpty()) return std::nullopt;
  Json body = Json::object();
  body["name"] = jsonText(trimmedName);
  body["item_code"] = jsonText(itemCode.trimmed());
  body["category"] = jsonText(category.trimmed());
  body["unit"] = jsonText(unit.trimmed());
  body["current_stock"] = NumberText::parseFinite(openingStock).value_or(0.0);
  // An emptied field that yields no number falls back to 5, the form's own default, whereas the
  // opening stock falls back to 0, not to its default of 10.
  body["min_alert_stock"] = NumberText::parseFinite(minAlertStock).value_or(5.0);
  body["storage_temperature"] = jsonText(storageTemperature.trimmed());
  body["supplier_name"] = jsonText(supplierName.trimmed());
  return body;
}
