#pragma once
// The four fields of the "Add Collection Center / Branch" dialog and the
// branch body they give. A blank code is replaced by "BR-" and the last three
// digits of the current millisecond count, so a quick entry still gets a code
// that is unlikely to clash.
#include "models/json.h"

#include <QString>
#include <optional>

class BranchForm {
public:
  QString name;
  QString code;
  QString phone;
  QString address;

  // The body with its keys in order, or none while the trimmed name is empty.
  // `nowMs` is the clock's milliseconds since the epoch.
  std::optional<Json> body(qint64 nowMs) const;
  static QString generatedCode(qint64 nowMs);
};
