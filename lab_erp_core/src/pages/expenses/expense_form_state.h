#pragma once
// The "Record Operational Expense" form: its fields with the defaults each
// opening starts from, its choice lists, and the map handed to
// ErpStore::createExpense.
#include "models/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

struct ExpenseFormState {
  QString title;
  QString category = QStringLiteral("Reagents & Lab Consumables");
  QString amount;
  QString paymentMode = QStringLiteral("Cash");
  QString payee;
  QString date;

  static const QStringList &categories();
  static const QStringList &paymentModes();
  // Fresh fields, the date pre-filled with `today` as yyyy-MM-dd.
  static ExpenseFormState startingOn(const QDate &today);
  // title, category, amount, payment_mode, payee_name, expense_date; none
  // while the trimmed title is blank. The amount reads grouping commas
  // (NumberText::parseAmount); left empty it is 0.
  std::optional<Json> body() const;
  // Why the typed amount cannot be saved (it is no number at all), or none.
  // The dialog says it and sends nothing: such text was recorded as 0.
  std::optional<QString> amountProblem() const { return amountProblemOf(amount); }
  static std::optional<QString> amountProblemOf(const QString &amount);
  bool operator==(const ExpenseFormState &) const = default;
};
