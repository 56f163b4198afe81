// The commission settlement voucher and the payout statement: printable
// pages that print themselves once the browser has loaded them. Amounts are
// always in rupees, whatever the lab's currency.
#include "models/commission_money.h"
#include "services/print/print_service.h"

#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "services/print/print_palette.h"

#include <QDir>
#include <QLocale>

namespace {

// Built on the first call and shared afterwards. Dates formatted through it get English month
// names and AM/PM, whatever language the machine is set to.
const QLocale &usLocale() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// The result is joined into the pages without escaping, which holds because it is made only from
// the sign and a formatted number.
QString rupees(double amount) { return QStringLiteral("\u20B9") + NumberText::fixed(amount, 2); }

// A text that is absent or empty takes the placeholder.
QString orPlaceholder(const std::optional<QString> &text, const QString &placeholder) {
  // Only a truly empty text counts as missing; one made of spaces is kept. The result is plain
  // text, so callers still escape it, placeholder included.
  return text && !text->isEmpty() ? *text : placeholder;
}

// A value of an instalment object as text, or the placeholder when missing.
QString entryText(const Json &entry, std::string_view key, const QString &placeholder) {
  // Only a null value takes the placeholder. Unlike orPlaceholder, there is no test for an empty
  // text here.
  const Json &v = jsonAt(entry, key);
  return v.is_null() ? placeholder : jsonTextForm(v);
}

// Waiting for the load event lets images and styles arrive before the print dialog opens. Both
// page builders append this just before closing the body.
const char *const kPrintScript = "<script>window.addEventListener('load', function () { window.print(); });</script>";

// The $ names are not CSS: the text must pass through PrintPalette::withHues before it goes into a
// page. The details table and the instalment table share these rules, so a change to th alters the
// row labels of the first and the column headings of the second.
const char *const kVoucherStyle =
    "<style>"
    "body{font-family:'Segoe UI',Arial,Helvetica,sans-serif;padding:25px;color:$slate800;}"
    ".header{text-align:center;border-bottom:2px solid $teal600;padding-bottom:12px;margin-bottom:18px;}"
    ".header h2{margin:0 0 6px 0;font-size:20px;color:$teal700;}"
    ".badge{display:inline-block;padding:3px 12px;border-radius:999px;font-size:12px;font-weight:700;"
    "color:$sky700;background:$sky100;}"
    "table{width:100%;border-collapse:collapse;font-size:13px;}"
    "th,td{padding:8px 10px;border-bottom:1px solid $slate200;text-align:left;}"
    "th{background:$slate50;color:$slate500;width:38%;font-weight:600;}"
    ".amount-row td{font-size:17px;font-weight:700;color:$teal600;}"
    ".sign-row{display:flex;justify-content:space-between;margin-top:36px;}"
    ".sign-box{width:200px;text-align:center;border-top:1px solid $slate400;padding-top:6px;font-size:12px;}"
    "</style>";

// Also needs PrintPalette::withHues before use. In this page th is only ever a column heading, and
// the flex rule gives the totals in the summary box equal widths.
const char *const kStatementStyle =
    "<style>"
    "body{font-family:'Segoe UI',Arial,Helvetica,sans-serif;padding:24px;font-size:12.5px;color:$slate800;}"
    "h2{margin:0 0 4px 0;color:$teal700;}"
    ".sub{color:$slate500;margin-bottom:14px;}"
    ".sum{display:flex;gap:16px;background:$slate50;border:1px solid $slate300;border-radius:6px;padding:10px 14px;"
    "margin-bottom:14px;}"
    ".sum>div{flex:1;}"
    "table{width:100%;border-collapse:collapse;}"
    "th,td{padding:7px 8px;border-bottom:1px solid $slate200;text-align:left;}"
    "th{font-size:11px;text-transform:uppercase;color:$slate600;background:$slate100;}"
    ".badge{display:inline-block;padding:2px 8px;border-radius:999px;background:$slate200;font-size:11px;"
    "font-weight:600;}"
    "</style>";

// The voucher's head: the lab, the voucher's status and its last payment.
void voucherHead(QString &h, const DoctorCommissionModel &c, const LabSession &session) {
  using P = DesktopPrintService;
  const QString id = QString::number(c.id);
  // A stored payment date is printed exactly as it stands. Without one, or with an empty one,
  // today's date is used in a form such as 05 Mar 2025.
  const QString lastPayment = c.paidAt && !c.paidAt->isEmpty()
                                  ? *c.paidAt
                                  : usLocale().toString(Clock::now().date(), QStringLiteral("dd MMM yyyy"));
  // Colours are filled in on the fixed fragments alone, before any record text is joined on, so a
  // name containing a $ word is never mistaken for a colour. The body opened here is closed by
  // buildCommissionVoucherHtml.
  h += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Commission Payout Voucher #") + id +
       QStringLiteral("</title>") + PrintPalette::withHues(kVoucherStyle) + QStringLiteral("</head><body>");
  h += QStringLiteral("<div class=\"header\"><h2>") + P::esc(session.lab.name) + QStringLiteral("</h2>");
  h += QStringLiteral("<div class=\"badge\">DOCTOR COMMISSION SETTLEMENT VOUCHER (") + P::esc(c.status.toUpper()) +
       QStringLiteral(")</div>");
  // The two closing tags at the end belong to this line's own div and to the header div opened
  // above.
  h += PrintPalette::withHues("<div style=\"font-size:12px;color:$slate500;margin-top:4px;\">Voucher #") + id +
       QStringLiteral(" &bull; Last Payment: ") + P::esc(lastPayment) + QStringLiteral("</div></div>");
}

// Who is paid for which patient's bill, and the commission's money by the
// commission money rule.
void voucherDetails(QString &h, const DoctorCommissionModel &c) {
  using P = DesktopPrintService;
  // Used only for the remaining due and its colour; the bill, earned and paid amounts come
  // straight from the record.
  const CommissionMoney money = CommissionMoney::of(c);
  // Absent and empty become the same here, so a single isEmpty test below decides whether the
  // brackets are written.
  const QString clinic = c.doctorClinicHospitalName.value_or(QString());
  // The value goes in as ready HTML, so callers must escape every record text before passing it.
  // Labels are inserted unescaped too and must be fixed Latin-1 text. A null rowClass gives a
  // plain row.
  const auto row = [&h](const char *label, const QString &valueHtml, const char *rowClass = nullptr) {
    h += rowClass ? QStringLiteral("<tr class=\"") + QLatin1String(rowClass) + QStringLiteral("\">")
                  : QStringLiteral("<tr>");
    h += QStringLiteral("<th>") + QLatin1String(label) + QStringLiteral("</th><td>") + valueHtml +
         QStringLiteral("</td></tr>");
  };
  h += QStringLiteral("<table>");
  QString doctorCell = QStringLiteral("<b>") + P::esc(orPlaceholder(c.doctorName, QStringLiteral("Referral Doctor"))) +
                       QStringLiteral("</b>");
  if (!clinic.isEmpty()) doctorCell += QStringLiteral(" (") + P::esc(clinic) + QStringLiteral(")");
  row("Referral Doctor", doctorCell);
  row("Referred Patient", P::esc(orPlaceholder(c.patientName, QStringLiteral("N/A"))));
  row("Diagnostic Report No", P::esc(orPlaceholder(c.reportNumber, QStringLiteral("N/A"))));
  row("Total Patient Bill", rupees(c.totalBillAmount));
  row("Commission Rate / Share", QStringLiteral("<b>") + P::esc(c.rateLabel()) + QStringLiteral("</b>"));
  row("Total Commission Earned", rupees(c.commissionAmount));
  // The amount-row style targets td only, so the figure is enlarged while its label, a th, keeps
  // the normal look.
  row("Total Paid So Far", rupees(c.paidAmount), "amount-row");
  // The colour is chosen per voucher, green when the money rule says fully paid and red otherwise,
  // so it is taken from ErpHue directly instead of through a $ name.
  row("Remaining Unpaid Due", QStringLiteral("<b style=\"color:") +
                                  ErpHue::css(money.fullyPaid() ? ErpHue::green600 : ErpHue::red600) +
                                  QStringLiteral(";\">") + rupees(money.unpaid) + QStringLiteral("</b>"));
  row("Latest Settlement Ref", P::esc(orPlaceholder(c.paymentReference, QStringLiteral("Cash / Direct Transfer"))));
  h += QStringLiteral("</table>");
}

// The instalments paid so far, when there are any.
void voucherInstalments(QString &h, const DoctorCommissionModel &c) {
  using P = DesktopPrintService;
  // Returning before anything is appended keeps the heading and an empty table off the voucher.
  if (c.paymentHistory.isEmpty()) return;
  h += PrintPalette::withHues("<h4 style=\"margin-top:18px;margin-bottom:6px;font-size:13px;color:$slate600;\">"
                              "PAYMENT INSTALLMENT HISTORY</h4>");
  h += QStringLiteral("<table><tr><th>Date</th><th>Mode</th><th>Reference</th><th>Amount</th></tr>");
  for (const Json &entry : c.paymentHistory) {
    // The amount is turned into text first and then parsed, so a JSON number and a number stored
    // as text take the same path: "250.5" prints as 250.50. If no number comes out, the row is
    // still printed, with 0.00.
    const double amount = NumberText::parseFinite(entryText(entry, "amount", QString())).value_or(0.0);
    h += QStringLiteral("<tr><td>") + P::esc(entryText(entry, "paid_at", QStringLiteral("-"))) +
         QStringLiteral("</td><td>") + P::esc(entryText(entry, "payment_mode", QStringLiteral("Cash"))) +
         QStringLiteral("</td><td>") + P::esc(entryText(entry, "payment_reference", QStringLiteral("-"))) +
         QStringLiteral("</td><td><b>") + rupees(amount) + QStringLiteral("</b></td></tr>");
  }
  h += QStringLiteral("</table>");
}

// The statement's head: the lab, the scope and when it was printed, and the
// scope's totals.
void statementHead(QString &h, const DoctorTransactionData &history, const LabSession &session) {
  using P = DesktopPrintService;
  // The AP marker switches hh to the 12-hour clock, so 14:05 is printed as 02:05 PM.
  const QString printed = usLocale().toString(Clock::now(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
  h += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Commission Transaction History - ") +
       P::esc(history.scopeName) + QStringLiteral("</title>") + PrintPalette::withHues(kStatementStyle) +
       QStringLiteral("</head><body>");
  h +=
      QStringLiteral("<h2>") + P::esc(session.lab.name) + QStringLiteral(" \u2014 Commission Transaction History</h2>");
  h += QStringLiteral("<div class=\"sub\">Scope: <b>") + P::esc(history.scopeName) +
       QStringLiteral("</b> &bull; Printed: ") + P::esc(printed) + QStringLiteral("</div>");
  // The totals and the count are printed as the history carries them. They are not added up from
  // the payment rows, so whoever fills the history must keep the two in agreement.
  h += QStringLiteral("<div class=\"sum\"><div>Total Commission: <b>") + rupees(history.totalCommission) +
       PrintPalette::withHues("</b></div><div>Paid Commission: <b style=\"color:$green700;\">") +
       rupees(history.totalPaid) +
       PrintPalette::withHues("</b></div><div>Unpaid Commission: <b style=\"color:$red700;\">") +
       rupees(history.totalUnpaid) + QStringLiteral("</b></div><div>Transactions: <b>") +
       QString::number(history.transactionCount) + QStringLiteral("</b></div></div>");
}

// One row per payment, numbered in order.
void statementPayments(QString &h, const QList<DoctorTransactionModel> &transactions) {
  using P = DesktopPrintService;
  // This fragment closes the badge and the mode cell and then opens the amount cell, so it must
  // directly follow the payment mode. It is the same for each row and is therefore built once,
  // before the loop.
  const QString amountCell =
      PrintPalette::withHues("</span></td><td style=\"text-align:right;font-weight:700;color:$green700;\">");
  h += QStringLiteral(
      "<table><tr><th>#</th><th>Date &amp; Time</th><th>Doctor</th><th>Report / Patient</th>"
      "<th>Mode</th><th style=\"text-align:right;\">Amount Paid</th><th>Reference &amp; Notes</th></tr>");
  // Raised before use, so the first row is number 1. With no payments the table still appears,
  // with its headings alone.
  int position = 0;
  for (const DoctorTransactionModel &t : transactions) {
    ++position;
    // A payment without a report number is identified by its commission instead: commission 42
    // gives "Entry #42".
    const QString report = t.reportNumber && !t.reportNumber->isEmpty()
                               ? *t.reportNumber
                               : QStringLiteral("Entry #") + QString::number(t.commissionId);
    // Reference and notes are joined as plain text, for example "TX9 — March dues", and escaped
    // together when the row is written.
    QString reference = t.paymentReference.value_or(QStringLiteral("-"));
    if (t.notes && !t.notes->isEmpty()) reference += QStringLiteral(" \u2014 ") + *t.notes;
    h += QStringLiteral("<tr><td>") + QString::number(position) + QStringLiteral("</td><td>") +
         P::esc(t.paidAtFormatted) + QStringLiteral("</td><td><b>") + P::esc(t.doctorName) +
         QStringLiteral("</b></td><td>") + P::esc(report) + QStringLiteral(" (") + P::esc(t.patientName) +
         QStringLiteral(")</td><td><span class=\"badge\">") + P::esc(t.paymentMode) + amountCell + rupees(t.amount) +
         QStringLiteral("</td><td>") + P::esc(reference) + QStringLiteral("</td></tr>");
  }
  h += QStringLiteral("</table>");
}

} // namespace

// Each step appends to the same string, so the order of calls is the order on paper: the head must
// come first because it opens the document, and the closing tags last. No file is touched here.
QString DesktopPrintService::buildCommissionVoucherHtml(const DoctorCommissionModel &commission,
                                                        const LabSession &session) {
  QString h;
  // Room set aside to avoid repeated regrowth; a longer page still fits.
  h.reserve(6000);
  voucherHead(h, commission, session);
  voucherDetails(h, commission);
  voucherInstalments(h, commission);
  h += QStringLiteral("<div class=\"sign-row\"><div class=\"sign-box\">Doctor / Receiver Signature</div>"
                      "<div class=\"sign-box\">Authorized Lab Signatory</div></div>");
  h += QLatin1String(kPrintScript) + QStringLiteral("</body></html>");
  return h;
}

// The arguments are taken by value so that they outlive the wait for the folder, even if the
// caller's own objects are gone by then.
QCoro::Task<QString> DesktopPrintService::writeCommissionVoucherHtml(DoctorCommissionModel commission,
                                                                     LabSession session) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Vouchers"));
  const QString dir = co_await std::move(dirTask);
  // The name depends only on the commission's id, so writing the voucher for commission 17 again
  // replaces Commission_Voucher_17.html with the current state.
  const QString path = QDir(dir).filePath(QStringLiteral("Commission_Voucher_") + QString::number(commission.id) +
                                          QStringLiteral(".html"));
  // The bytes must be UTF-8 because the page's head declares that charset and the rupee sign lies
  // outside Latin-1.
  writeFileFlushed(path, buildCommissionVoucherHtml(commission, session).toUtf8());
  co_return path;
}

// The file is complete before it is opened. A write error leaves through the first wait, so
// nothing is opened then; the outcome of opening is not reported, and the path is returned either
// way.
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
  QString h;
  // The estimate grows with the rows: 50 payments reserve 34000 characters.
  h.reserve(4000 + history.transactions.size() * 600);
  statementHead(h, history, session);
  statementPayments(h, history.transactions);
  h += QLatin1String(kPrintScript) + QStringLiteral("</body></html>");
  return h;
}

// Unlike the voucher, the file is named by the time of writing, so earlier statements stay beside
// it: 14:05:09 on 3 March 2025 gives Commission_Transactions_20250303_140509.html. Names are exact
// to the second, and a second statement within the same one replaces the first.
QCoro::Task<QString> DesktopPrintService::writeDoctorTransactionHistoryHtml(DoctorTransactionData history,
                                                                            LabSession session) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Transactions"));
  const QString dir = co_await std::move(dirTask);
  const QString path =
      QDir(dir).filePath(QStringLiteral("Commission_Transactions_") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".html"));
  writeFileFlushed(path, buildDoctorTransactionHistoryHtml(history, session).toUtf8());
  co_return path;
}

// Follows the voucher's sequence of write, open, return path. Both arguments are moved onward and
// must not be read here after the first call.
QCoro::Task<QString> DesktopPrintService::generateAndOpenDoctorTransactionHistoryHtml(DoctorTransactionData history,
                                                                                      LabSession session) {
  QCoro::Task<QString> writing = writeDoctorTransactionHistoryHtml(std::move(history), std::move(session));
  const QString path = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(path);
  co_await std::move(opening);
  co_return path;
}
