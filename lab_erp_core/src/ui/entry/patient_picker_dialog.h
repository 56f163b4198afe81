#pragma once
// "Select Existing Patient": finds a patient on record by UHID, name or
// mobile number, asking the server on every keystroke and falling back to
// the patients cached on this workstation. The list is a view over a model,
// so twenty thousand cached patients open and filter at once.
#include "models/patient_records.h"
#include "pages/entry/patient_picker_state.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ErpStore;
class QLineEdit;
class QListView;
class QLabel;
class PatientPickerModel;

class PatientPickerDialog final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PatientPickerDialog)
public:
  // `derived` is the one kept beside `store` (the shell's).
  PatientPickerDialog(ErpStore &store, DerivedLists &derived, QWidget *parent = nullptr);
  ~PatientPickerDialog() override;

  // The patient "Select" chose; none after "Close" or a dismissal.
  const std::optional<PatientModel> &chosen() const { return m_chosen; }
  const PatientPickerState &state() const { return m_state; }
  QListView *list() const { return m_list; }
  // The "Select" button of a shown row, in the list's viewport.
  QRect selectButtonRect(int row) const;
  // "Select" on a row: closes the dialog with that patient.
  void choose(int row);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void search(const QString &text);
  QCoro::Task<> runSearch(quint64 ticket, QString text);
  void showList();

  ErpStore &m_store;
  PatientPickerState m_state;
  std::optional<PatientModel> m_chosen;
  QLineEdit *m_search;
  QListView *m_list;
  QLabel *m_empty;
  PatientPickerModel *m_model;
};

// Opens the picker over `from` and gives the chosen patient, or none.
QCoro::Task<std::optional<PatientModel>> pickExistingPatient(QWidget *from, ErpStore &store, DerivedLists &derived);
