/*
 * Shows one line of text that switches between the reports directory and the findings of one
 * report, under a button that calls the new patient callback. Two optionals carry the state: one
 * holds the report last handed over from outside, the other the report now open. Opening or
 * closing changes the second and then redraws the label through showState, so the text follows it.
 */
#include "ui/reports_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "ui/page_placeholder.h"

#include <QPushButton>
#include <QVBoxLayout>

ReportsScreen::ReportsScreen(ErpStore &store, std::optional<DiagnosticReportModel> initialReport,
                             std::function<void()> onNewPatient, QWidget *parent)
    : QWidget(parent), m_store(store), m_initialReport(std::move(initialReport)),
      m_onNewPatient(std::move(onNewPatient)) {
  setObjectName(QStringLiteral("ReportsScreen"));
  QVBoxLayout *column = PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::report), QStringLiteral("Reports"),
                                               QStringLiteral("Diagnostic reports and findings"));
  m_newPatient = new QPushButton(QStringLiteral("New Patient Entry"), this);
  ErpTheme::setButtonKind(m_newPatient, ErpButtonKind::filled);
  connect(m_newPatient, &QPushButton::clicked, this, [this] {
    if (m_onNewPatient) m_onNewPatient();
  });
  m_view = new ErpTextLabel(QString(), 13, 600, QColor::fromRgba(0xFF0F172A), this);
  m_view->setObjectName(QStringLiteral("reportsView"));
  column->insertWidget(1, m_newPatient, 0, Qt::AlignLeft);
  column->insertWidget(2, m_view);
  // The label and both optionals must be ready before showState, which reads the open report and
  // writes to the label. A report passed in therefore opens at once.
  m_editorReport = m_initialReport;
  showState();
  Async::startDetached(m_store.fetchReports(ErpStore::ReportsQuery{}));
}

void ReportsScreen::setInitialReport(const std::optional<DiagnosticReportModel> &initialReport) {
  // Compared with the last report handed over, not with the open one. If A was handed over and the
  // user closed it, handing over A again does nothing; a changed A opens.
  if (initialReport == m_initialReport) return;
  m_initialReport = initialReport;
  if (initialReport) {
    openEditor(*initialReport);
  } else if (m_editorReport) {
    closeEditor();
  }
}

void ReportsScreen::openEditor(const DiagnosticReportModel &report) {
  m_editorReport = report;
  showState();
}

void ReportsScreen::closeEditor() {
  m_editorReport.reset();
  showState();
}

void ReportsScreen::showState() {
  m_view->setText(m_editorReport ? QStringLiteral("Findings: ") + m_editorReport->reportNumber
                                 : QStringLiteral("Reports Directory"));
}
