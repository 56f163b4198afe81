#pragma once
// The "Add Other Lab Revenue" form: its fields with the defaults each opening
// starts from, its choice lists, and the map handed to ErpStore::createIncome.
#include "models/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

struct IncomeFormState {
  QString title;
  QString category = QStringLiteral("B2B Hospital Tie-up");
  QString amount;
  QString paymentMode = QStringLiteral("Bank Transfer");
  QString date;

  static const QStringList &heads();
  static const QStringList &paymentModes();
  static IncomeFormState startingOn(const QDate &today);
  // title, category, amount, payment_mode, income_date; none while the
  // trimmed title is blank.
  std::optional<Json> body() const;
  // As ExpenseFormState::amountProblem.
  std::optional<QString> amountProblem() const;
  bool operator==(const IncomeFormState &) const = default;
};
