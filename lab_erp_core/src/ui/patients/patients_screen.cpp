/*
 * Shows the store's patients filtered by the search box and starts the dialogs and store calls
 * that change them. Store changes, typing and finished search texts all lead to refresh(), which
 * picks the list to use, filters it and redraws the rows only when something differs. m_shown
 * holds positions in m_drawnPatients, so the two must be replaced together. Typing filters the
 * list already held, while search() has the store fetch by the box's text, and the resulting store
 * change comes back through the gate. Work that waits runs in detached coroutines.
 */
#include "ui/patients/patients_screen.h"

#include "services/aside_run.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_hairline.h"
#include "theme/erp_page_column.h"
#include "theme/erp_table_header_band.h"
#include "theme/erp_virtual_rows.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/patients/patient_dialog.h"
#include "ui/patients/patient_row_widget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {} // namespace

PatientsScreen::PatientsScreen(ErpStore &store, DerivedLists &derived, const QString &initialSearch,
                               NewReportCallback onNewReport, QWidget *parent)
    : QWidget(parent), m_store(store), m_initialSearch(initialSearch), m_onNewReport(std::move(onNewReport)),
      m_directory(derived) {
  setObjectName(QStringLiteral("PatientsScreen"));
  // The widgets are built before anything is connected or drawn, because refresh() and search()
  // use the header, search box and table without null checks.
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("patients"));
  column->addWidget(buildHeader());
  column->addWidget(buildDirectory());
  column->addStretch(1);

  // setText() does not emit textEdited, so this triggers no refresh; the explicit one below
  // applies the text.
  if (!initialSearch.isEmpty()) m_search->setText(initialSearch);
  // The search texts of a list are made aside: the page takes them, and
  // when a search waited for them shows its matches once.
  connect(&m_textsBuild, &QFutureWatcherBase::finished, this, [this] { refresh(); });
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Draws what the store holds already, so the page is not blank while the fetches are under way.
  refresh();
  // A visit opens on fresh lists; the shell builds the page anew each time.
  search();
  Async::startDetached(m_store.fetchDoctors());
}

QWidget *PatientsScreen::buildHeader() {
  auto *add = new QPushButton(ErpIcons::glyph(ErpGlyph::personAdd, erpColor(ErpColor::white)),
                              QStringLiteral("New Patient Entry"));
  add->setObjectName(QStringLiteral("patientsAdd"));
  add->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(add, ErpButtonKind::filled);
  ErpTheme::setButtonColors(add, erpColor(ErpColor::success), erpColor(ErpColor::white));
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(openPatientDialog(std::nullopt)); });
  // The zero is a starting value; refresh() puts in the size of the list in use.
  m_header = new WebPageHeader(ErpIcons::glyph(ErpGlyph::people), QStringLiteral("Patients"),
                               PatientsDirectory::headerSubtitle(0), QStringLiteral("Patients"), {add});
  m_header->setObjectName(QStringLiteral("patientsHeader"));
  return m_header;
}

