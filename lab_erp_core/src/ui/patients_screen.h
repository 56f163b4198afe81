#pragma once
// Patients page: the patient directory with its search.
#include "models/patient_records.h"

#include <QWidget>
#include <functional>

class ErpStore;
class QLineEdit;

class PatientsScreen : public QWidget {
  Q_OBJECT
public:
  using NewReportCallback = std::function<void(const PatientModel &)>;
  PatientsScreen(ErpStore &store, const QString &initialSearch, NewReportCallback onNewReport,
                 QWidget *parent = nullptr);

  // A new, non-empty search handed over by the shell replaces the box's text
  // and searches again; an empty one changes nothing.
  void setInitialSearch(const QString &initialSearch);
  QString searchText() const;
  // The "New Report" action of a patient row.
  void requestNewReport(const PatientModel &patient);

private:
  void search();

  ErpStore &m_store;
  QString m_initialSearch;
  NewReportCallback m_onNewReport;
  QLineEdit *m_search;
};
