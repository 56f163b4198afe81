// The Inventory page's low-stock rule, counts, filters, rows, number texts
// and the item and movement maps.
#include "pages/inventory/inventory_item_form_state.h"
#include "pages/inventory/inventory_screen_state.h"
#include "pages/inventory/stock_move_form_state.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// Pins how the stock page judges, counts, filters and words its items, and what its two forms
// send. The same three items feed the counts, the filters, the rows and the movement form, so
// changing one of them shifts expected values in several tests. The forms treat bad numbers
// differently: the item form puts a fallback in their place, while the movement form gives no body
// at all.
InventoryItemModel inventoryItem(const Json &j) { return InventoryItemModel::fromJson(j); }

// Item 1 sits exactly on its alert level, item 2 is well above and item 3 below. "Reagents" and
// "reagents" differ only in case. Items 2 and 3 lack a code, a unit and a storage temperature,
// which brings out the row defaults. The negative id does not fit in 32 bits, so ids must stay
// qint64 throughout.
QList<InventoryItemModel> items() {
  return {inventoryItem({{"id", 1},
                         {"name", "CBC Reagent"},
                         {"item_code", "CBC-01"},
                         {"category", "Reagents"},
                         {"unit", "Kits"},
                         {"current_stock", 5},
                         {"min_alert_stock", 5},
                         {"storage_temperature", "2-8°C"}}),
          inventoryItem({{"id", 2},
                         {"name", "Glucose Strips"},
                         {"category", "reagents"},
                         {"current_stock", 40},
                         {"min_alert_stock", 10}}),
          inventoryItem({{"id", -1734000000000},
                         {"name", "Vacutainer EDTA"},
                         {"category", "Consumables"},
                         {"current_stock", 2.5},
                         {"min_alert_stock", 20}})};
}

// Keeps the list's order, so comparing the result checks the order of the items as well as which
// ones passed.
QList<qint64> inventoryIds(const QList<InventoryItemModel> &list) {
  QList<qint64> out;
  for (const InventoryItemModel &i : list) out << i.id;
  return out;
}
} // namespace

TEST(InventoryScreenState, CountsUseTheLowRuleAndExactCategories) {
  const QList<InventoryStockLogModel> logs{InventoryStockLogModel::fromJson({{"id", 1}})};
  const InventoryCounts c = InventoryScreenState::counts(items(), logs);
  // Two items are low: 5 against 5, because reaching the level is enough, and 2.5 against 20.
  // There are three categories because names are compared exactly, so "Reagents" and "reagents"
  // count apart.
  EXPECT_EQ(c, (InventoryCounts{3, 2, 1, 3, 1}));
  const QList<InventoryTile> tiles = InventoryScreenState::tiles(c);
  EXPECT_EQ(tiles[1], (InventoryTile{"Low Stock Alerts", "2", InventoryTone::alert}));
  EXPECT_EQ(tiles[3], (InventoryTile{"Supply Categories", "3", InventoryTone::categories}));
  EXPECT_EQ(InventoryScreenState::lowStockChipLabel(c), "Low Stock Only (2)");

  // With no items and no logs every count is zero, and the tiles must show "0" rather than an
  // empty text.
  const InventoryCounts none = InventoryScreenState::counts({}, {});
  EXPECT_EQ(none, (InventoryCounts{0, 0, 0, 0, 0}));
  const QList<InventoryTile> empty = InventoryScreenState::tiles(none);
  for (const InventoryTile &t : empty) EXPECT_EQ(t.value, "0") << t.label.toStdString();
  EXPECT_EQ(empty[1].tone, InventoryTone::healthy); // no alerts: green
  // The pairs sit on both sides of each switch: 980 still gives five columns and 979 gives two,
  // 600 still gives two and 599 gives one.
  for (auto [width, columns] : {std::pair{1100, 5}, {980, 5}, {979, 2}, {600, 2}, {599, 1}})
    EXPECT_EQ(InventoryScreenState::tileColumns(width), columns) << width;
}

