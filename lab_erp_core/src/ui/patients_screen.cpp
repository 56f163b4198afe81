/*
 * Shows the patient page's search box and asks the store for patients matching its text: once on
 * construction, on Enter, and when the shell hands over a new search. The fetch is detached, so
 * the page never waits for the answer or handles it here.
 */
#include "ui/patients_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

#include <QLineEdit>
#include <QVBoxLayout>

PatientsScreen::PatientsScreen(ErpStore &store, const QString &initialSearch, NewReportCallback onNewReport,
                               QWidget *parent)
    : QWidget(parent), m_store(store), m_initialSearch(initialSearch), m_onNewReport(std::move(onNewReport)) {
  setObjectName(QStringLiteral("PatientsScreen"));
  QVBoxLayout *column = PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::people), QStringLiteral("Patients"),
                                               QStringLiteral("Registered patients"));
  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("patientSearch"));
  m_search->setAccessibleName(QStringLiteral("Search patients"));
  m_search->setPlaceholderText(QStringLiteral("Search by name, phone or UHID"));
  m_search->setMaximumWidth(360);
  connect(m_search, &QLineEdit::returnPressed, this, &PatientsScreen::search);
  column->insertWidget(1, m_search);
  if (!initialSearch.isEmpty()) m_search->setText(initialSearch);
  // Runs even with an empty box, so opening the page always starts a fetch; setText() does not
  // emit returnPressed.
  search();
}

void PatientsScreen::setInitialSearch(const QString &initialSearch) {
  // Compared with the last handed-over search, not the box's text, so handing over the same one
  // again keeps what the user has typed since.
  if (initialSearch == m_initialSearch) return;
  m_initialSearch = initialSearch;
  if (initialSearch.isEmpty()) return;
  m_search->setText(initialSearch);
  search();
}

QString PatientsScreen::searchText() const { return m_search->text(); }

void PatientsScreen::requestNewReport(const PatientModel &patient) {
  if (m_onNewReport) m_onNewReport(patient);
}

void PatientsScreen::search() { Async::startDetached(m_store.fetchPatients(m_search->text())); }
