#pragma once
// Every change the store runs (ErpStore::change), by domain, with the applies
// each takes from its file in services/store/changes/. The rows say the
// change's texts and steps; the applies are plain functions of the lists.
#include "services/store/store_change.h"

namespace StoreChanges {

// ---- Referral doctors and payouts (doctors.cpp) -----------------------------
extern const Change addDoctor, updateDoctor, toggleDoctorStatus, deleteDoctor, disburseDoctor, disburseCommission;
// A new doctor (no "id") under the local id, or the edit of a cached one:
// what the form leaves out stays.
OfflineResult saveDoctorOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult toggleDoctorOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult deleteDoctorApply(StoreLists &lists, const Json &payload, const OfflineContext &context);
// The payout spread over the doctor's cached commissions, oldest listed
// first, each up to its unpaid part (a surplus is applied nowhere), and the
// ledger row of the payout.
OfflineResult disburseDoctorOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult disburseCommissionOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);

// ---- Patients and test entry (patients.cpp) -----------------------------------
extern const Change addPatient, updatePatient, deletePatient, testEntry;
void savePatientAnswered(StoreLists &lists, const Json &answer, const Json &payload);
// A new patient (no "id") with a UHID from the lab code and the clock, or the
// edit of a cached one, whose fields the form leaves out stay.
OfflineResult savePatientOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
OfflineResult deletePatientApply(StoreLists &lists, const Json &payload, const OfflineContext &context);
void testEntryAnswered(StoreLists &lists, const Json &answer, const Json &payload);
// The entry's report (local id, offline number, the bill by the report money
// rule) and its patient, new or cached with the entry's changes, both first.
OfflineResult testEntryOffline(StoreLists &lists, const Json &entry, const OfflineContext &context);

// ---- Reports (reports.cpp) -------------------------------------------------------
extern const Change createReport, deleteReport, saveFindings, addTests, removeTest, recordPayment;
// The report made for a registered patient, first.
void createdReportAnswered(StoreLists &lists, const Json &answer, const Json &payload);
// The answer's report in place of the cached one (not added when not cached).
void reportAnswered(StoreLists &lists, const Json &answer, const Json &payload);
OfflineResult deleteReportApply(StoreLists &lists, const Json &payload, const OfflineContext &context);
// Each kept only for a cached report (a removal, for a line it has).
OfflineResult findingsOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult addTestsOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult removeTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult paymentOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);

// ---- Expenses and income (finance.cpp) ----------------------------------------
// Each recomputes the profit-and-loss totals from the lists.
extern const Change addExpense, deleteExpense, addIncome, deleteIncome;
OfflineResult addExpenseOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
OfflineResult deleteExpenseOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult addIncomeOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
OfflineResult deleteIncomeOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);

// ---- Samples and inventory (samples.cpp) --------------------------------------
extern const Change createSample, updateSampleStatus, createInventoryItem, stockMovement;
void createSampleAnswered(StoreLists &lists, const Json &answer, const Json &payload);
OfflineResult createSampleOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
void sampleStatusAnswered(StoreLists &lists, const Json &answer, const Json &payload);
OfflineResult sampleStatusOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult createInventoryItemOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
// The cached stock moves, never below 0, and the movement is logged.
OfflineResult stockMovementOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);

// ---- Catalogue (catalog.cpp) ---------------------------------------------------
extern const Change addTest, updateTest, toggleTest, deleteTest, addCategory, updateCategory, deleteCategory;
void saveTestAnswered(StoreLists &lists, const Json &answer, const Json &payload);
// Offline, an edit never changes the active flag: only the switch does.
OfflineResult saveTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
void toggleTestAnswered(StoreLists &lists, const Json &answer, const Json &payload);
OfflineResult toggleTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult deleteTestApply(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult saveCategoryOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
// The tests of a deleted category keep their category text.
OfflineResult deleteCategoryApply(StoreLists &lists, const Json &payload, const OfflineContext &context);

// ---- Staff, branches and settings (staff.cpp) ---------------------------------
extern const Change createStaff, toggleStaffStatus, deleteStaff, createBranch, saveSettings;
// The staff counts by status and role, over every member.
void recountStaffStats(StoreLists &lists);
OfflineResult createStaffOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
OfflineResult toggleStaffOffline(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult deleteStaffApply(StoreLists &lists, const Json &payload, const OfflineContext &context);
OfflineResult createBranchOffline(StoreLists &lists, const Json &form, const OfflineContext &context);
// The lab record with the settings kept here.
LabInfo labSettingsOffline(const LabInfo &lab, const Json &settings);

} // namespace StoreChanges