TEST(InventoryScreenState, ChipThenSearchFilterInTheStoresOrder) {
  struct Case {
    bool lowOnly;
    const char *search;
    QList<qint64> ids;
  };
  // Both conditions must hold when the chip is on: "strips" finds only item 2, which is not low,
  // so nothing is left. "reagent" reaches item 2 through its category alone.
  const Case cases[] = {
      {false, "", {1, 2, -1734000000000}},
      {true, "", {1, -1734000000000}},
      {false, "  REAGENT ", {1, 2}}, // name and category, any case
      {true, "reagent", {1}},        // low and matching
      {false, "cbc-0", {1}},         // the code
      {false, "consum", {-1734000000000}},
      {true, "strips", {}},
  };
  for (const Case &c : cases) {
    InventoryScreenState s;
    s.lowStockOnly = c.lowOnly;
    s.search = QString::fromUtf8(c.search);
    EXPECT_EQ(inventoryIds(s.passingItems(items())), c.ids) << c.lowOnly << " '" << c.search << "'";
  }
}

TEST(InventoryScreenState, RowsAndNumberTexts) {
  // A fresh state has no chip set and no search, so all three rows come back in fixture order.
  const QList<InventoryItemRow> rows = InventoryScreenState().itemRows(items());
  EXPECT_EQ(rows[0],
            (InventoryItemRow{1, "CBC-01", "CBC Reagent", "Reagents", "5.0 Kits", true, "2-8°C", "LOW STOCK"}));
  // Without a code the row shows "#" and the id. The missing unit becomes Packs and the missing
  // temperature Ambient.
  EXPECT_EQ(rows[1],
            (InventoryItemRow{2, "#2", "Glucose Strips", "reagents", "40.0 Packs", false, "Ambient", "HEALTHY"}));
  EXPECT_EQ(rows[2].code, "#-1734000000000");
  EXPECT_EQ(rows[2].stock, "2.5 Packs");

  struct Number {
    double value;
    const char *text;
  };
  // Whole numbers get ".0" and fractions stay short. 1e21 turns to exponent form and gets no ".0"
  // added, while 123456789012 is still written out in full.
  for (const Number &n : {Number{10, "10.0"},
                          {2.5, "2.5"},
                          {0, "0.0"},
                          {0.1, "0.1"},
                          {1e21, "1e+21"},
                          {123456789012.0, "123456789012.0"}})
    EXPECT_EQ(InventoryScreenState::quantityText(n.value), n.text) << n.value;

  // The first log carries its item, which supplies the name and unit. The second has only an item
  // id and a quantity, so it is named "Item #9" and counts as a receipt. Its quantity text keeps
  // the space before the absent unit.
  const QList<StockLogRow> logs = InventoryScreenState::logRows(
      {InventoryStockLogModel::fromJson({{"inventory_item_id", 1},
                                         {"item", {{"name", "CBC Reagent"}, {"unit", "Kits"}}},
                                         {"type", "stock_out"},
                                         {"quantity", 2.5},
                                         {"batch_number", "B-7"},
                                         {"reason_or_notes", "Daily run"}}),
       InventoryStockLogModel::fromJson({{"inventory_item_id", 9}, {"quantity", 10}})});
  EXPECT_EQ(logs[0], (StockLogRow{"CBC Reagent", false, "STOCK OUT", "2.5 Kits", "B-7", "Daily run"}));
  EXPECT_EQ(logs[1], (StockLogRow{"Item #9", true, "STOCK IN", "10.0 ", "—", "—"}));
}

