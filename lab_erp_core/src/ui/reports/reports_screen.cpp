/*
 * Switches one page between the reports directory and the findings editor, and runs the row
 * actions and dialogs that hang off both. Rows hand over ids, which are looked up in the store's
 * list before a method acts on the report. State and store changes go through the refresh gate to
 * refresh(), which picks the face from whether the state has an open report. Dialogs, payment,
 * deletion and export are coroutines: after each wait they check a QPointer to the page before
 * touching members, since the page may have been destroyed meanwhile.
 */
#include "ui/reports/reports_screen.h"

#include "ui/reports/report_documents.h"

#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_notice_host.h"
#include "ui/page_kit/await_dialog.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/confirm_dialog.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/reports/collect_payment_dialog.h"
#include "ui/reports/create_report_dialog.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/messaging_dispatch_dialog.h"
#include "ui/reports/report_preview_dialog.h"
#include "ui/reports/reports_directory_view.h"

#include <QPushButton>
#include <QStackedLayout>
#include <memory>

namespace {

// "Delete Diagnostic Report": Cancel or a red Delete; true only for Delete.
QCoro::Task<bool> confirmDelete(QWidget *from, QString reportNumber) {
  // Not a coroutine itself: the message is put together here, and the dialog's task is handed
  // straight to the caller to await.
  return showConfirmDialog(from, QStringLiteral("Delete Diagnostic Report"),
                           QStringLiteral("Are you sure you want to delete report '") + reportNumber +
                               QStringLiteral("'? This will also remove entered findings."),
                           QStringLiteral("Cancel"), QStringLiteral("Delete"));
}

} // namespace

namespace {
// A task that is already complete once run, so a print action whose report or page is gone still
// gives its caller something to await.
QCoro::Task<> reportsNothingToPrint() { co_return; }
} // namespace

// The order of construction matters: the state comes first because the directory view takes it by
// reference, both faces exist before the gate whose callback redraws them, and the gate exists
// before refresh(), which cancels it. The initial report is opened ahead of that first refresh, so
// the page starts on the editor instead of the directory.
ReportsScreen::ReportsScreen(ErpStore &store, DerivedLists &derived, std::optional<DiagnosticReportModel> initialReport,
                             std::function<void()> onNewPatient, QWidget *parent, ReportsScreenLimits limits)
    : QWidget(parent), m_store(store), m_initialReport(std::move(initialReport)),
      m_onNewPatient(std::move(onNewPatient)) {
  setObjectName(QStringLiteral("ReportsScreen"));
  m_state = new ReportsScreenState(m_store, derived, limits, this);
  // Steps that end after a wait are skipped once the page is gone or hidden.
  m_state->setShownCheck([this] { return !isHidden(); });

  ReportsDirectoryActions actions;
  actions.exportCsv = [this] { Async::startDetached(exportCsv(m_state->directory().filteredReports())); };
  actions.createReport = [this] { Async::startDetached(showCreateReportModal()); };
  actions.newPatient = [this] {
    if (m_onNewPatient) m_onNewPatient();
  };
  // Rows hand over ids; the report is looked up again in the store's list.
  auto withReport = [this](std::function<void(const DiagnosticReportModel &)> act) {
    // Wraps a report action as an id action. An id no longer in the store's list, such as a row
    // deleted since it was drawn, does nothing. The action gets a copy of the report, not a
    // reference into the list.
    return [this, act](qint64 id) {
      if (const std::optional<DiagnosticReportModel> r = cachedReport(id)) act(*r);
    };
  };
  actions.rows.openFindings = withReport([this](const auto &r) { openFindingsEditor(r); });
  actions.rows.openPreview = withReport([this](const auto &r) { Async::startDetached(showReportPreviewDialog(r)); });
  // The documents run while the pressed row button turns its ring.
  actions.rows.printReport = [this](qint64 id) {
    // Printing can't go through withReport, which returns nothing: the row button needs the task
    // back to know when the work ends.
    const std::optional<DiagnosticReportModel> r = cachedReport(id);
    return r ? printReportTask(*r) : reportsNothingToPrint();
  };
  actions.rows.printBill = [this](qint64 id) {
    const std::optional<DiagnosticReportModel> r = cachedReport(id);
    return r ? printBillTask(*r) : reportsNothingToPrint();
  };
  actions.rows.collectPayment = withReport([this](const auto &r) { Async::startDetached(collectPaymentDialog(r)); });
  actions.rows.openWhatsApp = withReport([this](const auto &r) { openWhatsApp(r); });
  actions.rows.deleteReport = withReport([this](const auto &r) { Async::startDetached(confirmAndDeleteReport(r)); });

  m_faces = new QStackedLayout(this);
  m_directory = new ReportsDirectoryView(*m_state, std::move(actions), this);
  m_faces->addWidget(m_directory);
  m_editor = buildFindingsEditor();
  m_faces->addWidget(m_editor);

  // One refresh per event-loop turn, whatever asked for it: the store or the
  // page's own state.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  connect(m_state, &ReportsScreenState::changed, m_gate, &RefreshGate::schedule);

  // The shell's report opens as the store holds it, when the store has it.
  if (m_initialReport) openFindingsEditor(currentCopy(m_initialReport->id).value_or(*m_initialReport), false);
  refresh();
  QCoro::Task<> reload = m_state->reloadFromServer(true);
  Async::startDetached(std::move(reload));
}

