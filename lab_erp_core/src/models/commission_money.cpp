/*
 * Turns two raw amounts into a balance and a status, counting a non-finite input as 0.
 */
#include "models/commission_money.h"

#include "models/report_money.h"

#include <algorithm>
#include <cmath>

CommissionMoney CommissionMoney::of(double commissionAmount, double paidAmount) {
  CommissionMoney m;
  m.commission = std::isfinite(commissionAmount) ? commissionAmount : 0.0;
  m.paid = std::isfinite(paidAmount) ? paidAmount : 0.0;
  m.m_left = ReportMoney::snapToCent(std::max(0.0, m.commission - m.paid));
  // fullyPaid() tests m_left, so that must be set first.
  m.unpaid = m.fullyPaid() ? 0.0 : m.m_left;
  return m;
}

QString CommissionMoney::status() const {
  if (fullyPaid()) return QStringLiteral("paid");
  return paid > 0.0 ? QStringLiteral("partial") : QStringLiteral("pending");
}
