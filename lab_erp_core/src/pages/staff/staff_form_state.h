#pragma once
// The "Add Staff Member" form: its fields as typed, the roles it offers, the
// checks "Create Account" makes and the body handed to ErpStore::createStaff.
// The temporary password is kept exactly as typed and goes nowhere but into
// that body.
#include "models/json.h"

#include <QString>
#include <QStringList>
#include <optional>

struct StaffFormErrors {
  std::optional<QString> name;
  std::optional<QString> email;
  std::optional<QString> password;
  bool any() const { return name || email || password; }
  bool operator==(const StaffFormErrors &) const = default;
};

struct StaffFormState {
  QString name;
  QString email;
  QString phone;
  QString role = QStringLiteral("Technician");
  QString password;

  // "Lab Admin" ... "Accountant", in the order the selector lists them.
  static const QStringList &roles();

  // What "Create Account" says under each field; nothing when the form is valid.
  StaffFormErrors validate() const;
  // name, email, phone (null when blank), role, password; none while the form
  // is not valid.
  std::optional<Json> body() const;
  bool operator==(const StaffFormState &) const = default;
};
