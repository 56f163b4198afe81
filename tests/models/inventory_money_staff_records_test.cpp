/*
 * Checks how stock, money and staff records are read from server JSON and written back. JSON goes
 * through fromJson, and the result is compared as a record, as a single field or as the text of
 * toJson; full objects are then read a second time to show that their own output restores them.
 * Because dumps are compared as text, key order and number form count too, so 5.0 does not match
 * 5. Missing or unreadable fields take defaults instead of making the read fail.
 */
#include "models/inventory_records.h"
#include "models/money_records.h"
#include "models/staff_records.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// Json::parse throws on malformed text, so a typing slip in a literal fails the test at once
// instead of passing on as a null value.
Json recordObj(const char *text) { return Json::parse(text); }
} // namespace

// Absent fields are still written, as null or as their default, so the set of keys stays the same
// whatever the server left out.
TEST(StockMoneyStaffRecords, EmptyObjectGoldens) {
  EXPECT_EQ(
      InventoryItemModel::fromJson(Json::object()).toJson().dump(),
      R"({"id":0,"name":"","item_code":null,"category":"Reagents","unit":"Packs","pack_size":null,)"
      R"("current_stock":0.0,"min_alert_stock":5.0,"storage_temperature":null,"supplier_name":null,"is_active":true})");
  // The nested item and user are written as objects holding nulls, while an absent branch in an
  // expense is written as a plain null.
  EXPECT_EQ(InventoryStockLogModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"inventory_item_id":0,"item":{"name":null,"unit":null},"type":"stock_in","quantity":0.0,)"
            R"("batch_number":null,"expiry_date":null,"reason_or_notes":null,"user":{"name":null},"created_at":null})");
  EXPECT_EQ(ExpenseModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"category":"Operational","title":"","amount":0.0,"expense_date":"","payment_mode":"Cash",)"
            R"("payee_name":null,"voucher_number":null,"branch":null,"notes":null})");
  EXPECT_EQ(IncomeModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"category":"Other Income","title":"","amount":0.0,"income_date":"",)"
            R"("payment_mode":"Bank Transfer","notes":null})");
  EXPECT_EQ(StaffMemberModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"name":"","email":"","phone":null,"role":"Staff","status":"active"})");
  EXPECT_EQ(
      StaffStatsModel::fromJson(Json::object()).toJson().dump(),
      R"({"total":0,"active":0,"suspended":0,"pathologists":0,"technicians":0,"phlebotomists":0,"receptionists":0})");
  // A record read from an empty object must equal a default-constructed one. The defaults of the
  // members and the fallbacks in fromJson therefore have to change together, or these comparisons
  // fail.
  EXPECT_EQ(InventoryItemModel::fromJson(Json::object()), InventoryItemModel{});
  EXPECT_EQ(InventoryStockLogModel::fromJson(Json::object()), InventoryStockLogModel{});
  EXPECT_EQ(ExpenseModel::fromJson(Json::object()), ExpenseModel{});
  EXPECT_EQ(IncomeModel::fromJson(Json::object()), IncomeModel{});
  EXPECT_EQ(StaffMemberModel::fromJson(Json::object()), StaffMemberModel{});
  EXPECT_EQ(StaffStatsModel::fromJson(Json::object()), StaffStatsModel{});
}