// dispose() runs while both faces still exist. They are deleted by hand because the state is an
// older child of this widget, and QObject deletes children in the order they were added, so the
// state would go before them. The editor was also given m_findings, a member that is destroyed
// before QWidget's destructor gets to any children.
ReportsScreen::~ReportsScreen() {
  m_state->dispose();
  // The faces hold the state by reference; they go first.
  delete m_directory;
  delete m_editor;
}

void ReportsScreen::setInitialReport(const std::optional<DiagnosticReportModel> &initialReport) {
  // Compared with the report last handed over, so passing an equal one again leaves the editor and
  // its unsaved values alone.
  if (initialReport == m_initialReport) return;
  m_initialReport = initialReport;
  if (initialReport) {
    openFindingsEditor(currentCopy(initialReport->id).value_or(*initialReport));
  } else if (m_state->openReport) {
    m_state->closeFindingsEditor();
  }
}

// Found by object name, so the name must match the one the directory gives its button; with no
// match the result is null.
QPushButton *ReportsScreen::newPatientButton() const {
  return m_directory->findChild<QPushButton *>(QStringLiteral("reportsNewPatient"));
}

// Redraws only the face being shown. While the editor is open the directory is not refreshed; it
// catches up in the refresh that follows closing the editor.
void ReportsScreen::refresh() {
  m_gate->cancel(); // a refresh asked for meanwhile would redraw the same
  // Negative ids belong to reports made locally. Say -3 is open, the store's list has lost it and
  // the sync recorded it as 41: currentCopy(-3) gives report 41 and the editor moves to it. With
  // no recorded successor the open report stays as it is. No notification is asked for, since the
  // lines below redraw the page anyway.
  if (m_state->openReport && m_state->openReport->id < 0 && !cachedReport(m_state->openReport->id)) {
    // The local report went out with the replay and the sync put the
    // server's in its place: the editor goes on with that one, so what is
    // saved next reaches the server's report instead of vanishing.
    if (const std::optional<DiagnosticReportModel> synced = currentCopy(m_state->openReport->id))
      openFindingsEditor(*synced, false);
  }
  if (m_state->openReport) {
    m_faces->setCurrentWidget(m_editor);
    m_editor->refresh();
    return;
  }
  m_faces->setCurrentWidget(m_directory);
  m_directory->refresh(m_state->directory());
}

std::optional<DiagnosticReportModel> ReportsScreen::currentCopy(qint64 id) const {
  if (std::optional<DiagnosticReportModel> cached = cachedReport(id)) return cached;
  // Only local, negative ids can have been replaced by a server id; zero or above that is not in
  // the list is simply absent.
  if (id >= 0) return std::nullopt;
  const std::optional<qint64> synced = m_store.syncedReportId(id);
  return synced ? cachedReport(*synced) : std::nullopt;
}

// Linear search returning a copy, which stays usable after the store replaces its list during a
// wait.
std::optional<DiagnosticReportModel> ReportsScreen::cachedReport(qint64 id) const {
  for (const DiagnosticReportModel &r : m_store.reports())
    if (r.id == id) return r;
  return std::nullopt;
}

