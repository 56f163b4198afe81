/*
 * Builds a text field that starts with the form value and writes typed changes straight back
 * through the caller's pointer.
 */
#include "theme/erp_bound_text_field.h"

#include "theme/erp_text_field.h"

#include <QLineEdit>

namespace ErpBoundTextField {

ErpTextField *create(const QString &label, const QString &hint, QString *target, const QString &objectName,
                     bool numeric) {
  auto *field = new ErpTextField(label, hint);
  field->setObjectName(objectName);
  field->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  field->edit()->setAccessibleName(label);
  field->setText(*target);
  // The hint only steers input methods such as on-screen keyboards; it validates nothing, so the
  // target may still receive other text.
  if (numeric) field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // textEdited, not textChanged: only what the person typed reaches the form.
  QObject::connect(field->edit(), &QLineEdit::textEdited, field, [target](const QString &t) { *target = t; });
  return field;
}

} // namespace ErpBoundTextField
