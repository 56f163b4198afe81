#include "pages/expenses/income_form_state.h"

#include "models/number_text.h"

namespace {
double incomeAmount(const QString &text) { return NumberText::parseFinite(text).value_or(0.0); }
QString incomeDay(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

const QStringList &IncomeFormState::heads() {
  static const QStringList list{QStringLiteral("B2B Hospital Tie-up"), QStringLiteral("Camp / Corporate Screening"),
                                QStringLiteral("Scrap / Kit Refund"), QStringLiteral("Other Revenue")};
  return list;
}

const QStringList &IncomeFormState::paymentModes() {
  static const QStringList list{QStringLiteral("Bank Transfer"), QStringLiteral("UPI"), QStringLiteral("Cash")};
  return list;
}

IncomeFormState IncomeFormState::startingOn(const QDate &today) {
  IncomeFormState s;
  s.date = incomeDay(today);
  return s;
}

std::optional<Json> IncomeFormState::body() const {
  const QString trimmedTitle = title.trimmed();
  if (trimmedTitle.isEmpty()) return std::nullopt;
  Json body = Json::object();
  body["title"] = trimmedTitle.toStdString();
  body["category"] = category.toStdString();
  body["amount"] = incomeAmount(amount);
  body["payment_mode"] = paymentMode.toStdString();
  body["income_date"] = date.trimmed().toStdString();
  return body;
}
