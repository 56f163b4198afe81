/*
 * Wires form widgets straight to the QString values behind them and runs the save that ends a
 * dialog. The builders keep the raw `target` pointer in their callbacks, so the form value must
 * stay at one address while its editors exist. saveThenClose() checks the problem first, then the
 * missing body, and reaches the store last.
 */
#include "ui/expenses/entry_form_fields.h"

#include "theme/erp_colors.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_record_dialog.h"
#include "theme/erp_text_field.h"
#include "theme/erp_text_label.h"
#include "ui/page_kit/page_alive.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace EntryFormFields {

QWidget *text(const QString &label, const QString &hint, QString *target, const QString &objectName, bool numeric) {
  auto *field = new ErpTextField(label, hint);
  field->setObjectName(objectName);
  field->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  // Seeding raises no write-back, since QLineEdit emits textEdited for user edits and not for
  // setText().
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
  // The callback is built before the drop-down it must update, so both share `cell`, which is null
  // until the constructor has returned.
  auto *dropdown = new ErpDropdown<QString>(*target, label, items, [target, cell](const QString &chosen) {
    *target = chosen;
    if (*cell) (*cell)->setValue(chosen);
  });
  *cell = dropdown;
  dropdown->setObjectName(objectName);
  return dropdown;
}

ErpTextLabel *problemLine(const QString &objectName) {
  auto *line = new ErpTextLabel(QString(), 11.5, 600, erpColor(ErpColor::error));
  line->setObjectName(objectName);
  line->setWordWrap(true);
  line->setVisible(false);
  return line;
}

QCoro::Task<> saveThenClose(ErpRecordDialog *dialog, QPushButton *button, ErpTextLabel *problemLine,
                            std::optional<QString> problem, std::optional<Json> body,
                            std::function<QCoro::Task<bool>(Json)> keep) {
  // The disabled button doubles as the lock, so no separate flag is kept.
  if (!button->isEnabled()) co_return; // a save is running
  problemLine->setText(problem.value_or(QString()));
  problemLine->setVisible(problem.has_value());
  if (problem) co_return;
  if (!body) {
    dialog->accept();
    co_return;
  }
  // Watches the dialog across the wait: if it went away meanwhile, neither `button` nor `dialog`
  // may be touched.
  PageAlive self(dialog);
  button->setEnabled(false);
  QCoro::Task<bool> call = keep(std::move(*body));
  const bool kept = co_await std::move(call);
  if (!self) co_return;
  button->setEnabled(true);
  if (kept) dialog->accept();
}

} // namespace EntryFormFields
