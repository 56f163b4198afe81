#pragma once
// DisburseDialog: records a payment to a referral doctor, against one
// commission or against the doctor's whole unpaid balance (the server spreads
// that over the doctor's unpaid entries). The dialog hands the payment to the
// store itself and closes with true only when the store took it (online or
// queued offline); after a refusal it stays open with what was typed.
//
// Outcomes of the two show functions: true (paid), false ("Cancel"), none
// (dismissed, or the page went away). A dismissal while the payment is in
// flight does not stop the payment.
#include "models/doctor_records.h"
#include "pages/doctors/disburse_dialog_state.h"
#include "theme/erp_record_dialog.h"

#include <optional>
#include <qcorotask.h>

class ErpButtonBusyRing;
class SingleRun;
class ErpMultilineField;
class ErpStore;
class ErpTextField;
class ErpTextLabel;
template <typename T> class ErpDropdown;

class DisburseDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DisburseDialog)
public:
  DisburseDialog(ErpStore &store, DisburseDialogState state, QWidget *from);

  const DisburseDialogState &state() const { return m_state; }
  // The submit button's work: nothing while saving, for an amount that is not
  // above 0, or over the limit.
  QCoro::Task<> submit();
  // "50%" and "Full".
  void setSplit(double fraction);

private:
  QWidget *buildBody();
  QWidget *buildSummary();
  void refresh();

  ErpStore &m_store;
  DisburseDialogState m_state;
  ErpTextField *m_amount = nullptr;
  ErpTextLabel *m_limitError = nullptr;
  ErpTextLabel *m_remaining = nullptr;
  ErpDropdown<QString> *m_mode = nullptr;
  ErpTextField *m_reference = nullptr;
  ErpMultilineField *m_notes = nullptr;
  QPushButton *m_cancel = nullptr;
  QPushButton *m_submit = nullptr;
  ErpButtonBusyRing *m_submitRing = nullptr;
  SingleRun *m_submitRun = nullptr;
};

QCoro::Task<std::optional<bool>> showSingleCommissionDisburseDialog(QWidget *from, ErpStore &store,
                                                                    DoctorCommissionModel commission);
QCoro::Task<std::optional<bool>> showDoctorAggregateDisburseDialog(QWidget *from, ErpStore &store,
                                                                   ReferralDoctorModel doctor);
