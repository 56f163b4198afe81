/*
 * Trims the dialog's typed fields into the JSON body of a branch; a blank name gives no body at
 * all.
 */
#include "pages/settings/branch_form.h"

QString BranchForm::generatedCode(qint64 nowMs) {
  // A clock before the epoch would give a negative remainder; keep 0..999.
  const qint64 tail = ((nowMs % 1000) + 1000) % 1000;
  // The number is not zero-padded: a clock reading of 1700000000007 gives "BR-7".
  return QStringLiteral("BR-") + QString::number(tail);
}

std::optional<Json> BranchForm::body(qint64 nowMs) const {
  const QString trimmedName = name.trimmed();
  if (trimmedName.isEmpty()) return std::nullopt;
  const QString trimmedCode = code.trimmed();
  Json body = Json::object();
  body["name"] = jsonText(trimmedName);
  body["code"] = jsonText(trimmedCode.isEmpty() ? generatedCode(nowMs) : trimmedCode);
  body["phone"] = jsonText(phone.trimmed());
  body["address"] = jsonText(address.trimmed());
  return body;
}
