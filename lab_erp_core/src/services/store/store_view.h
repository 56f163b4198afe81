#pragma once
// StoreView: what the screens read of the store, without its operations: the
// signed-in session, the lab's lists (StoreLists), the user-facing flags and
// the one signal that any of them changed. ErpStore is one; page logic and
// widgets that only read take a `const StoreView &` (or a `StoreView &` to
// listen to changed()) and include this header instead of the whole store,
// which only the files that call the store's operations need.
#include "config/windows_profile.h"
#include "models/session.h"
#include "services/store/erp_alert_event.h"
#include "services/store/store_lists.h"

#include <QObject>
#include <QString>
#include <optional>

class StoreView : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  const WindowsAppProfile &profile() const { return WindowsAppProfile::instance(); }
  // The server address the client talks to, as configured (LabLinks::base
  // trims it for building links). Pages and widgets read it here, never
  // through the store's client, which only its own operations use.
  virtual QString baseUrl() const = 0;

  const std::optional<LabSession> &session() const { return m_session; }
  // The lab's lists as one value; the accessors below read single lists.
  const StoreLists &lists() const { return m_lists; }
  const DashboardData &dashboard() const { return m_lists.dashboard; }
  const QList<BranchModel> &branches() const { return m_lists.branches; }
  const QList<TestCatalogItem> &tests() const { return m_lists.tests; }
  const QList<ReferralDoctorModel> &doctors() const { return m_lists.doctors; }
  const QList<DoctorCommissionModel> &commissions() const { return m_lists.commissions; }
  const QList<Json> &dailySummary() const { return m_lists.dailySummary; }
  const QList<Json> &monthlySummary() const { return m_lists.monthlySummary; }
  const QList<Json> &referredCases() const { return m_lists.referredCases; }
  const QString &periodLabel() const { return m_lists.periodLabel; }
  const RecordList<PatientModel> &patients() const { return m_lists.patients; }
  const RecordList<DiagnosticReportModel> &reports() const { return m_lists.reports; }
  const std::optional<ReportsDirectoryStats> &reportsStats() const { return m_lists.reportsStats; }
  const QList<SampleTrackingModel> &samples() const { return m_lists.samples; }
  const QList<InventoryItemModel> &inventoryItems() const { return m_lists.inventoryItems; }
  const QList<InventoryStockLogModel> &stockLogs() const { return m_lists.stockLogs; }
  const QList<ExpenseModel> &expenses() const { return m_lists.expenses; }
  const QList<IncomeModel> &incomes() const { return m_lists.incomes; }
  const FinanceSummary &financeSummary() const { return m_lists.financeSummary; }
  const QList<TestMasterCategoryModel> &testMasterCategories() const { return m_lists.testMasterCategories; }
  const QList<StaffMemberModel> &staff() const { return m_lists.staff; }
  const QList<StaffMemberModel> &allStaff() const { return m_lists.allStaff; }
  const StaffStatsModel &staffStats() const { return m_lists.staffStats; }
  const QList<DoctorTransactionModel> &doctorTransactions() const { return m_lists.doctorTransactions; }
  bool isInitializing() const { return m_isInitializing; }
  bool isBusy() const { return m_isBusy; }
  bool isOffline() const { return m_isOffline; }
  const std::optional<QString> &errorMessage() const { return m_errorMessage; }
  qint64 alertSequence() const { return m_alertSequence; }
  const std::optional<ErpAlertEvent> &lastAlert() const { return m_lastAlert; }

signals:
  // After every change; never once the store is disposed.
  void changed();

protected:
  std::optional<LabSession> m_session;
  // Every list of the lab, one value; the accessors above read from it.
  StoreLists m_lists;
  bool m_isInitializing = true;
  bool m_isBusy = false;
  bool m_isOffline = false;
  std::optional<QString> m_errorMessage;
  qint64 m_alertSequence = 0;
  std::optional<ErpAlertEvent> m_lastAlert;
};
