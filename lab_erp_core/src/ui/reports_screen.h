#pragma once
// Reports page: the reports directory and the findings editor.
#include "models/patient_records.h"

#include <QWidget>
#include <functional>
#include <optional>

class ErpStore;
class ErpTextLabel;
class QPushButton;

class ReportsScreen : public QWidget {
  Q_OBJECT
public:
  ReportsScreen(ErpStore &store, std::optional<DiagnosticReportModel> initialReport, std::function<void()> onNewPatient,
                QWidget *parent = nullptr);

  // A changed report handed over by the shell opens its editor; none closes
  // an open editor and shows the directory again.
  void setInitialReport(const std::optional<DiagnosticReportModel> &initialReport);
  // The report whose findings editor is open; none while the directory shows.
  const std::optional<DiagnosticReportModel> &editorReport() const { return m_editorReport; }
  // The user opens a report from the directory.
  void openEditor(const DiagnosticReportModel &report);
  void closeEditor();
  QPushButton *newPatientButton() const { return m_newPatient; }

private:
  void showState();

  ErpStore &m_store;
  std::optional<DiagnosticReportModel> m_initialReport;
  std::optional<DiagnosticReportModel> m_editorReport;
  std::function<void()> m_onNewPatient;
  ErpTextLabel *m_view;
  QPushButton *m_newPatient;
};