TEST(InventoryItemFormState, BodyTrimsTextsAndFallsBackOnNumbersThatAreNotFinite) {
  struct Case {
    const char *opening, *minAlert;
    double stock, alert;
  };
  // Opening stock falls back to 0 and the alert level to 5. A typed " 0 " is a real number and
  // stays 0 instead of turning into 5. "nan" and "inf" name no finite value and "1e400" overflows
  // a double, so they fall back as "abc" does. "1,200" is not read as a number here and gives 0.
  const Case cases[] = {{"10", "5", 10, 5},   {"abc", "", 0, 5},       {" 12.5 ", " 0 ", 12.5, 0},
                        {"nan", "inf", 0, 5}, {"1e400", "-inf", 0, 5}, {"1,200", "3", 0, 3}};
  for (const Case &c : cases) {
    InventoryItemFormState form;
    form.name = QStringLiteral("  Lipid Kit ");
    // A blank code is sent as an empty string; unlike a blank name, it does not hold the body
    // back.
    form.itemCode = QStringLiteral("   ");
    form.supplierName = QStringLiteral(" Biomed Supplies ");
    form.openingStock = QString::fromUtf8(c.opening);
    form.minAlertStock = QString::fromUtf8(c.minAlert);
    const Json expected{{"name", "Lipid Kit"},
                        {"item_code", ""},
                        {"category", "Reagents"},
                        {"unit", "Packs"},
                        {"current_stock", c.stock},
                        {"min_alert_stock", c.alert},
                        {"storage_temperature", "2-8°C"},
                        {"supplier_name", "Biomed Supplies"}};
    // Must come before the next check, which reads through the optional and would be undefined on
    // an empty one.
    ASSERT_TRUE(form.body().has_value());
    EXPECT_EQ(form.body()->dump(), expected.dump()) << c.opening << " / " << c.minAlert;
  }
  InventoryItemFormState blank;
  blank.name = QStringLiteral("   ");
  EXPECT_FALSE(blank.body().has_value());
}

TEST(StockMoveFormState, DefaultsTextsAndOnlyAPositiveFiniteQuantitySends) {
  // Copied by value, because the list returned by items() is gone after this statement.
  const InventoryItemModel cbc = items()[0];
  // The flag picks the direction: true is a receipt, false is usage. It decides the title, the
  // button text and the reason filled in at the start, while the item gives the name, unit and id.
  const StockMoveFormState in = StockMoveFormState::forItem(cbc, true);
  EXPECT_EQ(in.title(), "Stock In (Receipt) — CBC Reagent");
  EXPECT_EQ(in.quantityLabel(), "Quantity (Kits)");
  EXPECT_EQ(in.recordText(), "Record Receipt");
  // Untouched, the form already sends: the quantity starts at 1 and the batch goes out as an empty
  // string.
  const Json inBody{
      {"inventory_item_id", 1}, {"quantity", 1.0}, {"batch_number", ""}, {"reason_or_notes", "Purchase Stock In"}};
  EXPECT_EQ(in.body()->dump(), inBody.dump());

  StockMoveFormState out = StockMoveFormState::forItem(cbc, false);
  EXPECT_EQ(out.title(), "Stock Out (Usage) — CBC Reagent");
  EXPECT_EQ(out.recordText(), "Record Usage");
  out.quantity = QStringLiteral(" 2.5 ");
  out.batch = QStringLiteral(" LOT-9 ");
  const Json outBody{{"inventory_item_id", 1},
                     {"quantity", 2.5},
                     {"batch_number", "LOT-9"},
                     {"reason_or_notes", "Daily Analyzer Consumption"}};
  EXPECT_EQ(out.body()->dump(), outBody.dump());

  // A sign test alone would not do: infinity is greater than zero, and NaN fails every ordered
  // comparison, so "not below zero" would let it through. "-0" equals zero and is refused with it.
  // Only the quantity changes between rounds, so it alone makes the body vanish.
  for (const char *refused : {"0", "-1", "", "  ", "abc", "nan", "inf", "-0", "1e999"}) {
    out.quantity = QString::fromUtf8(refused);
    EXPECT_FALSE(out.body().has_value()) << "'" << refused << "'";
  }
}
