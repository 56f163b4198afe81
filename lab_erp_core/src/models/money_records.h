#pragma once
// Money outside patient billing: expenses and other income.
#include "models/json.h"
#include "models/record_print.h"

#include <QString>
#include <optional>

struct ExpenseModel {
  qint64 id = 0;
  QString category = QStringLiteral("Operational");
  QString title;
  double amount = 0.0;
  QString expenseDate; // as the server sends it
  QString paymentMode = QStringLiteral("Cash");
  std::optional<QString> payeeName;
  std::optional<QString> voucherNumber;
  std::optional<QString> branchName; // branch.name
  std::optional<QString> notes;

  static ExpenseModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static ExpenseModel read(const V &value);
  Json toJson() const;
  bool operator==(const ExpenseModel &) const = default;
};

struct IncomeModel {
  qint64 id = 0;
  QString category = QStringLiteral("Other Income");
  QString title;
  double amount = 0.0;
  QString incomeDate;
  QString paymentMode = QStringLiteral("Bank Transfer");
  std::optional<QString> notes;

  static IncomeModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static IncomeModel read(const V &value);
  Json toJson() const;
  bool operator==(const IncomeModel &) const = default;
};

void PrintTo(const ExpenseModel &r, std::ostream *os);
void PrintTo(const IncomeModel &r, std::ostream *os);
