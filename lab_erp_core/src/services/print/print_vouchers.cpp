// The commission settlement voucher and the payout statement: printable
// pages that print themselves once the browser has loaded them. Amounts are
// always in rupees, whatever the lab's currency.
#include "models/commission_money.h"
#include "services/print/print_service.h"

#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/number_text.h"

#include <QDir>
#include <QLocale>

namespace {

const QLocale &usLocale() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

QString rupees(double amount) { return QStringLiteral("\u20B9") + NumberText::fixed(amount, 2); }

// A text that is absent or empty takes the placeholder.
QString orPlaceholder(const std::optional<QString> &text, const QString &placeholder) {
  return text && !text->isEmpty() ? *text : placeholder;
}

// A value of an instalment object as text, or the placeholder when missing.
QString entryText(const Json &entry, std::string_view key, const QString &placeholder) {
  const Json &v = jsonAt(entry, key);
  return v.is_null() ? placeholder : jsonTextForm(v);
}

const char *const kPrintScript = "<script>window.addEventListener('load', function () { window.print(); });</script>";

const char *const kVoucherStyle =
    "<style>"
    "body{font-family:'Segoe UI',Arial,Helvetica,sans-serif;padding:25px;color:#1e293b;}"
    ".header{text-align:center;border-bottom:2px solid #0d9488;padding-bottom:12px;margin-bottom:18px;}"
    ".header h2{margin:0 0 6px 0;font-size:20px;color:#0f766e;}"
    ".badge{display:inline-block;padding:3px 12px;border-radius:999px;font-size:12px;font-weight:700;"
    "color:#0369a1;background:#e0f2fe;}"
    "table{width:100%;border-collapse:collapse;font-size:13px;}"
    "th,td{padding:8px 10px;border-bottom:1px solid #e2e8f0;text-align:left;}"
    "th{background:#f8fafc;color:#64748b;width:38%;font-weight:600;}"
    ".amount-row td{font-size:17px;font-weight:700;color:#0d9488;}"
    ".sign-row{display:flex;justify-content:space-between;margin-top:36px;}"
    ".sign-box{width:200px;text-align:center;border-top:1px solid #94a3b8;padding-top:6px;font-size:12px;}"
    "</style>";

const char *const kStatementStyle =
    "<style>"
    "body{font-family:'Segoe UI',Arial,Helvetica,sans-serif;padding:24px;font-size:12.5px;color:#1e293b;}"
    "h2{margin:0 0 4px 0;color:#0f766e;}"
    ".sub{color:#64748b;margin-bottom:14px;}"
    ".sum{display:flex;gap:16px;background:#f8fafc;border:1px solid #cbd5e1;border-radius:6px;padding:10px 14px;"
    "margin-bottom:14px;}"
    ".sum>div{flex:1;}"
    "table{width:100%;border-collapse:collapse;}"
    "th,td{padding:7px 8px;border-bottom:1px solid #e2e8f0;text-align:left;}"
    "th{font-size:11px;text-transform:uppercase;color:#475569;background:#f1f5f9;}"
    ".badge{display:inline-block;padding:2px 8px;border-radius:999px;background:#e2e8f0;font-size:11px;"
    "font-weight:600;}"
    "</style>";

} // namespace

