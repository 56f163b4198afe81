#pragma once
// PatientDialog: registers or edits one patient. It only collects the values
// and closes with "Register Patient" / "Update" (true) or "Cancel" (false);
// the page then builds the body and calls the store. Its "Add" button adds a
// referral doctor inline through the doctor form and chooses the new doctor.
#include "models/patient_records.h"
#include "pages/patients/patient_form_state.h"
#include "pages/entry/referral_choices.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_record_dialog.h"

#include <optional>
#include <qcorotask.h>

class ErpStore;
class ErpTextField;
class QPushButton;
class RefreshGate;

class PatientDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PatientDialog)
public:
  PatientDialog(ErpStore &store, std::optional<PatientModel> patient, QWidget *from);

  const PatientFormState &state() const { return m_state; }
  // The "Add" button's work.
  QCoro::Task<> addReferralDoctor();
  // Redraws the referral list from the store's doctors.
  void refresh();

private:
  QWidget *buildBody();

  ErpStore &m_store;
  PatientFormState m_state;
  RefreshGate *m_gate = nullptr;
  ErpDropdown<QString> *m_referral = nullptr;
  QList<ReferralChoice> m_drawnChoices;
  bool m_choicesDrawn = false;
};