TEST(StockMoneyStaffRecords, FullServerObjectsGoldenAndRoundTrip) {
  // Each loosely typed value here differs from its default: the text "12.5" becomes 12.5, an alert
  // level of 0 stays 0.0 instead of turning into 5.0, and "no" gives false although a missing
  // is_active gives true.
  const auto item = InventoryItemModel::fromJson(recordObj(R"({"id": 3, "name": "CBC Reagent", "item_code": "R-3",
    "category": "Consumables", "unit": "Bottles", "pack_size": "500 ml", "current_stock": "12.5",
    "min_alert_stock": 0, "storage_temperature": "2-8 C", "supplier_name": "Acme", "is_active": "no"})"));
  EXPECT_EQ(item.toJson().dump(),
            R"({"id":3,"name":"CBC Reagent","item_code":"R-3","category":"Consumables","unit":"Bottles",)"
            R"("pack_size":"500 ml","current_stock":12.5,"min_alert_stock":0.0,"storage_temperature":"2-8 C",)"
            R"("supplier_name":"Acme","is_active":false})");
  EXPECT_EQ(InventoryItemModel::fromJson(item.toJson()), item);

  // The ids inside item and user are not kept; the dump below holds just the names and the unit.
  // The round trip still matches, since the first read has already dropped them.
  const auto log = InventoryStockLogModel::fromJson(recordObj(R"({"id": 11, "inventory_item_id": "3",
    "item": {"id": 3, "name": "CBC Reagent", "unit": "Bottles"}, "type": "stock_out", "quantity": 2,
    "batch_number": "B-1", "expiry_date": "2027-01-31", "reason_or_notes": "Used", "user": {"id": 1, "name": "Tech A"},
    "created_at": "2026-12-01 10:00"})"));
  EXPECT_EQ(log.toJson().dump(),
            R"({"id":11,"inventory_item_id":3,"item":{"name":"CBC Reagent","unit":"Bottles"},"type":"stock_out",)"
            R"("quantity":2.0,"batch_number":"B-1","expiry_date":"2027-01-31","reason_or_notes":"Used",)"
            R"("user":{"name":"Tech A"},"created_at":"2026-12-01 10:00"})");
  EXPECT_EQ(InventoryStockLogModel::fromJson(log.toJson()), log);

  // A negative id passes through unchanged, and the amount sent as text comes out as the number
  // 25000.0.
  const auto expense = ExpenseModel::fromJson(recordObj(R"({"id": -5, "category": "Rent", "title": "December rent",
    "amount": "25000", "expense_date": "2026-12-01", "payment_mode": "UPI", "payee_name": "Landlord",
    "voucher_number": "V-9", "branch": {"id": 2, "name": "City Branch"}, "notes": "paid"})"));
  EXPECT_EQ(expense.toJson().dump(),
            R"({"id":-5,"category":"Rent","title":"December rent","amount":25000.0,"expense_date":"2026-12-01",)"
            R"("payment_mode":"UPI","payee_name":"Landlord","voucher_number":"V-9","branch":{"name":"City Branch"},)"
            R"("notes":"paid"})");
  // The record keeps the branch as a flat name, so toJson has to wrap it in an object again for
  // this second read to find it.
  EXPECT_EQ(ExpenseModel::fromJson(expense.toJson()), expense);

  const auto income = IncomeModel::fromJson(recordObj(R"({"id": 4, "category": "Rent", "title": "Space rent",
    "amount": 1500.75, "income_date": "2026-12-03", "payment_mode": "Cash", "notes": "stall"})"));
  EXPECT_EQ(income.toJson().dump(), R"({"id":4,"category":"Rent","title":"Space rent","amount":1500.75,)"
                                    R"("income_date":"2026-12-03","payment_mode":"Cash","notes":"stall"})");
  EXPECT_EQ(IncomeModel::fromJson(income.toJson()), income);

  // A numeric phone is turned into the text "99", the status keeps its capital letter, and the
  // unknown key roles is left out of the output.
  const auto member = StaffMemberModel::fromJson(recordObj(R"({"id": 9, "name": "Riya", "email": "riya@lab.in",
    "phone": 99, "role": "Pathologist", "status": "Suspended", "roles": ["x"]})"));
  EXPECT_EQ(member.toJson().dump(), R"({"id":9,"name":"Riya","email":"riya@lab.in","phone":"99",)"
                                    R"("role":"Pathologist","status":"Suspended"})");
  EXPECT_EQ(StaffMemberModel::fromJson(member.toJson()), member);

  // Counts are cut, not rounded: 1.9 receptionists become 1, and the text "9" becomes 9.
  const auto stats = StaffStatsModel::fromJson(recordObj(R"({"total": "9", "active": 7, "suspended": 2,
    "pathologists": 1, "technicians": 3, "phlebotomists": 2, "receptionists": 1.9})"));
  EXPECT_EQ(stats.toJson().dump(), R"({"total":9,"active":7,"suspended":2,"pathologists":1,"technicians":3,)"
                                   R"("phlebotomists":2,"receptionists":1})");
  EXPECT_EQ(StaffStatsModel::fromJson(stats.toJson()), stats);
}

TEST(StockMoneyStaffRecords, LenientFieldRules) {
  // Only a usable number replaces the alert default. Text that is no number and null both give
  // 5.0, while a real zero is kept as a valid level.
  EXPECT_EQ(InventoryItemModel::fromJson({{"min_alert_stock", "n/a"}}).minAlertStock, 5.0);
  EXPECT_EQ(InventoryItemModel::fromJson({{"min_alert_stock", nullptr}}).minAlertStock, 5.0);
  EXPECT_EQ(InventoryItemModel::fromJson({{"min_alert_stock", 0}}).minAlertStock, 0.0);
  // Overflowing texts and infinities read as the defaults, never as infinite stock.
  for (const Json &huge : {Json("1e999"), Json("-1e400"), Json(std::numeric_limits<double>::infinity())}) {
    // asDouble alone reads "1e999" as infinity, so these records need a stricter rule of their
    // own. Each field falls back to its own default, 0.0 for stock and 5.0 for the alert level,
    // and the sign of the huge value makes no difference.
    const auto item = InventoryItemModel::fromJson({{"current_stock", huge}, {"min_alert_stock", huge}});
    // JSON has no infinity, so a failure on the last value is labelled null.
    EXPECT_EQ(item.currentStock, 0.0) << huge.dump();
    EXPECT_EQ(item.minAlertStock, 5.0) << huge.dump();
    EXPECT_EQ(InventoryStockLogModel::fromJson({{"quantity", huge}}).quantity, 0.0) << huge.dump();
  }

  // Neither value is an object, so there is no name to read inside it; the text "CBC" is not taken
  // as the item's name, nor 1 as the user's.
  const auto log = InventoryStockLogModel::fromJson({{"item", "CBC"}, {"user", 1}});
  EXPECT_EQ(log.itemName, std::nullopt);
  EXPECT_EQ(log.userName, std::nullopt);
  EXPECT_EQ(InventoryStockLogModel::fromJson(log.toJson()), log);

  const auto expense = ExpenseModel::fromJson({{"branch", "City Branch"}});
  EXPECT_EQ(expense.branchName, std::nullopt);
  EXPECT_TRUE(expense.toJson()["branch"].is_null());
  // An empty branch name counts as no branch, the same as a bare text in place of the object.
  EXPECT_EQ(ExpenseModel::fromJson({{"branch", {{"name", ""}}}}).branchName, std::nullopt);
}

TEST(StockMoneyStaffRecords, StaffCopyWithChangesOnlyStatus) {
  const auto m = StaffMemberModel::fromJson({{"id", 9}, {"name", "Riya"}, {"email", "r@x"}, {"role", "Technician"}});
  const auto s = m.copyWith("suspended");
  // Starting from the whole of m and altering one field lets the comparison catch any other field
  // that copyWith disturbs, including the phone and others left at their defaults.
  StaffMemberModel expected = m;
  expected.status = "suspended";
  EXPECT_EQ(s, expected);
}
