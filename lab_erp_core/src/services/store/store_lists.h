#pragma once
// StoreLists: the lab's lists the store holds, as one plain value. The store
// keeps one (ErpStore::lists()) and replaces its lists as its operations and
// fetches go; a change's local steps (services/store/changes/) take the lists
// in and give them back changed, so each can be tested without a store or a
// server. Page logic and widgets that only read take the store's view
// (StoreView, store_view.h), which holds one, instead of the whole store.
//
// Copies are cheap: every list shares its data (QList, RecordList) until one
// side changes it.
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/inventory_records.h"
#include "models/json.h"
#include "models/money_records.h"
#include "models/patient_records.h"
#include "models/record_list.h"
#include "models/staff_records.h"
#include "models/summary_records.h"

#include <QList>
#include <QString>
#include <optional>

struct StoreLists {
  DashboardData dashboard;
  QList<BranchModel> branches;
  QList<TestCatalogItem> tests;
  QList<ReferralDoctorModel> doctors;
  QList<DoctorCommissionModel> commissions;
  // The ledger's summaries for the period it was asked for.
  QList<Json> dailySummary;
  QList<Json> monthlySummary;
  QList<Json> referredCases;
  QString periodLabel = QStringLiteral("All Dates");
  // Shared record by record: a save or a page holding the list never makes
  // an edit copy it.
  RecordList<PatientModel> patients;
  RecordList<DiagnosticReportModel> reports;
  std::optional<ReportsDirectoryStats> reportsStats;
  QList<SampleTrackingModel> samples;
  QList<InventoryItemModel> inventoryItems;
  QList<InventoryStockLogModel> stockLogs;
  QList<ExpenseModel> expenses;
  QList<IncomeModel> incomes;
  FinanceSummary financeSummary;
  QList<TestMasterCategoryModel> testMasterCategories;
  // The members shown (the staff page's filter) and every member.
  QList<StaffMemberModel> staff;
  QList<StaffMemberModel> allStaff;
  StaffStatsModel staffStats;
  QList<DoctorTransactionModel> doctorTransactions;

  bool operator==(const StoreLists &) const = default;
};
