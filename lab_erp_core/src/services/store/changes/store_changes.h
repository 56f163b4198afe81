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

} // namespace StoreChanges
