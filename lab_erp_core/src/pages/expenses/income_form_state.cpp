/*
 * Holds the income form's choice lists and builds its JSON body, along the same path as the
 * expense form: startingOn, amountProblem, then body.
 */
#include "pages/expenses/income_form_state.h"

#include "models/number_text.h"
#include "pages/expenses/expense_form_state.h"

namespace {
QString incomeDay(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

const QStringList &IncomeFormState::heads() {
  static const QStringList list{QStringLiteral("B2B Hospital Tie-up"), QStringLiteral("Camp / Corporate Screening"),
                                QStringLiteral("Scrap / Kit Refund"), QStringLiteral("Other Revenue")};
  return list;
}

// The form's default mode, "Bank Transfer", has to remain one of these texts.
const QStringList &IncomeFormState::paymentModes() {
  static const QStringList list{QStringLiteral("Bank Transfer"), QStringLiteral("UPI"), QStringLiteral("Cash")};
  return list;
}

IncomeFormState IncomeFormState::startingOn(const QDate &today) {
  IncomeFormState s;
  s.date = incomeDay(today);
  return s;
}

// Shares the expense form's rule, so both accept and refuse the same amounts.
std::optional<QString> IncomeFormState::amountProblem() const { return ExpenseFormState::amountProblemOf(amount); }

std::optional<Json> IncomeFormState::body() const {
  const QString trimmedTitle = title.trimmed();
  if (trimmedTitle.isEmpty()) return std::nullopt;
  Json body = Json::object();
  body["title"] = trimmedTitle.toStdString();
  body["category"] = category.toStdString();
  // Blank and unreadable amounts both end up as 0 here; only amountProblem tells them apart.
  body["amount"] = NumberText::parseAmount(amount).value_or(0.0);
  body["payment_mode"] = paymentMode.toStdString();
  body["income_date"] = date.trimmed().toStdString();
  return body;
}