QWidget *PatientsScreen::buildDirectory() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 14, 16, 14);
  searchRow->setSpacing(10);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("patientSearch"));
  m_search->setAccessibleName(QStringLiteral("Search patients"));
  m_search->setPlaceholderText(QStringLiteral("Search by UHID (MRN), Patient Name, Mobile Number, or Doctor..."));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  // Typing filters what the page holds; Enter asks the server.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { setSearchText(text); });
  connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
  searchRow->addWidget(m_search, 1);
  auto *searchButton =
      new QPushButton(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::white)), QStringLiteral("Search"));
  searchButton->setObjectName(QStringLiteral("patientSearchButton"));
  searchButton->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(searchButton, ErpButtonKind::filled);
  connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
  searchRow->addWidget(searchButton);
  column->addLayout(searchRow);
  auto *divider = new ErpHairline(erpColor(ErpColor::border));
  column->addWidget(divider);

  PatientRowActions actions;
  actions.newReport = [this](qint64 id) {
    // A row passes only an id, so the patient is looked up at the click; if the store no longer
    // holds it, nothing happens.
    if (auto p = patientById(id)) requestNewReport(*p);
  };
  actions.edit = [this](qint64 id) {
    // The coroutine takes its own copy of the patient, so a list that arrives while the dialog is
    // open does not alter it.
    if (auto p = patientById(id)) Async::startDetached(openPatientDialog(*p));
  };
  // Deleting a patient acts at once; the store's alert tells the outcome.
  actions.remove = SingleRun::perRecord([this](qint64 id) { return m_store.deletePatient(id); });
  // The header takes the same seven shares as the rows, which keeps each title above its column; a
  // change of columns has to be made in both.
  auto *header = new ErpTableHeaderBand(
      {QStringLiteral("Patient ID (MRN)"), QStringLiteral("Patient Name"), QStringLiteral("Age / Gender"),
       QStringLiteral("Mobile / WhatsApp"), QStringLiteral("Referred By"), QStringLiteral("Reports"),
       QStringLiteral("Actions")},
      QList<int>(std::begin(PatientRowWidget::kShares), std::end(PatientRowWidget::kShares)), true);
  m_table = new ErpVirtualRows(
      PatientRowWidget::kHeight, header, PatientRowWidget::kMinimumWidth,
      [actions] { return new PatientRowWidget(actions); },
      [this](QWidget *row, int index) {
        // Two steps lead from a table row to its patient: with m_shown {2, 5}, table row 1 is
        // m_drawnPatients[5]. m_shown is read without a bounds check, so the index must lie below
        // the row count last set.
        const PatientModel &p = m_drawnPatients[m_shown[size_t(index)]];
        static_cast<PatientRowWidget *>(row)->setRow(PatientsDirectory::row(p));
      });
  m_table->setObjectName(QStringLiteral("patientsTable"));
  m_tableBox = new ErpDataTableScroll(m_table);
  m_tableBox->setObjectName(QStringLiteral("patientsTableScroll"));
  column->addWidget(m_tableBox);

  m_empty = new ErpTextLabel(QStringLiteral("No patients match the search criteria."), ErpText::emptyState);
  m_empty->setObjectName(QStringLiteral("patientsEmpty"));
  static_cast<QLabel *>(m_empty)->setAlignment(Qt::AlignCenter);
  m_empty->setContentsMargins(24, 40, 24, 40);
  column->addWidget(m_empty);

  auto *refreshButton = new QPushButton(ErpIcons::glyph(ErpGlyph::refresh), QStringLiteral("Refresh"));
  refreshButton->setObjectName(QStringLiteral("patientsRefresh"));
  refreshButton->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(refreshButton, ErpButtonKind::outlined);
  connect(refreshButton, &QPushButton::clicked, this, [this] { search(); });
  m_card = new WebOutlineCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::person), PatientsDirectory::cardTitle(0),
                              QStringLiteral("Master patient UHID directory synced with lab portal"), {refreshButton},
                              body, QMargins(0, 0, 0, 0));
  m_card->setObjectName(QStringLiteral("patientsCard"));
  return m_card;
}

std::optional<PatientModel> PatientsScreen::patientById(qint64 id) const {
  // Looks in the store's current list and not in m_drawnPatients, which may be older while search
  // texts are still being made.
  for (const PatientModel &p : m_store.patients())
    if (p.id == id) return p;
  return std::nullopt;
}

void PatientsScreen::setInitialSearch(const QString &initialSearch) {
  // Compares with the value last handed in, not with the box, so handing in the same one again
  // leaves alone what the user has typed since.
  if (initialSearch == m_initialSearch) return;
  m_initialSearch = initialSearch;
  // An empty value is remembered but does not clear the box. After "A", then empty, a second "A"
  // therefore counts as new and searches again.
  if (initialSearch.isEmpty()) return;
  m_search->setText(initialSearch);
  refresh();
  search();
}

