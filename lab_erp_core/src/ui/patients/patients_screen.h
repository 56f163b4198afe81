#pragma once
// PatientsScreen: the "Patients" page. The patient directory of the lab,
// filtered locally as the user types and fetched from the server on Enter,
// "Search" and "Refresh"; registers and edits patients through the patient
// dialog, deletes them, and hands a patient to test entry for a new report.
//
// The table builds widgets only for the rows in view, so a cache of 20,000
// patients opens and filters as quickly as one of sixty.
#include "models/patient_records.h"
#include "pages/patients/patients_directory.h"

#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>
#include <vector>

class ErpStore;
class ErpVirtualRows;
class QLineEdit;
class RefreshGate;
class WebOutlineCard;
class WebPageHeader;

class PatientsScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PatientsScreen)
public:
  using NewReportCallback = std::function<void(const PatientModel &)>;
  // Puts a non-empty `initialSearch` into the box, then starts the patient
  // fetch with the box's text and the doctor fetch, without waiting.
  // `derived` is the one kept beside `store` (the shell's).
  PatientsScreen(ErpStore &store, DerivedLists &derived, const QString &initialSearch, NewReportCallback onNewReport,
                 QWidget *parent = nullptr);

  // A new, non-empty search handed over by the shell replaces the box's text
  // and fetches; an empty one changes nothing.
  void setInitialSearch(const QString &initialSearch);
  QString searchText() const;
  // The "New Report" action of a patient row.
  void requestNewReport(const PatientModel &patient);

  // The page's operations (also reached through its buttons).
  QCoro::Task<> openPatientDialog(std::optional<PatientModel> patient);
  void search();
  void setSearchText(const QString &text);

  // The patients shown, in order (indexes into the store's list).
  const std::vector<int> &shownIndexes() const { return m_shown; }
  ErpVirtualRows *table() const { return m_table; }
  // Draws what changed since the last refresh.
  void refresh();
  // Above this many patients new to the search texts, a list's texts are
  // made on a worker while the page searches the list it has.
  void setTextsAtOnceUpTo(qsizetype records) { m_textsAtOnceUpTo = records; }

private:
  QWidget *buildHeader();
  QWidget *buildDirectory();
  std::optional<PatientModel> patientById(qint64 id) const;

  ErpStore &m_store;
  QString m_initialSearch;
  NewReportCallback m_onNewReport;
  PatientsDirectory m_directory;
  qsizetype m_textsAtOnceUpTo = 4096;
  QFutureWatcher<void> m_textsBuild;
  RefreshGate *m_gate = nullptr;

  WebPageHeader *m_header = nullptr;
  WebOutlineCard *m_card = nullptr;
  QLineEdit *m_search = nullptr;
  QWidget *m_tableBox = nullptr;
  ErpVirtualRows *m_table = nullptr;
  QWidget *m_empty = nullptr;

  // What the table shows: the list it was drawn from and the shown indexes.
  RecordList<PatientModel> m_drawnPatients;
  std::vector<int> m_shown;
  bool m_drawn = false;
};
