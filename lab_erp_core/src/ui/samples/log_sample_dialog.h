#pragma once
// LogSampleDialog: "Collect New Specimen". Chooses the patient and the tube
// and takes the phlebotomy notes; it closes with "Log Specimen" (true) or
// "Cancel" (false) and checks nothing; the page then calls the store.
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/samples/sample_form_state.h"
#include "theme/erp_record_dialog.h"

class LogSampleDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LogSampleDialog)
public:
  LogSampleDialog(const RecordList<PatientModel> &patients, QWidget *from);

  const SampleFormState &state() const { return m_state; }

private:
  SampleFormState m_state;
};
