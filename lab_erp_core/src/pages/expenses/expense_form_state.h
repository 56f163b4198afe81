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
  // while the trimmed title is blank. An amount that is not a finite number is 0.
  std::optional<Json> body() const;
  bool operator==(const ExpenseFormState &) const = default;
};

