// The bill receipt page.
#include "services/print/print_service.h"

#include "config/build_settings.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "models/patient_records.h"
#include "models/text_util.h"
#include "services/print/print_page_text.h"
#include "services/print/print_palette.h"

#include <QSet>
#include <cmath>

namespace {

using PrintPageText::blank;
using PrintPageText::hidden;
using PrintPageText::num;
using PrintPageText::trimmed;

const char *kBillStyle = R"CSS(
*{box-sizing:border-box;}
html,body{margin:0;padding:0;}
body{background:$gray200;color:$slate900;font-family:"Calibri","Segoe UI","Arial","Helvetica Neue",sans-serif;font-size:12px;}
.d-none{display:none !important;}
.mono{font-family:"Consolas","Courier New",monospace;}
.noprint-toolbar{width:210mm;margin:12px auto 0 auto;padding:8px 12px;background:$white;border:1px solid $slate300;border-radius:8px;display:flex;align-items:center;gap:12px;flex-wrap:wrap;}
.noprint-toolbar .tb-label{font-size:10px;font-weight:800;text-transform:uppercase;color:$slate600;letter-spacing:.5px;}
.noprint-toolbar label{display:inline-flex;align-items:center;gap:4px;cursor:pointer;}
.noprint-toolbar button{margin-left:auto;padding:6px 12px;border-radius:6px;border:1px solid $blue700;background:$blue700;color:$white;font-weight:700;cursor:pointer;}
.bill-wrap{display:flex;justify-content:center;}
.bill-container{width:210mm;min-height:297mm;margin:12px auto;background:$white;border:1px solid $slate300;border-radius:6px;box-shadow:0 2px 10px rgba(15,23,42,.12);display:flex;flex-direction:column;}
.bill-paged-layout{width:100%;border-collapse:collapse;flex:1 0 auto;}
.bill-paged-layout>thead>tr>td,.bill-paged-layout>tbody>tr>td,.bill-paged-layout>tfoot>tr>td{padding:0;vertical-align:top;}
.bill-print-tfoot{display:none;}
.bill-header-banner-wrap,.bill-footer-banner-wrap{width:100%;margin:0;padding:0;line-height:0;}
.bill-header-banner-img{display:block;width:100%;height:%HEADER_H%;object-fit:fill;margin:0;}
.bill-footer-banner-img{display:block;width:100%;height:%FOOTER_H%;object-fit:fill;margin:0;}
.bill-receipt-strip{display:flex;justify-content:space-between;align-items:center;padding:6px 10mm;border-bottom:1px solid $slate300;}
.bill-badge{background:$blue700;color:$white;font-weight:800;font-size:10.5px;padding:3px 8px;border-radius:4px;letter-spacing:.5px;}
.bill-no{font-weight:800;}
.header{display:flex;justify-content:space-between;align-items:flex-start;padding:10px 10mm;border-bottom:3px solid $blue700;}
.header h1{color:$blue700;margin:0 0 4px 0;font-size:22px;}
.header .contact{font-size:10.5px;color:$slate700;line-height:1.5;}
.header .nabl{color:$green600;font-weight:800;}
.header .right{text-align:right;line-height:1.7;}
.bill-content-body{padding:10px 10mm 0 10mm;display:flex;flex-direction:column;}
.meta-grid{display:grid;grid-template-columns:repeat(4,1fr);gap:6px 12px;border:1px solid $slate200;border-radius:6px;padding:8px;background:$slate50;break-inside:avoid;page-break-inside:avoid;}
.meta-grid .label{font-size:9px;font-weight:700;color:$slate500;text-transform:uppercase;}
.meta-grid .value{font-size:11.5px;font-weight:600;}
.status{font-weight:800;text-transform:uppercase;}
.table-tests{width:100%;border-collapse:collapse;margin-top:10px;}
.table-tests th{background:$blue50;border-bottom:2px solid $blue700;font-size:10.5px;padding:5px 6px;text-align:left;}
.table-tests td{border-bottom:1px solid $slate200;padding:5px 6px;font-size:11.5px;}
.table-tests tr{break-inside:avoid;page-break-inside:avoid;}
.empty-row{text-align:center;color:$slate500;}
.billing-summary-table{width:360px;margin:10px 0 0 auto;border-collapse:collapse;break-inside:avoid;page-break-inside:avoid;}
.billing-summary-table td{padding:4px 6px;font-size:11.5px;}
.billing-summary-table td.amount{text-align:right;font-family:"Consolas","Courier New",monospace;}
.billing-summary-table tr.net td{background:$blue50;font-weight:800;border-top:1px solid $blue700;border-bottom:1px solid $blue700;}
.discount td{color:$green600;}
.due td{color:$red600;font-weight:800;}
.paid-full td{color:$green600;font-weight:800;}
.remarks{margin-top:10px;background:$slate50;border:1px solid $slate200;border-radius:6px;padding:6px 8px;}
.signature-row{display:flex;justify-content:space-between;gap:16px;margin-top:auto;padding-top:40px;border-top:1px dashed $slate400;break-inside:avoid;page-break-inside:avoid;}
.signature-row .sig{flex:1;text-align:center;}
.signature-row .line{border-top:1px solid $slate900;margin:28px 10px 4px 10px;}
.signature-row .caption{font-size:10px;color:$slate600;}
@page{size:A4 portrait;margin:0;}
@media print{
  html,body{background:$white !important;color:$black;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
  .noprint,.noprint-toolbar,.d-none{display:none !important;}
  .bill-container{width:100%;margin:0;border:none;border-radius:0;box-shadow:none;min-height:0;display:block;}
  .bill-paged-layout>thead{display:table-header-group;}
  .bill-paged-layout>tfoot.bill-print-tfoot{display:table-footer-group;}
  .bill-receipt-strip{padding:4px 10mm 6px 10mm;}
  .bill-content-body{padding:4mm 10mm 0 10mm;}
  #billFooterSection:not(.d-none){position:fixed;left:0;right:0;bottom:0;width:100%;z-index:1000;}
}
)CSS";

const char *kBillScript = R"JS(
function setShown(id,show){var el=document.getElementById(id);if(!el)return;if(show){el.classList.remove('d-none');}else{el.classList.add('d-none');}}
)JS";

} // namespace