FindingsEditorView *ReportsScreen::buildFindingsEditor() {
  FindingsEditorActions actions;
  actions.backToDirectory = [this] { returnToDirectory(); };
  // Unlike backToDirectory, this closes the editor without a reload from the server.
  actions.home = [this] { m_state->closeFindingsEditor(); };
  actions.collectDue = [this](const DiagnosticReportModel &r) { Async::startDetached(collectPaymentDialog(r)); };
  actions.whatsApp = [this](const DiagnosticReportModel &r) { openWhatsApp(r); };
  actions.printBill = [this](const DiagnosticReportModel &r) { return printBillTask(r); };
  actions.printA4 = [this](const DiagnosticReportModel &r) { return printReportTask(r); };
  actions.openPdf = [this](const DiagnosticReportModel &r) {
    return ReportDocuments::saveAndOpenPdf(QPointer<QWidget>(this), m_store, r);
  };
  // A save, a removal or added tests reopen the editor only while the page
  // is still shown.
  actions.reopen = [this](const DiagnosticReportModel &r) {
    if (m_state->isShown()) openFindingsEditor(r);
  };
  return new FindingsEditorView(m_store, m_findings, std::move(actions), this);
}

// ---- Findings editor, preview, create and messaging hand-overs --------------------

void ReportsScreen::openFindingsEditor(const DiagnosticReportModel &report, bool notify) {
  // State and view must change together: the state decides which face refresh() shows, the view
  // holds the values being edited.
  m_state->openFindingsEditor(report, notify);
  m_editor->openReport(report);
}

void ReportsScreen::returnToDirectory() {
  m_state->closeFindingsEditor();
  QCoro::Task<> reload = m_state->reloadFromServer();
  Async::startDetached(std::move(reload));
}

QCoro::Task<> ReportsScreen::showReportPreviewDialog(DiagnosticReportModel report) {
  // The report is taken by value so that it lives in the coroutine's frame across the wait. The
  // dialog's actions hold the guarded pointer instead of a bare this, as they can be pressed at
  // any time while the preview is up.
  QPointer<ReportsScreen> self(this);
  ReportPreviewActions actions;
  actions.openWhatsApp = [self, report] {
    if (self) self->openWhatsApp(report);
  };
  actions.printBill = [self, report] { return self ? self->printBillTask(report) : reportsNothingToPrint(); };
  actions.printReport = [self, report] { return self ? self->printReportTask(report) : reportsNothingToPrint(); };
  QCoro::Task<std::optional<bool>> shown = ::showReportPreviewDialog(this, m_store, report, std::move(actions));
  const std::optional<bool> enterFindings = co_await std::move(shown);
  // A preview dismissed without an answer counts as false, so only an explicit "Enter Findings"
  // goes on to the editor.
  if (!self || !enterFindings.value_or(false) || !m_state->isShown()) co_return;
  openFindingsEditor(report);
}

void ReportsScreen::openWhatsApp(const DiagnosticReportModel &report) {
  Async::startDetached(showMessagingDispatchDialog(this, m_store, report));
}

QCoro::Task<std::optional<DiagnosticReportModel>> ReportsScreen::runCreateReportDialog() {
  QPointer<ReportsScreen> self(this);
  auto *dialog = new CreateReportDialog(m_store, this);
  // What the dialog ended with is read as it ends: it is deleted soon after.
  struct Outcome {
    std::optional<DiagnosticReportModel> created;
    bool newPatient = false;
  };
  // Shared between the finished handler and this coroutine, so the result outlives the dialog. The
  // handler is connected before the dialog is awaited, or its end could be missed.
  auto outcome = std::make_shared<Outcome>();
  connect(dialog, &QDialog::finished, this, [dialog, outcome] {
    outcome->created = dialog->createdReport();
    outcome->newPatient = dialog->wantsNewPatient();
  });
  QCoro::Task<int> shown = awaitDialog(dialog);
  co_await std::move(shown);
  if (!self) co_return std::nullopt;
  // Checked before the created report: a wish for a new patient wins, and the caller then gets
  // nothing to open.
  if (outcome->newPatient) {
    // The shell leaves for the Patients page; nothing here runs after it.
    if (m_onNewPatient) m_onNewPatient();
    co_return std::nullopt;
  }
  co_return outcome->created;
}

QCoro::Task<> ReportsScreen::showCreateReportModal() {
  QPointer<ReportsScreen> self(this);
  QCoro::Task<std::optional<DiagnosticReportModel>> dialog = runCreateReportDialog();
  const std::optional<DiagnosticReportModel> created = co_await std::move(dialog);
  if (!self || !created || !m_state->isShown()) co_return;
  openFindingsEditor(*created);
  QCoro::Task<> reload = m_state->reloadFromServer();
  co_await std::move(reload);
}

// ---- Printing ---------------------------------------------------------------------