QString DesktopPrintService::buildCommissionVoucherHtml(const DoctorCommissionModel &commission,
                                                        const LabSession &session) {
  const DoctorCommissionModel &c = commission;
  const QString id = QString::number(c.id);
  const QString status = c.status.toUpper();
  const QString lastPayment = c.paidAt && !c.paidAt->isEmpty()
                                  ? *c.paidAt
                                  : usLocale().toString(Clock::now().date(), QStringLiteral("dd MMM yyyy"));
  const double due = CommissionMoney::of(c).unpaid;
  const QString clinic = c.doctorClinicHospitalName.value_or(QString());

  QString h;
  h.reserve(6000);
  h += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Commission Payout Voucher #") +
       id + QStringLiteral("</title>") + QLatin1String(kVoucherStyle) + QStringLiteral("</head><body>");
  h += QStringLiteral("<div class=\"header\"><h2>") + esc(session.lab.name) + QStringLiteral("</h2>");
  h += QStringLiteral("<div class=\"badge\">DOCTOR COMMISSION SETTLEMENT VOUCHER (") + esc(status) +
       QStringLiteral(")</div>");
  h += QStringLiteral("<div style=\"font-size:12px;color:#64748b;margin-top:4px;\">Voucher #") + id +
       QStringLiteral(" &bull; Last Payment: ") + esc(lastPayment) + QStringLiteral("</div></div>");

  const auto row = [&h](const char *label, const QString &valueHtml, const char *rowClass = nullptr) {
    h += rowClass ? QStringLiteral("<tr class=\"") + QLatin1String(rowClass) + QStringLiteral("\">")
                  : QStringLiteral("<tr>");
    h += QStringLiteral("<th>") + QLatin1String(label) + QStringLiteral("</th><td>") + valueHtml +
         QStringLiteral("</td></tr>");
  };
  h += QStringLiteral("<table>");
  QString doctorCell = QStringLiteral("<b>") + esc(orPlaceholder(c.doctorName, QStringLiteral("Referral Doctor"))) +
                       QStringLiteral("</b>");
  if (!clinic.isEmpty()) doctorCell += QStringLiteral(" (") + esc(clinic) + QStringLiteral(")");
  row("Referral Doctor", doctorCell);
  row("Referred Patient", esc(orPlaceholder(c.patientName, QStringLiteral("N/A"))));
  row("Diagnostic Report No", esc(orPlaceholder(c.reportNumber, QStringLiteral("N/A"))));
  row("Total Patient Bill", rupees(c.totalBillAmount));
  row("Commission Rate / Share", QStringLiteral("<b>") + esc(c.rateLabel()) + QStringLiteral("</b>"));
  row("Total Commission Earned", rupees(c.commissionAmount));
  row("Total Paid So Far", rupees(c.paidAmount), "amount-row");
  row("Remaining Unpaid Due", QStringLiteral("<b style=\"color:") +
                                  (due > 0 ? QStringLiteral("#dc2626") : QStringLiteral("#16a34a")) +
                                  QStringLiteral(";\">") + rupees(due) + QStringLiteral("</b>"));
  row("Latest Settlement Ref", esc(orPlaceholder(c.paymentReference, QStringLiteral("Cash / Direct Transfer"))));
  h += QStringLiteral("</table>");

  if (!c.paymentHistory.isEmpty()) {
    h += QStringLiteral("<h4 style=\"margin-top:18px;margin-bottom:6px;font-size:13px;color:#475569;\">"
                        "PAYMENT INSTALLMENT HISTORY</h4>");
    h += QStringLiteral("<table><tr><th>Date</th><th>Mode</th><th>Reference</th><th>Amount</th></tr>");
    for (const Json &entry : c.paymentHistory) {
      const double amount =
          NumberText::parseFinite(entryText(entry, "amount", QString())).value_or(0.0);
      h += QStringLiteral("<tr><td>") + esc(entryText(entry, "paid_at", QStringLiteral("-"))) +
           QStringLiteral("</td><td>") + esc(entryText(entry, "payment_mode", QStringLiteral("Cash"))) +
           QStringLiteral("</td><td>") + esc(entryText(entry, "payment_reference", QStringLiteral("-"))) +
           QStringLiteral("</td><td><b>") + rupees(amount) + QStringLiteral("</b></td></tr>");
    }
    h += QStringLiteral("</table>");
  }

  h += QStringLiteral("<div class=\"sign-row\"><div class=\"sign-box\">Doctor / Receiver Signature</div>"
                      "<div class=\"sign-box\">Authorized Lab Signatory</div></div>");
  h += QLatin1String(kPrintScript) + QStringLiteral("</body></html>");
  return h;
}

QCoro::Task<QString> DesktopPrintService::writeCommissionVoucherHtml(DoctorCommissionModel commission,
                                                                     LabSession session) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Vouchers"));
  const QString dir = co_await std::move(dirTask);
  const QString path = QDir(dir).filePath(QStringLiteral("Commission_Voucher_") + QString::number(commission.id) +
                                          QStringLiteral(".html"));
  writeFileFlushed(path, buildCommissionVoucherHtml(commission, session).toUtf8());
  co_return path;
}

