/*
 * Holds the expense form's choice lists and turns its typed fields into the JSON body to be sent.
 * A form starts from startingOn, amountProblem is asked before saving, and body then builds the
 * map.
 */
#include "pages/expenses/expense_form_state.h"

#include "models/number_text.h"
#include "models/text_util.h"

namespace {
QString ymd(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

const QStringList &ExpenseFormState::categories() {
  static const QStringList list{QStringLiteral("Reagents & Lab Consumables"), QStringLiteral("Staff Salaries"),
                                QStringLiteral("Rent & Utilities"),           QStringLiteral("Equipment Maintenance"),
                                QStringLiteral("Doctor Commission Payout"),   QStringLiteral("Other Operational")};
  return list;
}

const QStringList &ExpenseFormState::paymentModes() {
  static const QStringList list{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"),
                                QStringLiteral("Card")};
  return list;
}

ExpenseFormState ExpenseFormState::startingOn(const QDate &today) {
  ExpenseFormState s;
  s.date = ymd(today);
  return s;
}

std::optional<QString> ExpenseFormState::amountProblemOf(const QString &amount) {
  // A blank amount is no problem, because body sends it as 0; only text that parseAmount cannot
  // read gets the message.
  if (unicodeTrim(amount).isEmpty() || NumberText::parseAmount(amount)) return std::nullopt;
  return QStringLiteral("Enter the amount as a number, such as 1500 or 1,500.50.");
}

std::optional<Json> ExpenseFormState::body() const {
  const QString trimmedTitle = title.trimmed();
  // The title is the only field that can hold the body back.
  if (trimmedTitle.isEmpty()) return std::nullopt;
  Json body = Json::object();
  body["title"] = trimmedTitle.toStdString();
  body["category"] = category.toStdString();
  // Unreadable text would also become 0 here without a word, so amountProblem has to be checked
  // before this is called.
  body["amount"] = NumberText::parseAmount(amount).value_or(0.0);
  body["payment_mode"] = paymentMode.toStdString();
  body["payee_name"] = payee.trimmed().toStdString();
  body["expense_date"] = date.trimmed().toStdString();
  return body;
}
