/*
 * Flattens one report into the display values of a table row, in a single pass with no lookups
 * outside the report. Texts, badge kinds and button flags are settled here, so two rows can be
 * compared value by value. Statuses are matched without regard to case, and an unknown one falls
 * to the earliest stage or to "Due" instead of failing.
 */
#include "pages/reports/report_row.h"

#include "models/number_text.h"
#include "pages/reports/reports_screen_state.h"

#include <algorithm>

namespace {

bool is(const QString &status, QLatin1StringView value) { return status.compare(value, Qt::CaseInsensitive) == 0; }

// Keeps the order of first appearance, which decides the names that become chips. The comparison
// is exact, so "CBC" and "cbc" are two names.
QStringList distinctTestNames(const QList<DiagnosticReportItemModel> &items) {
  QStringList names;
  for (const DiagnosticReportItemModel &item : items)
    if (!names.contains(item.testName)) names.append(item.testName);
  return names;
}

} // namespace

ReportRow ReportRow::forReport(const DiagnosticReportModel &r, const QString &currency) {
  ReportRow row;
  row.reportId = r.id;

  row.reportNumber = r.reportNumber;
  row.dateText = ReportsScreenState::formatDateTime(r.sampleCollectedAt ? r.sampleCollectedAt : r.createdAt);
  if (r.branchName && !r.branchName->isEmpty()) row.branchName = r.branchName;

  if (r.patient) {
    row.patientName = r.patient->name;
    row.uhid = r.patient->patientId;
    row.ageGender = QString::number(r.patient->age) + QLatin1Char(' ') + r.patient->ageUnit + QStringLiteral(" / ") +
                    r.patient->gender;
  } else {
    row.patientName = QStringLiteral("Unknown Patient");
    row.uhid = QStringLiteral("N/A");
    row.ageGender = QStringLiteral("- Yrs / -");
  }
  if (r.referredBy && !r.referredBy->trimmed().isEmpty()) row.referrer = QStringLiteral("Ref: ") + *r.referredBy;

  const QStringList names = distinctTestNames(r.items);
  // For the names A, B, C, D and E the chips are A, B and C, the extra chip reads "+2 more" and
  // its tooltip "D, E". With three names or fewer, mid() returns them all and no extra chip is
  // set.
  row.testChips = names.mid(0, 3);
  if (names.size() > 3) {
    row.moreChip = QStringLiteral("+%1 more").arg(names.size() - 3);
    row.moreTooltip = names.mid(3).join(QStringLiteral(", "));
  }
  row.analytesText = QStringLiteral("%1 Analytes").arg(r.items.size());

  if (is(r.status, QLatin1StringView("verified")) || is(r.status, QLatin1StringView("approved"))) {
    row.stage = ReportStageLook::verified;
    row.stageText = QStringLiteral("Verified");
  } else if (is(r.status, QLatin1StringView("completed"))) {
    row.stage = ReportStageLook::completed;
    row.stageText = QStringLiteral("Completed");
  } else if (is(r.status, QLatin1StringView("in_progress")) || is(r.status, QLatin1StringView("processing"))) {
    row.stage = ReportStageLook::testing;
    row.stageText = QStringLiteral("Testing...");
  } else {
    // The branch for "sample_collected" and also for any status not named above.
    row.stage = ReportStageLook::sampleIn;
    row.stageText = QStringLiteral("Sample In");
  }
  // Narrower than the badge: an "approved" report also reads "Verified", but gets neither the
  // reported time nor the outlined findings button.
  const bool verifiedOnly = is(r.status, QLatin1StringView("verified"));
  if (verifiedOnly && r.reportedAt && !r.reportedAt->isEmpty())
    row.verifiedTime = ReportsScreenState::formatDateTime(r.reportedAt, true);

  row.netText = NumberText::currency(currency, r.money().net, 2);
  // A total of 500 with 100 off shows the 500 struck through and a note of the form "(-₹100)";
  // without a discount both stay unset.
  if (r.discountAmount > 0) {
    row.struckTotal = NumberText::currency(currency, r.totalAmount, 2);
    row.discountNote = QStringLiteral("(-") + NumberText::currency(currency, r.discountAmount, 0) + QLatin1Char(')');
  }
  const QString dueAmount = NumberText::currency(currency, r.balanceDue(), 0);
  if (is(r.paymentStatus, QLatin1StringView("paid"))) {
    row.payment = ReportPaymentLook::paid;
    row.paymentText = QStringLiteral("Paid");
  } else if (is(r.paymentStatus, QLatin1StringView("partial"))) {
    row.payment = ReportPaymentLook::partial;
    row.paymentText = QStringLiteral("Partial (Due ") + dueAmount + QLatin1Char(')');
  } else {
    // Anything other than "paid" or "partial" ends here, an empty payment status included.
    row.payment = ReportPaymentLook::due;
    row.paymentText = QStringLiteral("Due ") + dueAmount;
  }

  row.findingsOutlined = verifiedOnly;
  // Follows the computed balance and not the payment status, and stays off while the report is
  // still pending locally.
  row.canCollect = r.balanceDue() > 0 && !r.isLocalPending;
  row.canDelete = !r.isLocalPending;
  const QString phone = r.patient && r.patient->phone ? *r.patient->phone : QString();
  // Only the blank test trims; the tooltip shows the number as stored.
  row.whatsAppTooltip = phone.trimmed().isEmpty()
                            ? QStringLiteral("Dispatch Report on WhatsApp")
                            : QStringLiteral("Dispatch Report on WhatsApp (") + phone + QLatin1Char(')');
  return row;
}