QString DesktopPrintService::fmtMoney(double amount) { return NumberText::groupedFixed(amount, 2); }

QString DesktopPrintService::buildBillHtml(const std::optional<QString> &barcodeOverride, const QString &apiBaseUrl,
                                           const PrintAssetMap &assets, const QList<ReferralDoctorModel> &doctors,
                                           const LabInfo &lab, const DiagnosticReportModel &report) {
  const Json &s = lab.settings;
  const auto headerImg = cachedOrUrl(
      resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(s, "report_header_path")), apiBaseUrl), assets);
  const auto footerImg = cachedOrUrl(
      resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(s, "report_footer_path")), apiBaseUrl), assets);
  const bool headerBanner = resolveHeaderMode(s, headerImg) != QLatin1String("none") && headerImg.has_value();
  const bool footerBanner = resolveFooterMode(s, footerImg) != QLatin1String("none") && footerImg.has_value();
  const bool withHeader = settingBool(s, "print_with_header", true);
  const bool withFooter = settingBool(s, "print_with_footer", true);
  const qint64 headerH = settingInt(s, "header_height_px", 140);
  const qint64 footerH = settingInt(s, "footer_height_px", 80);
  const QString headerHText = headerH < 1 ? QStringLiteral("auto") : num(headerH) + QStringLiteral("px");
  const QString footerHText = footerH < 1 ? QStringLiteral("auto") : num(footerH) + QStringLiteral("px");
  QString footHeight = QStringLiteral("12mm");
  if (footerBanner) footHeight = footerH < 1 ? QStringLiteral("95px") : num(footerH + 15) + QStringLiteral("px");

  const QString currency = lab.currencySymbol();
  const auto money = [&](double v) { return esc(currency) + QLatin1Char(' ') + fmtMoney(v); };
  const QString billDate = formatBillDateTime(report.createdAt);
  const QString address = blank(lab.address) ? QStringLiteral("Main Branch, Diagnostic Facility") : trimmed(lab.address);
  const QString phone = blank(lab.phone) ? BuildSettings::supportPhone() : trimmed(lab.phone);
  const QString email = blank(lab.email) ? BuildSettings::billFallbackEmail() : trimmed(lab.email);
  const QString nabl = trimmed(lab.nablLicenseNumber);

  const std::optional<PatientModel> &patient = report.patient;
  const std::optional<QString> referrer =
      report.referredBy ? report.referredBy : (patient ? patient->referredBy : std::nullopt);
  const QString referredBy = formatReferredBy(referrer, doctors, report.formattedReferredBy);

  const QString statusColour = PrintPalette::paymentStatus(report.paymentStatus);
  QString barcode = trimmed(barcodeOverride);
  if (barcode.isEmpty()) barcode = trimmed(report.barcode);
  if (barcode.isEmpty()) barcode = QStringLiteral("—");

  const ReportMoney figures = report.money();

  // Test rows: one per catalogue test (or per name, or per line).
  QString rows;
  QSet<QString> seen;
  int rowNo = 0;
  for (const DiagnosticReportItemModel &line : report.items) {
    QString key;
    const QString name = unicodeTrim(line.testName).toLower();
    if (line.testCatalogId) {
      key = QStringLiteral("cat_") + num(*line.testCatalogId);
    } else if (!name.isEmpty()) {
      key = QStringLiteral("name_") + name;
    } else {
      key = QStringLiteral("id_") + num(line.id);
    }
    if (seen.contains(key)) continue;
    seen.insert(key);
    ++rowNo;
    const QString testName = blank(line.catalogName) ? line.testName : *line.catalogName;
    QString code = trimmed(line.catalogCode);
    if (code.isEmpty()) code = trimmed(line.testCode);
    if (code.isEmpty()) code = QStringLiteral("—");
    QString dept = trimmed(line.catalogCategory);
    if (dept.isEmpty()) dept = trimmed(line.category);
    if (dept.isEmpty()) dept = QStringLiteral("General");
    const double rate = line.price > 0 ? line.price : line.catalogPrice.value_or(0.0);
    rows += QStringLiteral("<tr><td style=\"text-align:center;\">") + num(rowNo) + QStringLiteral("</td><td><strong>") +
            esc(testName) + QStringLiteral("</strong></td><td class=\"mono\">") + esc(code) +
            QStringLiteral("</td><td>") + esc(dept) +
            QStringLiteral("</td><td class=\"mono\" style=\"text-align:right;font-weight:700;\">") + fmtMoney(rate) +
            QStringLiteral("</td></tr>\n");
  }
  if (rowNo == 0) {
    rows = QStringLiteral("<tr><td colspan=\"5\" class=\"empty-row\">No investigations attached.</td></tr>\n");
  }

  // Totals.
  QString totals;
  const auto row = [&](const QString &cls, const QString &label, const QString &amount) {
    totals += QStringLiteral("<tr") + (cls.isEmpty() ? QString() : QStringLiteral(" class=\"") + cls + QStringLiteral("\"")) +
              QStringLiteral("><td>") + label + QStringLiteral("</td><td class=\"amount\">") + amount +
              QStringLiteral("</td></tr>\n");
  };
  row(QString(), QStringLiteral("Gross Total:"), money(report.totalAmount));
  if (report.discountAmount > 0) {
    QString label = QStringLiteral("Discount Allowed");
    if (!blank(report.discountGivenBy)) label += QStringLiteral(" (By: ") + esc(report.discountGivenBy) + QStringLiteral(")");
    row(QStringLiteral("discount"), label + QLatin1Char(':'), QStringLiteral("- ") + money(report.discountAmount));
  }
  if (report.surchargeAmount > 0) {
    row(QString(), QStringLiteral("Surcharge:"), QStringLiteral("+ ") + money(report.surchargeAmount));
  }
  if (std::abs(report.roundOffAmount) > 0.001) {
    row(QString(), QStringLiteral("Round Off:"),
        (report.roundOffAmount >= 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + money(std::abs(report.roundOffAmount)));
  }
  row(QStringLiteral("net"), QStringLiteral("Net Payable Amount:"), money(figures.net));
  row(QString(), QStringLiteral("Amount Paid (") + esc(report.paymentMode) + QStringLiteral("):"), money(report.paidAmount));
  if (!figures.fullyPaid()) {
    row(QStringLiteral("due"), QStringLiteral("Balance Due:"), money(figures.due));
  } else {
    row(QStringLiteral("paid-full"), QStringLiteral("Balance Due:"), esc(currency) + QStringLiteral(" 0.00 (Fully Paid)"));
  }

  // Header block.
  QString headerBlock;
  if (headerBanner) {
    headerBlock = QStringLiteral("<div class=\"bill-header-banner-wrap\"><img class=\"bill-header-banner-img\" src=\"") +
                  esc(headerImg) + QStringLiteral("\" alt=\"") + esc(lab.name + QStringLiteral(" Header")) +
                  QStringLiteral("\"></div>\n<div class=\"bill-receipt-strip\"><span class=\"bill-badge\">DIAGNOSTIC CASH / "
                                 "CREDIT BILL RECEIPT</span><div style=\"text-align:right;\"><div>BILL NO: <span class=\"mono "
                                 "bill-no\">") +
                  esc(report.reportNumber) + QStringLiteral("</span></div><div>Date: ") + esc(billDate) +
                  QStringLiteral("</div></div></div>\n");
  } else {
    headerBlock = QStringLiteral("<div class=\"header\"><div><h1>") + esc(lab.name) +
                  QStringLiteral("</h1><div class=\"contact\">") + esc(address) + QStringLiteral("<br>Helpline: ") +
                  esc(phone) + QStringLiteral(" | Email: ") + esc(email);
    if (!nabl.isEmpty()) {
      headerBlock += QStringLiteral(" | NABL Accr: <strong class=\"nabl\">") + esc(nabl) + QStringLiteral("</strong>");
    }
    headerBlock += QStringLiteral("</div></div><div class=\"right\"><div><span class=\"bill-badge\">DIAGNOSTIC CASH / CREDIT "
                                  "BILL</span></div><div>BILL NO: <span class=\"mono bill-no\">") +
                   esc(report.reportNumber) + QStringLiteral("</span></div><div>Date: ") + esc(billDate) +
                   QStringLiteral("</div></div></div>\n");
  }

  const auto pair = [](const QString &label, const QString &valueHtml) {
    return QStringLiteral("<div><div class=\"label\">") + label + QStringLiteral("</div><div class=\"value\">") +
           valueHtml + QStringLiteral("</div></div>");
  };
  const QString uhid = patient && !blank(patient->patientId) ? patient->patientId : QStringLiteral("N/A");
  const QString displayName = patient ? patient->displayName() : QString();
  const QString age = patient && !unicodeTrim(patient->ageDisplay()).isEmpty() ? patient->ageDisplay() : QStringLiteral("—");
  const QString gender = patient && !unicodeTrim(patient->gender).isEmpty() ? patient->gender : QStringLiteral("—");
  const QString mobile = patient && !blank(patient->phone) ? trimmed(patient->phone) : QStringLiteral("—");

  QString html;
  html.reserve(32 * 1024);
  QString style = PrintPalette::withHues(kBillStyle);
  style.replace(QStringLiteral("%HEADER_H%"), headerHText).replace(QStringLiteral("%FOOTER_H%"), footerHText);
  html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Bill Receipt - ") +
          esc(report.reportNumber) + QStringLiteral(" - ") + esc(patient ? patient->name : QStringLiteral("Walk-in")) +
          QStringLiteral("</title>\n<style>") + style + QStringLiteral("</style>\n</head>\n<body>\n");

  html += QStringLiteral("<div class=\"noprint noprint-toolbar\"><span class=\"tb-label\">Banner Toggles:</span>");
  if (headerBanner) {
    html += QStringLiteral("<label><input type=\"checkbox\" id=\"toggleBillHeader\"") +
            (withHeader ? QStringLiteral(" checked") : QString()) +
            QStringLiteral(" onchange=\"setShown('billHeaderSection', this.checked)\"> Header Banner (") + num(headerH) +
            QStringLiteral("px)</label>");
  }
  if (footerBanner) {
    html += QStringLiteral("<label><input type=\"checkbox\" id=\"toggleBillFooter\"") +
            (withFooter ? QStringLiteral(" checked") : QString()) +
            QStringLiteral(" onchange=\"setShown('billFooterSection', this.checked)\"> Footer Banner (") + num(footerH) +
            QStringLiteral("px)</label>");
  }
  html += QStringLiteral("<button type=\"button\" onclick=\"window.print()\">Print Bill Receipt</button></div>\n");

  html += QStringLiteral("<div class=\"bill-wrap\"><div class=\"bill-container\">\n<table class=\"bill-paged-layout\">\n"
                         "<thead><tr><td><div id=\"billHeaderSection\" class=\"bill-header-section") +
          hidden(!withHeader) + QStringLiteral("\">") + headerBlock + QStringLiteral("</div></td></tr></thead>\n");
  html += QStringLiteral("<tfoot class=\"bill-print-tfoot\"><tr><td style=\"height:") + footHeight +
          QStringLiteral(";\"></td></tr></tfoot>\n");
  html += QStringLiteral("<tbody><tr><td><div class=\"bill-content-body\">\n<div class=\"meta-grid\">") +
          pair(QStringLiteral("Patient UHID"), esc(uhid)) +
          pair(QStringLiteral("Patient Name"),
               esc(unicodeTrim(displayName).isEmpty() ? QStringLiteral("Walk-in Patient") : displayName)) +
          pair(QStringLiteral("Age / Gender"), esc(age) + QStringLiteral(" / ") + esc(gender)) +
          pair(QStringLiteral("Mobile No."), esc(mobile)) + pair(QStringLiteral("Ref. By Doctor"), esc(referredBy)) +
          pair(QStringLiteral("Payment Mode"), esc(report.paymentMode)) +
          pair(QStringLiteral("Payment Status"), QStringLiteral("<span class=\"status\" style=\"color:") + statusColour +
                                                     QStringLiteral(";\">") + esc(report.paymentStatus) +
                                                     QStringLiteral("</span>")) +
          pair(QStringLiteral("Barcode / Sample No."), QStringLiteral("<span class=\"mono\">") + esc(barcode) +
                                                           QStringLiteral("</span>")) +
          QStringLiteral("</div>\n");
  html += QStringLiteral("<table class=\"table-tests\"><thead><tr><th style=\"width:40px;text-align:center;\">#</th>"
                         "<th>Investigation / Test Name</th><th style=\"width:120px;\">Test Code</th>"
                         "<th style=\"width:140px;\">Department</th><th style=\"width:110px;text-align:right;\">Standard Rate (") +
          esc(currency) + QStringLiteral(")</th></tr></thead>\n<tbody>\n") + rows + QStringLiteral("</tbody></table>\n");
  html += QStringLiteral("<table class=\"billing-summary-table\">\n") + totals + QStringLiteral("</table>\n");
  if (!blank(report.clinicalNotes)) {
    html += QStringLiteral("<div class=\"remarks\"><strong>Remarks / Notes:</strong> ") + esc(report.clinicalNotes) +
            QStringLiteral("</div>\n");
  }
  html += QStringLiteral("<div class=\"signature-row\">"
                         "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Patient / Attendant Signature</div></div>"
                         "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Cashier / Billing Desk</div></div>"
                         "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Authorized Signatory / Lab Seal</div></div>"
                         "</div>\n</div></td></tr></tbody>\n</table>\n");
  if (footerBanner) {
    html += QStringLiteral("<div id=\"billFooterSection\" class=\"bill-footer-section") + hidden(!withFooter) +
            QStringLiteral("\"><div class=\"bill-footer-banner-wrap\"><img class=\"bill-footer-banner-img\" src=\"") +
            esc(footerImg) + QStringLiteral("\" alt=\"") + esc(lab.name + QStringLiteral(" Footer")) +
            QStringLiteral("\"></div></div>\n");
  } else {
    html += QStringLiteral("<div id=\"billFooterSection\" class=\"bill-footer-section d-none\"></div>\n");
  }
  html += QStringLiteral("</div></div>\n<script>") + QString::fromUtf8(kBillScript) +
          QStringLiteral("</script>\n</body>\n</html>\n");
  return html;
}

