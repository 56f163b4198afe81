/*
 * Reads expense and income records from JSON and writes them back under the same keys. Both
 * fromJson functions wrap the tree in a JsonRef and call the read template, which also takes a
 * SimdValue, so the two sources share one set of field rules. A field that can't be used takes a
 * default and doesn't reject the record.
 */
#include "models/money_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/record_io.h"

template <typename V> ExpenseModel ExpenseModel::read(const V &value) {
  const auto j = fieldsOf(value);
  ExpenseModel e;
  e.id = asInt(jsonAt(j, "id"));
  // Only null or an absent key brings the default; an empty string stays empty.
  e.category = asStr(jsonAt(j, "category"), QStringLiteral("Operational"));
  e.title = asStr(jsonAt(j, "title"));
  // A number sent as text is read too, but "1,200" fails the decimal grammar and becomes 0.
  e.amount = asDouble(jsonAt(j, "amount"));
  e.expenseDate = asStr(jsonAt(j, "expense_date"));
  e.paymentMode = asStr(jsonAt(j, "payment_mode"), QStringLiteral("Cash"));
  // Unlike asStr, this turns empty text into no value.
  e.payeeName = asNullableStr(jsonAt(j, "payee_name"));
  e.voucherNumber = asNullableStr(jsonAt(j, "voucher_number"));
  e.branchName = asNullableStr(jsonAt(recordio::nestedObject(j, "branch"), "name"));
  e.notes = asNullableStr(jsonAt(j, "notes"));
  return e;
}

ExpenseModel ExpenseModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json ExpenseModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["category"] = jsonText(category);
  j["title"] = jsonText(title);
  j["amount"] = amount;
  j["expense_date"] = jsonText(expenseDate);
  j["payment_mode"] = jsonText(paymentMode);
  j["payee_name"] = jsonNullableText(payeeName);
  j["voucher_number"] = jsonNullableText(voucherNumber);
  // Nested again as branch.name, because read looks for the name there and not under a flat key.
  j["branch"] = branchName ? Json{{"name", jsonText(*branchName)}} : Json(nullptr);
  j["notes"] = jsonNullableText(notes);
  return j;
}

template <typename V> IncomeModel IncomeModel::read(const V &value) {
  const auto j = fieldsOf(value);
  IncomeModel i;
  i.id = asInt(jsonAt(j, "id"));
  i.category = asStr(jsonAt(j, "category"), QStringLiteral("Other Income"));
  i.title = asStr(jsonAt(j, "title"));
  i.amount = asDouble(jsonAt(j, "amount"));
  i.incomeDate = asStr(jsonAt(j, "income_date"));
  i.paymentMode = asStr(jsonAt(j, "payment_mode"), QStringLiteral("Bank Transfer"));
  i.notes = asNullableStr(jsonAt(j, "notes"));
  return i;
}

IncomeModel IncomeModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json IncomeModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["category"] = jsonText(category);
  j["title"] = jsonText(title);
  j["amount"] = amount;
  j["income_date"] = jsonText(incomeDate);
  j["payment_mode"] = jsonText(paymentMode);
  j["notes"] = jsonNullableText(notes);
  return j;
}

void PrintTo(const ExpenseModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const IncomeModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// The readers exist for the program's own tree and for simdjson documents.
template ExpenseModel ExpenseModel::read(const JsonRef &);
// The template bodies are in this source file, so a further value type links only once it is
// instantiated here.
template ExpenseModel ExpenseModel::read(const SimdValue &);
template IncomeModel IncomeModel::read(const JsonRef &);
template IncomeModel IncomeModel::read(const SimdValue &);
