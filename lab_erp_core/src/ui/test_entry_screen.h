#pragma once
// Test Entry page: registers a patient and bills the chosen tests in one form.
#include "models/json.h"
#include "models/patient_records.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

class ErpStore;

class TestEntryScreen : public QWidget {
  Q_OBJECT
public:
  using SavedCallback = std::function<void(const DiagnosticReportModel &)>;
  // `initialPatient` is copied into the form once, here.
  TestEntryScreen(ErpStore &store, std::optional<PatientModel> initialPatient, SavedCallback onSaved,
                  QWidget *parent = nullptr);

  // The patient the form was opened with.
  const std::optional<PatientModel> &formPatient() const { return m_formPatient; }
  // Saves one entry through the store; a returned report resets the form and
  // is handed to `onSaved` while the page is still shown.
  QCoro::Task<> saveEntry(Json entry);

private:
  ErpStore &m_store;
  std::optional<PatientModel> m_formPatient;
  SavedCallback m_onSaved;
};