QCoro::Task<QString> DesktopPrintService::generateAndOpenCommissionVoucherHtml(DoctorCommissionModel commission,
                                                                               LabSession session) {
  QCoro::Task<QString> writing = writeCommissionVoucherHtml(std::move(commission), std::move(session));
  const QString path = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(path);
  co_await std::move(opening);
  co_return path;
}

QString DesktopPrintService::buildDoctorTransactionHistoryHtml(const DoctorTransactionData &history,
                                                               const LabSession &session) {
  const QString printed = usLocale().toString(Clock::now(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
  QString h;
  h.reserve(4000 + history.transactions.size() * 600);
  h += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Commission Transaction History - ") +
       esc(history.scopeName) + QStringLiteral("</title>") + QLatin1String(kStatementStyle) +
       QStringLiteral("</head><body>");
  h += QStringLiteral("<h2>") + esc(session.lab.name) + QStringLiteral(" \u2014 Commission Transaction History</h2>");
  h += QStringLiteral("<div class=\"sub\">Scope: <b>") + esc(history.scopeName) + QStringLiteral("</b> &bull; Printed: ") +
       esc(printed) + QStringLiteral("</div>");
  h += QStringLiteral("<div class=\"sum\"><div>Total Commission: <b>") + rupees(history.totalCommission) +
       QStringLiteral("</b></div><div>Paid Commission: <b style=\"color:#15803d;\">") + rupees(history.totalPaid) +
       QStringLiteral("</b></div><div>Unpaid Commission: <b style=\"color:#b91c1c;\">") + rupees(history.totalUnpaid) +
       QStringLiteral("</b></div><div>Transactions: <b>") + QString::number(history.transactionCount) +
       QStringLiteral("</b></div></div>");
  h += QStringLiteral("<table><tr><th>#</th><th>Date &amp; Time</th><th>Doctor</th><th>Report / Patient</th>"
                      "<th>Mode</th><th style=\"text-align:right;\">Amount Paid</th><th>Reference &amp; Notes</th></tr>");
  int position = 0;
  for (const DoctorTransactionModel &t : history.transactions) {
    ++position;
    const QString report = t.reportNumber && !t.reportNumber->isEmpty()
                               ? *t.reportNumber
                               : QStringLiteral("Entry #") + QString::number(t.commissionId);
    QString reference = t.paymentReference.value_or(QStringLiteral("-"));
    if (t.notes && !t.notes->isEmpty()) reference += QStringLiteral(" \u2014 ") + *t.notes;
    h += QStringLiteral("<tr><td>") + QString::number(position) + QStringLiteral("</td><td>") +
         esc(t.paidAtFormatted) + QStringLiteral("</td><td><b>") + esc(t.doctorName) + QStringLiteral("</b></td><td>") +
         esc(report) + QStringLiteral(" (") + esc(t.patientName) + QStringLiteral(")</td><td><span class=\"badge\">") +
         esc(t.paymentMode) +
         QStringLiteral("</span></td><td style=\"text-align:right;font-weight:700;color:#15803d;\">") +
         rupees(t.amount) + QStringLiteral("</td><td>") + esc(reference) + QStringLiteral("</td></tr>");
  }
  h += QStringLiteral("</table>") + QLatin1String(kPrintScript) + QStringLiteral("</body></html>");
  return h;
}

QCoro::Task<QString> DesktopPrintService::writeDoctorTransactionHistoryHtml(DoctorTransactionData history,
                                                                            LabSession session) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Transactions"));
  const QString dir = co_await std::move(dirTask);
  const QString path = QDir(dir).filePath(QStringLiteral("Commission_Transactions_") +
                                          Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                          QStringLiteral(".html"));
  writeFileFlushed(path, buildDoctorTransactionHistoryHtml(history, session).toUtf8());
  co_return path;
}

QCoro::Task<QString> DesktopPrintService::generateAndOpenDoctorTransactionHistoryHtml(DoctorTransactionData history,
                                                                                      LabSession session) {
  QCoro::Task<QString> writing = writeDoctorTransactionHistoryHtml(std::move(history), std::move(session));
  const QString path = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(path);
  co_await std::move(opening);
  co_return path;
}
