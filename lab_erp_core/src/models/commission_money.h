#pragma once
// A referral commission's money by one rule: what is still unpaid and whether
// it reads "paid", "partial" or "pending". The store's offline payouts, the
// ledger, the payment dialog, the voucher and the ledger export all take
// their figures from here, by the same half-cent rule as a report's money
// (models/report_money): a commission paid in parts (0.10 + 0.70 of 0.80)
// leaves binary noise, never a balance.
#include "models/doctor_records.h"

#include <QString>

struct CommissionMoney {
  double commission = 0;
  double paid = 0;
  double unpaid = 0; // commission - paid, never below 0; 0 when fully paid

  static CommissionMoney of(double commissionAmount, double paidAmount);
  static CommissionMoney of(const DoctorCommissionModel &c) { return of(c.commissionAmount, c.paidAmount); }

  // Less than half a cent left counts as paid, as for a report.
  bool fullyPaid() const { return m_left < 0.005; }
  // "paid" when fully paid, "partial" when something was paid, else "pending".
  QString status() const;

  bool operator==(const CommissionMoney &) const = default;

private:
  double m_left = 0;
};
