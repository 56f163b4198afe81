/*
 * Shows a placeholder page and saves entries through the store, reporting each success to a
 * callback.
 */
#include "ui/test_entry_screen.h"

#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

#include <QPointer>

TestEntryScreen::TestEntryScreen(ErpStore &store, std::optional<PatientModel> initialPatient, SavedCallback onSaved,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_formPatient(std::move(initialPatient)), m_onSaved(std::move(onSaved)) {
  setObjectName(QStringLiteral("TestEntryScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::add), QStringLiteral("Test Entry"),
                         QStringLiteral("Register a patient and bill tests"));
}

QCoro::Task<> TestEntryScreen::saveEntry(Json entry) {
  QPointer<TestEntryScreen> self(this);
  QCoro::Task<std::optional<DiagnosticReportModel>> call = m_store.createTestEntry(std::move(entry));
  const std::optional<DiagnosticReportModel> report = co_await std::move(call);
  // The order matters: isVisible() may run only once self shows the page still exists. If the save
  // fails or the page is hidden, the patient stays and no callback runs.
  if (!self || !report || !isVisible()) co_return;
  m_formPatient.reset();
  if (m_onSaved) m_onSaved(*report);
}
