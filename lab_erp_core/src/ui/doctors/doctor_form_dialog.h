#pragma once
// DoctorFormDialog: adds or edits one referral doctor. It hands the body to
// ErpStore::saveDoctor itself and closes only when the store answers true;
// after a refusal it stays open with what was typed.
//
// showDoctorFormDialog is the one way every page opens it (the doctors page,
// and the test entry and patient forms adding a doctor inline): it completes
// with the saved doctor's trimmed name, or none when the dialog was
// cancelled, dismissed or its page went away.
#include "models/doctor_records.h"
#include "pages/doctors/doctor_form_dialog_state.h"
#include "theme/erp_record_dialog.h"

#include <optional>
#include <qcorotask.h>

class ErpButtonBusyRing;
class SingleRun;
class ErpMultilineField;
class ErpSegmentedControl;
class ErpStore;
class ErpTextField;
class QCheckBox;

class DoctorFormDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DoctorFormDialog)
public:
  DoctorFormDialog(ErpStore &store, std::optional<ReferralDoctorModel> doctor, QWidget *from);

  const DoctorFormDialogState &state() const { return m_state; }
  // The trimmed name the store saved (empty until then).
  QString savedName() const { return m_savedName; }
  // The save button's work: nothing while saving or while the name is blank.
  QCoro::Task<> submit();

private:
  QWidget *buildBody();
  void refresh();

  ErpStore &m_store;
  DoctorFormDialogState m_state;
  QString m_savedName;
  ErpTextField *m_name = nullptr;
  ErpTextField *m_specialization = nullptr;
  ErpTextField *m_clinic = nullptr;
  ErpSegmentedControl *m_type = nullptr;
  ErpTextField *m_pct = nullptr;
  ErpTextField *m_fixedRate = nullptr;
  ErpTextField *m_phone = nullptr;
  ErpTextField *m_email = nullptr;
  ErpMultilineField *m_upi = nullptr;
  QCheckBox *m_active = nullptr;
  QPushButton *m_cancel = nullptr;
  QPushButton *m_save = nullptr;
  ErpButtonBusyRing *m_saveRing = nullptr;
  SingleRun *m_saveRun = nullptr;
};

QCoro::Task<std::optional<QString>> showDoctorFormDialog(QWidget *from, ErpStore &store,
                                                         std::optional<ReferralDoctorModel> doctor);
