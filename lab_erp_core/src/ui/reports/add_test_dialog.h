#pragma once
// AddTestDialog: ticks catalogue tests to add to the open report. The dialog
// only chooses: "Add to Report (n)" saves with the ticked ids (in tick order)
// and the editor then asks the store, so the dialog is gone before the store
// answers. "Cancel" and a dismissal add nothing.
#include "pages/reports/add_test_dialog_state.h"
#include "theme/erp_record_dialog.h"

class ErpTextLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

class AddTestDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AddTestDialog)
public:
  AddTestDialog(const DiagnosticReportModel &report, const QList<TestCatalogItem> &catalogue, QWidget *from);

  const AddTestDialogState &state() const { return m_state; }
  QList<qint64> chosenTestIds() const { return m_state.chosenTestIds; }

private:
  // Chips and rows follow the state; the search field is never rebuilt.
  void rebuild();

  AddTestDialogState m_state;
  QLineEdit *m_search;
  QHBoxLayout *m_chips;
  QVBoxLayout *m_list;
  QPushButton *m_add;
};