QCoro::Task<QString> DesktopPrintService::writeBillHtml(std::optional<QString> barcodeOverride, QString apiBaseUrl,
                                                        QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                        DiagnosticReportModel report) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Bills"));
  const QString dir = co_await std::move(dirTask);
  const QString file = dir + QStringLiteral("/Bill_") + safeFileToken(report.reportNumber) + QStringLiteral(".html");
  QCoro::Task<PrintAssetMap> assetsTask = resolvePrintAssetCache(lab, apiBaseUrl);
  const PrintAssetMap assets = co_await std::move(assetsTask);
  writeFileFlushed(file, buildBillHtml(barcodeOverride, apiBaseUrl, assets, doctors, lab, report).toUtf8());
  co_return file;
}

QCoro::Task<QString> DesktopPrintService::generateAndOpenBillHtml(std::optional<QString> barcodeOverride,
                                                                  QString apiBaseUrl, QList<ReferralDoctorModel> doctors,
                                                                  LabInfo lab, DiagnosticReportModel report) {
  QCoro::Task<QString> writing = writeBillHtml(std::move(barcodeOverride), std::move(apiBaseUrl), std::move(doctors),
                                               std::move(lab), std::move(report));
  const QString file = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(file);
  co_await std::move(opening);
  co_return file;
}
