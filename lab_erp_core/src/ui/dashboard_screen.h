#pragma once
// Dashboard: the lab's headline figures and quick ways into the daily pages.
// It keeps no data of its own: every figure is read from the store.
#include "models/patient_records.h"

#include <QWidget>
#include <functional>

class ErpStore;

class DashboardScreen : public QWidget {
  Q_OBJECT
public:
  using NavigateCallback = std::function<void(int)>;
  using OpenReportCallback = std::function<void(const DiagnosticReportModel &)>;
  DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                  QWidget *parent = nullptr);

private:
  ErpStore &m_store;
  NavigateCallback m_onNavigate;
  OpenReportCallback m_onOpenReport;
};
