#pragma once
// Reports page: the reports directory, or the findings editor of the one
// report that is open. The page's one state (ReportsScreenState) lives as
// long as the page; the shell builds the page afresh each time it is shown.
//
// The row actions and the dialogs hanging off the page are its methods:
// openFindingsEditor, showReportPreviewDialog, showCreateReportModal,
// openWhatsApp, printReport, printBill, collectPaymentDialog,
// confirmAndDeleteReport and exportCsv.
#include "models/patient_records.h"
#include "pages/reports/findings_editor_state.h"
#include "pages/reports/reports_screen_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ErpStore;
class FindingsEditorView;
class QPushButton;
class QStackedLayout;
class RefreshGate;
class ReportsDirectoryView;

class ReportsScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportsScreen)
public:
  // `derived` is the one kept beside `store` (the shell's).
  ReportsScreen(ErpStore &store, DerivedLists &derived, std::optional<DiagnosticReportModel> initialReport,
                std::function<void()> onNewPatient, QWidget *parent = nullptr, ReportsScreenLimits limits = {});
  ~ReportsScreen() override;

  // A changed report handed over by the shell opens its editor; none closes
  // an open editor and shows the directory again. Nothing is reloaded.
  void setInitialReport(const std::optional<DiagnosticReportModel> &initialReport);
  // The report whose findings editor is open; none while the directory shows.
  const std::optional<DiagnosticReportModel> &editorReport() const { return m_state->openReport; }
  ReportsScreenState &state() { return *m_state; }
  ReportsDirectoryView *directoryView() const { return m_directory; }
  // The directory card's "New Patient Entry".
  QPushButton *newPatientButton() const;

  FindingsEditorView *findingsEditor() const { return m_editor; }

  // ---- Row actions and the dialogs of the page --------------------------------
  // Opens a report in the findings editor, or reopens the open one with a
  // newer copy: every unsaved value gives way to the report's own.
  void openFindingsEditor(const DiagnosticReportModel &report, bool notify = true);
  // The editor's "Reports Directory": back to the directory and reload.
  void returnToDirectory();
  // The report preview opened from a report number; completes when it
  // closes. "Enter Findings" there opens the findings editor of the report.
  QCoro::Task<> showReportPreviewDialog(DiagnosticReportModel report);
  // The create-report dialog; a report it gives back opens in the editor and
  // the directory reloads.
  QCoro::Task<> showCreateReportModal();
  // The messaging dispatch dialog over the window, not awaited.
  void openWhatsApp(const DiagnosticReportModel &report);
  // The report page and the bill, written and opened without waiting; nothing
  // without a signed-in lab.
  void printReport(const DiagnosticReportModel &report);
  void printBill(const DiagnosticReportModel &report);
  // The same, finishing when the printout is written and handed over.
  QCoro::Task<> printReportTask(const DiagnosticReportModel &report);
  QCoro::Task<> printBillTask(const DiagnosticReportModel &report);
  QCoro::Task<> collectPaymentDialog(DiagnosticReportModel report);
  QCoro::Task<> confirmAndDeleteReport(DiagnosticReportModel report);
  // Writes the reports to a CSV file and offers to open it.
  QCoro::Task<> exportCsv(QList<DiagnosticReportModel> reports);
  bool isExporting() const { return m_exporting; }

  // Kept for the shell and its tests.
  void openEditor(const DiagnosticReportModel &report) { openFindingsEditor(report); }
  void closeEditor() { m_state->closeFindingsEditor(); }

private:
  void refresh();
  // The report with `id` in the store's list as it is now.
  std::optional<DiagnosticReportModel> cachedReport(qint64 id) const;
  // The store's copy of the report: by its id or, for a report made offline
  // that the replay has sent, the server's report it became.
  std::optional<DiagnosticReportModel> currentCopy(qint64 id) const;
  // The create-report dialog itself; gives the created report.
  QCoro::Task<std::optional<DiagnosticReportModel>> runCreateReportDialog();
  FindingsEditorView *buildFindingsEditor();

  ErpStore &m_store;
  std::optional<DiagnosticReportModel> m_initialReport;
  std::function<void()> m_onNewPatient;
  ReportsScreenState *m_state;
  QStackedLayout *m_faces;
  ReportsDirectoryView *m_directory;
  FindingsEditorState m_findings;
  FindingsEditorView *m_editor;
  RefreshGate *m_gate;
  bool m_exporting = false;
};
