#pragma once
// "Add Collection Center / Branch": name, code, phone and address. The dialog
// only closes ("Create Branch" true, "Cancel" false, dismissed none); the tab
// builds the body and calls the store after it has closed.
#include "pages/settings/branch_form.h"
#include "theme/erp_record_dialog.h"

class AddBranchDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AddBranchDialog)
public:
  explicit AddBranchDialog(QWidget *from);
  const BranchForm &form() const { return m_form; }

private:
  BranchForm m_form;
};
