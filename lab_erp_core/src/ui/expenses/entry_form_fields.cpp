#include "ui/expenses/entry_form_fields.h"

#include "theme/erp_dropdown.h"
#include "theme/erp_text_field.h"

#include <QLineEdit>
#include <memory>

namespace EntryFormFields {

QWidget *text(const QString &label, const QString &hint, QString *target, const QString &objectName, bool numeric) {
  auto *field = new ErpTextField(label, hint);
  field->setObjectName(objectName);
  field->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  field->setText(*target);
  if (numeric) field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The dialog owns the form value and outlives its editors.
  QObject::connect(field->edit(), &QLineEdit::textEdited, field, [target](const QString &t) { *target = t; });
  return field;
}

QWidget *choice(const QString &label, const QStringList &choices, QString *target, const QString &objectName) {
  std::vector<ErpDropdownItem<QString>> items;
  for (const QString &c : choices) items.push_back({c, c});
  // The selector shows what it is told: the callback hands the choice back.
  auto cell = std::make_shared<ErpDropdown<QString> *>(nullptr);
  auto *dropdown = new ErpDropdown<QString>(*target, label, items, [target, cell](const QString &chosen) {
    *target = chosen;
    if (*cell) (*cell)->setValue(chosen);
  });
  *cell = dropdown;
  dropdown->setObjectName(objectName);
  return dropdown;
}

} // namespace EntryFormFields
