/*
 * Builds the modal form for adding a staff member and checks it before closing. The constructor
 * stacks the text boxes and the role selector, and each one writes the user's input straight into
 * m_form, so the widgets are not read back at the end. The create button runs createAccount, which
 * validates m_form, shows or clears the messages under the boxes, and accepts the dialog only when
 * no error remains.
 */
#include "ui/staff/staff_form_dialog.h"

#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
constexpr int kBodyWidth = 440;

// No text means no error: the label is emptied and hidden, so a message from an earlier press goes
// away once its field passes. A null label is ignored.
void showError(ErpTextLabel *label, const std::optional<QString> &text) {
  if (!label) return;
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value());
}
} // namespace

StaffFormDialog::StaffFormDialog(QWidget *from)
    : ErpRecordDialog(from, QStringLiteral("Add Staff Member"), ErpIcons::glyph(ErpGlyph::personAdd)) {
  setObjectName(QStringLiteral("staffDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(14);
  column->addWidget(field(QStringLiteral("Full Name *"), QStringLiteral("e.g. Dr. Meera Nair"), &m_form.name,
                          QStringLiteral("staffFormName"), &m_nameError));
  column->addWidget(field(QStringLiteral("Email *"), QStringLiteral("name@lab.com"), &m_form.email,
                          QStringLiteral("staffFormEmail"), &m_emailError));
  column->addWidget(field(QStringLiteral("Contact Phone"), QStringLiteral("Optional"), &m_form.phone,
                          QStringLiteral("staffFormPhone"), nullptr));

  std::vector<ErpDropdownItem<QString>> roles;
  // The same string fills both parts of the item, so the text on show is also what lands in
  // m_form.role.
  for (const QString &r : StaffFormState::roles()) roles.push_back({r, r});
  // The selector shows what it is told: the callback hands the choice back.
  auto cell = std::make_shared<ErpDropdown<QString> *>(nullptr);
  // The callback needs the selector's pointer before the constructor has returned it, so it
  // captures a shared cell that is filled just afterwards. Until then the cell is null, hence the
  // check inside.
  auto *role = new ErpDropdown<QString>(m_form.role, QStringLiteral("Assigned Role *"), roles,
                                        [this, cell](const QString &chosen) {
                                          m_form.role = chosen;
                                          if (*cell) (*cell)->setValue(chosen);
                                        });
  *cell = role;
  role->setObjectName(QStringLiteral("staffFormRole"));
  column->addWidget(role);

  column->addWidget(field(QStringLiteral("Temporary Password *"), QStringLiteral("At least 6 characters"),
                          &m_form.password, QStringLiteral("staffFormPassword"), &m_passwordError, true));
  setBody(body, kBodyWidth);
  addCancelButton()->setObjectName(QStringLiteral("staffCancel"));
  addActionButton(QStringLiteral("Create Account"), ErpIcons::glyph(ErpGlyph::check, erpColor(ErpColor::white)),
                  erpColor(ErpColor::success), [this] { createAccount(); })
      ->setObjectName(QStringLiteral("staffCreate"));
}

// Builds one labelled box that writes to target, which must outlive the dialog's connections; the
// callers pass members of m_form. With a null error, as for the phone, no message label is made.
// Object names derive from objectName: staffFormName gives staffFormNameEdit and
// staffFormNameError.
QWidget *StaffFormDialog::field(const QString &label, const QString &hint, QString *target, const QString &objectName,
                                ErpTextLabel **error, bool secret) {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto *text = new ErpTextField(label, hint);
  text->setObjectName(objectName);
  text->edit()->setObjectName(objectName + QStringLiteral("Edit"));
  text->edit()->setAccessibleName(label);
  if (secret) {
    // Hidden while typed; a password box also refuses copy and drag.
    text->edit()->setEchoMode(QLineEdit::Password);
    text->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  }
  // textEdited reports the user's edits only; text set from code with setText would not reach
  // target.
  connect(text->edit(), &QLineEdit::textEdited, this, [target](const QString &t) { *target = t; });
  column->addWidget(text);
  if (error) {
    auto *message = new ErpTextLabel(QString(), 12, 600, erpColor(ErpColor::error));
    message->setObjectName(objectName + QStringLiteral("Error"));
    message->setWordWrap(true);
    message->setContentsMargins(4, 0, 0, 0);
    // A hidden label takes no room in the layout until validation fails.
    message->hide();
    column->addWidget(message);
    *error = message;
  }
  return box;
}

// All three labels are set before the early return, so one press shows every failing field at
// once.
void StaffFormDialog::createAccount() {
  const StaffFormErrors errors = m_form.validate();
  showError(m_nameError, errors.name);
  showError(m_emailError, errors.email);
  showError(m_passwordError, errors.password);
  if (errors.any()) return; // stays open with what was typed
  accept();
}
