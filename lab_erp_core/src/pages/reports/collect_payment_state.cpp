/*
 * Prefills the collect-payment dialog from a report's balance due and turns the typed amount back
 * into a number to record.
 */
#include "pages/reports/collect_payment_state.h"

#include "models/number_text.h"

CollectPaymentState CollectPaymentState::forReport(const DiagnosticReportModel &report) {
  CollectPaymentState s;
  s.reportId = report.id;
  s.title = QStringLiteral("Collect Payment — #") + report.reportNumber;
  s.amountText = NumberText::wholeOrFixed(report.balanceDue(), 2);
  return s;
}

const QStringList &CollectPaymentState::paymentModes() {
  static const QStringList modes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
                                 QStringLiteral("Net Banking")};
  return modes;
}

void CollectPaymentState::choosePaymentMode(const QString &mode) {
  paymentMode = mode.isEmpty() ? QStringLiteral("Cash") : mode;
}

std::optional<double> CollectPaymentState::amountToRecord() const {
  const std::optional<double> amount = NumberText::parseFinite(amountText);
  // The empty result is tested first, since *amount may be read only when a value is there; a
  // number of 0 or below is then refused as well.
  if (!amount || *amount <= 0) return std::nullopt;
  return amount;
}