QString PatientsScreen::searchText() const { return m_search->text(); }

void PatientsScreen::setSearchText(const QString &text) {
  // Coming from typing, the texts are already equal. For another caller this fills the box, and as
  // setText() does not emit textEdited, it does not lead back here.
  if (m_search->text() != text) m_search->setText(text);
  refresh();
}

void PatientsScreen::requestNewReport(const PatientModel &patient) {
  if (m_onNewReport) m_onNewReport(patient);
}

// Nothing waits for the answer: the page keeps its rows until the store reports a change.
void PatientsScreen::search() { Async::startDetached(m_store.fetchPatients(m_search->text())); }

void PatientsScreen::refresh() {
  // A local list, because the search branch may swap it for the one the directory still has; the
  // counts, the filter and the rows below must all use the same one.
  RecordList<PatientModel> patients = m_store.patients();
  if (m_search->text().trimmed().isEmpty()) {
    // Nothing to search: the texts for the next keystroke are made aside.
    m_directory.prepare(patients);
  } else if (!m_directory.syncOrKeep(patients, m_textsAtOnceUpTo)) {
    // A list that arrived whole is searched once its texts are made; until
    // then the page searches and shows the list it has.
    patients = m_directory.list();
  }
  // Only an unfinished build is watched. Watching a finished one would signal at once and call
  // refresh() again, round after round. If a newer build starts while one is watched, the refresh
  // at the end of the first picks it up.
  if (!m_textsBuild.isRunning() && !m_directory.building().isFinished()) m_textsBuild.setFuture(m_directory.building());
  // The header counts the whole list and the card title the matches: 200 patients with 3 matches
  // give 200 here and 3 there.
  m_header->setSubtitle(PatientsDirectory::headerSubtitle(patients.size()));
  std::vector<int> shown = m_directory.filter(patients, m_search->text());
  // Equal positions are not enough, since a new list can hold an edited patient in the same place.
  // m_drawn lets the first pass through even when there is nothing to show.
  const bool changed = !m_drawn || !m_drawnPatients.isSharedWith(patients) || shown != m_shown;
  if (changed) {
    m_drawn = true;
    // The new list takes its place here and the old one is handed to a worker, so releasing a long
    // list does not hold up the page.
    Async::letGoOnWorker(std::exchange(m_drawnPatients, patients));
    m_shown = std::move(shown);
    // Comes after both assignments, because filling a row reads m_shown and m_drawnPatients.
    m_table->setRowCount(int(m_shown.size()));
  }
  m_card->setTitle(PatientsDirectory::cardTitle(qsizetype(m_shown.size())));
  m_tableBox->setVisible(!m_shown.empty());
  m_empty->setVisible(m_shown.empty());
}

QCoro::Task<> PatientsScreen::openPatientDialog(std::optional<PatientModel> patient) {
  PageAlive page(this);
  // The referral list needs the doctors; fetch them when none are held yet.
  if (m_store.doctors().isEmpty()) Async::startDetached(m_store.fetchDoctors());
  auto *dialog = new PatientDialog(m_store, std::move(patient), this);
  QPointer<PatientDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> confirmed = co_await std::move(shown);
  // confirmed is empty when no answer came and false on "Cancel"; comparing with true turns both
  // away. The dialog is checked apart from the page, because the form is read from it next.
  if (!page || !guard || confirmed != true) co_return;
  // Copied into the coroutine's frame before the next wait, since the dialog may be gone by the
  // time the store call ends.
  const PatientFormState form = guard->state();
  // A blank name sends nothing and says nothing.
  if (!form.canSave()) co_return;
  // The id comes from the form, as `patient` was moved into the dialog.
  QCoro::Task<bool> call = m_store.savePatient(form.body(), form.patientId);
  // The result is dropped and no member is used after this wait, so the page needs no further
  // check.
  co_await std::move(call);
}
