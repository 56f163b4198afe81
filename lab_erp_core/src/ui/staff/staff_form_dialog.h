#pragma once
// The "Add Staff Member" dialog. It calls no store operation: "Create
// Account" checks the form and closes with true only when it is valid (the
// checks' texts stand under their fields otherwise), "Cancel" closes with
// false, and the page builds the body from form() and hands it to the store.
// Every opening starts from empty fields.
#include "pages/staff/staff_form_state.h"
#include "theme/erp_record_dialog.h"

class ErpTextLabel;

class StaffFormDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StaffFormDialog)
public:
  explicit StaffFormDialog(QWidget *from);
  const StaffFormState &form() const { return m_form; }

private:
  QWidget *field(const QString &label, const QString &hint, QString *target, const QString &objectName,
                 ErpTextLabel **error, bool secret = false);
  void createAccount();

  StaffFormState m_form;
  ErpTextLabel *m_nameError = nullptr;
  ErpTextLabel *m_emailError = nullptr;
  ErpTextLabel *m_passwordError = nullptr;
};