void ReportsScreen::printReport(const DiagnosticReportModel &report) { Async::startDetached(printReportTask(report)); }

void ReportsScreen::printBill(const DiagnosticReportModel &report) { Async::startDetached(printBillTask(report)); }

QCoro::Task<> ReportsScreen::printReportTask(const DiagnosticReportModel &report) {
  return ReportDocuments::printReportPage(QPointer<QWidget>(this), m_store, report);
}

QCoro::Task<> ReportsScreen::printBillTask(const DiagnosticReportModel &report) {
  // The barcode is resolved from the page's state here, before the bill's task is made.
  return ReportDocuments::printBill(QPointer<QWidget>(this), m_store, report, m_state->resolveReportBarcode(report));
}

// ---- Payment and delete -------------------------------------------------------------

QCoro::Task<> ReportsScreen::collectPaymentDialog(DiagnosticReportModel report) {
  QPointer<ReportsScreen> self(this);
  auto *dialog = new CollectPaymentDialog(CollectPaymentState::forReport(report), this);
  // The form is read after the dialog has closed, so the dialog needs its own guard besides the
  // page's.
  QPointer<CollectPaymentDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> recorded = co_await std::move(shown);
  // Comparing the optional with true stops on both a dismissed dialog and an explicit false.
  if (!self || !guard || recorded != true) co_return;
  const CollectPaymentState form = guard->state();
  const std::optional<double> amount = form.amountToRecord();
  if (!amount) co_return;
  QCoro::Task<std::optional<DiagnosticReportModel>> record =
      m_store.recordReportPayment(report.id, *amount, form.paymentMode);
  const std::optional<DiagnosticReportModel> updated = co_await std::move(record);
  if (!self || !updated || !m_state->isShown()) co_return;
  // An editor open on this report shows the new payment.
  if (m_state->openReport && m_state->openReport->id == updated->id) openFindingsEditor(*updated);
}

QCoro::Task<> ReportsScreen::confirmAndDeleteReport(DiagnosticReportModel report) {
  QPointer<ReportsScreen> self(this);
  QCoro::Task<bool> asked = confirmDelete(this, report.reportNumber);
  const bool confirmed = co_await std::move(asked);
  if (!self || !confirmed) co_return;
  // Hiding the page after confirming does not stop the deletion; only the screen updates below
  // depend on the page being shown.
  QCoro::Task<bool> removal = m_store.deleteReport(report.id);
  const bool deleted = co_await std::move(removal);
  if (!self || !deleted || !m_state->isShown()) co_return;
  // The editor is closed before the reload, so it does not stay open on a report that no longer
  // exists.
  if (m_state->openReport && m_state->openReport->id == report.id) m_state->closeFindingsEditor();
  QCoro::Task<> reload = m_state->reloadFromServer();
  co_await std::move(reload);
}

// ---- CSV export ------------------------------------------------------------------------

QCoro::Task<> ReportsScreen::exportCsv(QList<DiagnosticReportModel> reports) {
  if (m_exporting) co_return; // one export at a time; the button shows it runs
  QPointer<ReportsScreen> self(this);
  // Set before the first wait, so a second press during the export returns at the check above.
  // Both flags are cleared as soon as the wait ends, ahead of the success and failure paths.
  m_exporting = true;
  m_directory->setExporting(true);
  std::optional<QString> path;
  QString failure;
  try {
    QCoro::Task<QString> written = DesktopPrintService::exportReportsCsv(reports);
    path = co_await std::move(written);
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  m_exporting = false;
  m_directory->setExporting(false);
  // A failed export is said, not left to look as if nothing was pressed.
  if (!path) {
    // Raised through the store even when the page is hidden, whereas the success notice needs the
    // page on screen.
    m_store.triggerAlert(QStringLiteral("Export Failed"),
                         QStringLiteral("The reports could not be exported: ") + failure);
    co_return;
  }
  if (!m_state->isShown()) co_return;
  // The path is appended after arg() has run, so a "%1" in a file name is left untouched. Twelve
  // reports give "Exported 12 report(s) to " and then the path.
  ErpNotice notice{QStringLiteral("Exported %1 report(s) to ").arg(reports.size()) + *path};
  notice.duration = std::nullopt;
  notice.actionText = QStringLiteral("Open");
  // Captures only its own copy of the path, so the action does not depend on the page still
  // existing.
  notice.action = [file = *path] { Async::startDetached(DesktopPrintService::openTarget(file)); };
  ErpNoticeHost::show(this, std::move(notice));
}
