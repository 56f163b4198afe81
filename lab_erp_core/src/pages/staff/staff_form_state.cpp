/*
 * Checks the typed staff form and builds its JSON; body() runs validate() first, so a body exists
 * only for a form without errors.
 */
#include "pages/staff/staff_form_state.h"

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList &StaffFormState::roles() {
  static const QStringList list{QStringLiteral("Lab Admin"),    QStringLiteral("Staff Admin"),
                                QStringLiteral("Pathologist"),  QStringLiteral("Technician"),
                                QStringLiteral("Phlebotomist"), QStringLiteral("Receptionist"),
                                QStringLiteral("Accountant")};
  return list;
}

StaffFormErrors StaffFormState::validate() const {
  StaffFormErrors errors;
  if (name.trimmed().isEmpty()) errors.name = QStringLiteral("Required");
  if (!email.contains(QLatin1Char('@'))) errors.email = QStringLiteral("Valid email required");
  // The length is taken untrimmed because body() sends the password as typed: "ab  12" counts as
  // six and passes.
  if (password.size() < 6) errors.password = QStringLiteral("Minimum 6 characters");
  return errors;
}

std::optional<Json> StaffFormState::body() const {
  if (validate().any()) return std::nullopt;
  const QString trimmedPhone = phone.trimmed();
  Json body = Json::object();
  body["name"] = jsonText(name.trimmed());
  body["email"] = jsonText(email.trimmed());
  body["phone"] = trimmedPhone.isEmpty() ? Json(nullptr) : jsonText(trimmedPhone);
  body["role"] = jsonText(role);
  // Exactly as typed: leading or trailing blanks are part of the password.
  body["password"] = jsonText(password);
  return body;
}
