#pragma once
// The report preview: one report in the layout of the printed page (patient
// block, dates, results with abnormal marks, interpretation and report notes)
// with the four print switches the printed page, the bill and the PDF obey.
// "Close" cancels (false); "Enter Findings" accepts (true) and the page then
// opens the findings editor; the other buttons act while the preview stays.
#include "pages/reports/report_preview_state.h"
#include "theme/erp_record_dialog.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class ErpStore;
class ErpToggleSwitch;

// What the preview's buttons hand back to the page.
struct ReportPreviewActions {
  std::function<void()> openWhatsApp; // the dispatch dialog, over the preview
  // Each finishes when its printout is written and handed over; its button
  // shows the busy ring until then.
  std::function<QCoro::Task<>()> printBill;
  std::function<QCoro::Task<>()> printReport;
};

class ReportPreviewDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportPreviewDialog)
public:
  ReportPreviewDialog(QWidget *from, ErpStore &store, ReportPreviewState state, ReportPreviewActions actions);

  const ReportPreviewState &state() const { return m_state; }

private:
  QWidget *buildBody();
  QWidget *buildPrintModeBand(QWidget *parent);
  QWidget *buildPatientBlock(QWidget *parent);
  QWidget *buildResults(QWidget *parent);
  QWidget *buildNotes(QWidget *parent);
  void addButtons();
  // A switch was tapped: shown at once, then sent to the store unawaited.
  void toggle(ReportPreviewState::Switch which, bool on);
  // Saves the PDF to Downloads and opens it, unawaited; nothing without a lab.
  QCoro::Task<> openPdf();

  ErpStore &m_store;
  ReportPreviewState m_state;
  ReportPreviewActions m_actions;
  QList<ErpToggleSwitch *> m_switches;
  QWidget *m_notes = nullptr;
};

// Opens the preview of `report` over `from`'s window and waits for it: true
// when "Enter Findings" closed it, false for "Close", none when dismissed.
QCoro::Task<std::optional<bool>> showReportPreviewDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                                                         ReportPreviewActions actions);
