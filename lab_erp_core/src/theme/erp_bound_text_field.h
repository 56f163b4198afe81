#pragma once
// A labelled text box that writes every edit into a form value (seeded from
// it), for dialogs that keep their fields in a plain form state. The form
// must outlive the box (a dialog owning both).
#include <QString>

class ErpTextField;

namespace ErpBoundTextField {
// The box is named `objectName` and its line edit `objectName` + "Edit".
ErpTextField *create(const QString &label, const QString &hint, QString *target, const QString &objectName,
                     bool numeric = false);
} // namespace ErpBoundTextField
