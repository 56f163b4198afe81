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

// The $ names are colours that PrintPalette::withHues fills in, and the two %..._H% marks take the
// banner heights in documentHead. On screen the table's foot is hidden; in print it becomes a
// repeating footer group that keeps space free, and the footer banner is fixed over that space.
// The d-none rule is !important so that a section switched off on screen stays off on paper.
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
.bill-container{width:210mm;min-height:297mm;margin:12px auto;background:$white;border:1px solid $slate300;border-radius:6px;box-shadow:0 2px 10px $slate900@.12;display:flex;flex-direction:column;}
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

// Called by the toolbar's checkboxes with the id of a section. An id that is not on the page is
// ignored.
const char *kBillScript = R"JS(
function setShown(id,show){var el=document.getElementById(id);if(!el)return;if(show){el.classList.remove('d-none');}else{el.classList.add('d-none');}}
)JS";

} // namespace

// Two decimals and no currency symbol; callers that want the symbol put it in front themselves.
QString DesktopPrintService::fmtMoney(double amount) { return NumberText::groupedFixed(amount, 2); }

// ---- The page ----
// Written block by block, top to bottom, as the report page is; every text
// of the report or the lab goes through esc().

// What the lab's print settings make of the bill, read once for every block.
struct BillPageBlocks {
  // Filled once by layout() and then only read, so that the toolbar, the banners and the space at
  // the page's foot all agree on the same heights and choices.
  struct Layout {
    std::optional<QString> headerImg, footerImg;
    // A banner flag is true only when its image has a value, so the blocks that test the flag can
    // use the image without a further check.
    bool headerBanner = false, footerBanner = false; // drawn at all
    bool withHeader = true, withFooter = true;       // shown when the page opens
    // In CSS pixels; anything below 1 means that the image keeps its natural height.
    qint64 headerH = 0, footerH = 0;
    QString headerHText, footerHText; // the banners' CSS heights
    QString footHeight;               // the room a printed page keeps at its foot
    // Held as plain text, so each block has to pass it through esc() when writing it.
    QString currency;
  };

  static Layout layout(const QString &apiBaseUrl, const PrintAssetMap &assets, const LabInfo &lab);
  static void documentHead(QString &out, const Layout &page, const DiagnosticReportModel &report);
  static void toolbar(QString &out, const Layout &page);
  // Returns its HTML instead of appending it, because buildBillHtml sets it inside the table's
  // head cell in the middle of an expression.
  static QString letterhead(const Layout &page, const LabInfo &lab, const DiagnosticReportModel &report);
  static void patientGrid(QString &out, const std::optional<QString> &barcodeOverride,
                          const QList<ReferralDoctorModel> &doctors, const DiagnosticReportModel &report);
  static void testsTable(QString &out, const Layout &page, const QList<DiagnosticReportItemModel> &items);
  static void totals(QString &out, const Layout &page, const DiagnosticReportModel &report);
  static void remarksAndSignatures(QString &out, const DiagnosticReportModel &report);
  static void footerSection(QString &out, const Layout &page, const LabInfo &lab);
};

// Gathers the image, mode, height and currency choices from the lab and its settings. It does no
// waiting of its own: the asset map must already be complete when it is called.
BillPageBlocks::Layout BillPageBlocks::layout(const QString &apiBaseUrl, const PrintAssetMap &assets,
                                              const LabInfo &lab) {
  using P = DesktopPrintService;
  const Json &s = lab.settings;
  Layout page;
  page.headerImg = P::cachedOrUrl(
      P::resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(s, "report_header_path")), apiBaseUrl), assets);
  page.footerImg = P::cachedOrUrl(
      P::resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(s, "report_footer_path")), apiBaseUrl), assets);
  // Two things are needed for a banner: a mode other than "none" and an image. If either is
  // missing, letterhead() writes the lab's name and contacts instead, and the toolbar leaves out
  // the switch.
  page.headerBanner = P::resolveHeaderMode(s, page.headerImg) != QLatin1String("none") && page.headerImg.has_value();
  page.footerBanner = P::resolveFooterMode(s, page.footerImg) != QLatin1String("none") && page.footerImg.has_value();
  // These two set only the state in which the page opens. A banner that starts hidden is still
  // written into the page, so that its checkbox can bring it back without building the bill again.
  page.withHeader = P::settingBool(s, "print_with_header", true);
  page.withFooter = P::settingBool(s, "print_with_footer", true);
  page.headerH = P::settingInt(s, "header_height_px", 140);
  page.footerH = P::settingInt(s, "footer_height_px", 80);
  // A height of 140 gives "140px", while 0 or a negative number gives "auto", as a CSS height of
  // 0px would make the image vanish.
  page.headerHText = page.headerH < 1 ? QStringLiteral("auto") : num(page.headerH) + QStringLiteral("px");
  page.footerHText = page.footerH < 1 ? QStringLiteral("auto") : num(page.footerH) + QStringLiteral("px");
  // Without a footer banner, a plain bottom margin is enough, because nothing is fixed over the
  // foot of the printed page.
  page.footHeight = QStringLiteral("12mm");
  if (page.footerBanner) {
    // The banner is taken out of the flow in print, so the table has to keep its height free plus
    // 15px of air: 80 gives 95px and 100 gives 115px. An automatic height is not known here and
    // gets the 95px of the default banner. The space is kept even when the banner opens hidden,
    // since it can be switched on before printing.
    page.footHeight = page.footerH < 1 ? QStringLiteral("95px") : num(page.footerH + 15) + QStringLiteral("px");
  }
  page.currency = lab.currencySymbol();
  return page;
}

// Writes everything up to and including the opening body tag; buildBillHtml closes body and html
// at the very end.
void BillPageBlocks::documentHead(QString &out, const Layout &page, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  // The style is a fresh string for each bill, so putting in one lab's colours and heights never
  // alters the shared template.
  QString style = PrintPalette::withHues(kBillStyle);
  style.replace(QStringLiteral("%HEADER_H%"), page.headerHText).replace(QStringLiteral("%FOOTER_H%"), page.footerHText);
  // The title carries the bill number and the patient's name, with "Walk-in" for a report without
  // a patient. Both go through esc(), since they are free text inside markup.
  out +=
      QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n<title>Bill Receipt - ") +
      P::esc(report.reportNumber) + QStringLiteral(" - ") +
      P::esc(report.patient ? report.patient->name : QStringLiteral("Walk-in")) + QStringLiteral("</title>\n<style>") +
      style + QStringLiteral("</style>\n</head>\n<body>\n");
}

// The on-screen switches of the banners and the print button.
void BillPageBlocks::toolbar(QString &out, const Layout &page) {
  // The section must be the id of an element on the page, as it goes into the setShown() call. The
  // label is written as it is, which holds because both callers build it from fixed words and a
  // number.
  const auto toggle = [&out](const char *id, bool checked, const char *section, const QString &label) {
    out += QStringLiteral("<label><input type=\"checkbox\" id=\"") + QLatin1String(id) + QStringLiteral("\"") +
           (checked ? QStringLiteral(" checked") : QString()) + QStringLiteral(" onchange=\"setShown('") +
           QLatin1String(section) + QStringLiteral("', this.checked)\"> ") + label + QStringLiteral("</label>");
  };
  out += QStringLiteral("<div class=\"noprint noprint-toolbar\"><span class=\"tb-label\">Banner Toggles:</span>");
  // A switch is offered only for a banner that is drawn. Its checkbox starts from withHeader, the
  // same flag that decides whether the section opens with d-none, so box and page agree from the
  // start.
  if (page.headerBanner) {
    toggle("toggleBillHeader", page.withHeader, "billHeaderSection",
           QStringLiteral("Header Banner (") + num(page.headerH) + QStringLiteral("px)"));
  }
  if (page.footerBanner) {
    toggle("toggleBillFooter", page.withFooter, "billFooterSection",
           QStringLiteral("Footer Banner (") + num(page.footerH) + QStringLiteral("px)"));
  }
  // The whole toolbar, this button included, carries the noprint class and so does not appear on
  // paper.
  out += QStringLiteral("<button type=\"button\" onclick=\"window.print()\">Print Bill Receipt</button></div>\n");
}

// The head of the bill: the lab's banner over a strip with the bill's number
// and date, or the lab's name and contacts beside them.
QString BillPageBlocks::letterhead(const Layout &page, const LabInfo &lab, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  // Worked out before the branch because both forms of the head show it.
  const QString billDate = P::formatBillDateTime(report.createdAt);
  // The banner image is expected to stand for the lab's name and contacts, so this form adds only
  // the strip with the number and date, and returns early.
  if (page.headerBanner) {
    return QStringLiteral("<div class=\"bill-header-banner-wrap\"><img class=\"bill-header-banner-img\" src=\"") +
           P::esc(page.headerImg) + QStringLiteral("\" alt=\"") + P::esc(lab.name + QStringLiteral(" Header")) +
           QStringLiteral("\"></div>\n<div class=\"bill-receipt-strip\"><span class=\"bill-badge\">DIAGNOSTIC CASH / "
                          "CREDIT BILL RECEIPT</span><div style=\"text-align:right;\"><div>BILL NO: <span class=\"mono "
                          "bill-no\">") +
           P::esc(report.reportNumber) + QStringLiteral("</span></div><div>Date: ") + P::esc(billDate) +
           QStringLiteral("</div></div></div>\n");
  }
  // Each contact falls back on its own: a lab with a phone but no address shows its own phone
  // beside the standard address. Blank text counts as missing, not just an absent value.
  const QString address =
      blank(lab.address) ? QStringLiteral("Main Branch, Diagnostic Facility") : trimmed(lab.address);
  const QString phone = blank(lab.phone) ? BuildSettings::supportPhone() : trimmed(lab.phone);
  const QString email = blank(lab.email) ? BuildSettings::billFallbackEmail() : trimmed(lab.email);
  const QString nabl = trimmed(lab.nablLicenseNumber);
  QString h = QStringLiteral("<div class=\"header\"><div><h1>") + P::esc(lab.name) +
              QStringLiteral("</h1><div class=\"contact\">") + P::esc(address) + QStringLiteral("<br>Helpline: ") +
              P::esc(phone) + QStringLiteral(" | Email: ") + P::esc(email);
  // The accreditation has no fallback; a lab without a number gets no such entry at all, not even
  // the separator.
  if (!nabl.isEmpty())
    h += QStringLiteral(" | NABL Accr: <strong class=\"nabl\">") + P::esc(nabl) + QStringLiteral("</strong>");
  h += QStringLiteral("</div></div><div class=\"right\"><div><span class=\"bill-badge\">DIAGNOSTIC CASH / CREDIT "
                      "BILL</span></div><div>BILL NO: <span class=\"mono bill-no\">") +
       P::esc(report.reportNumber) + QStringLiteral("</span></div><div>Date: ") + P::esc(billDate) +
       QStringLiteral("</div></div></div>\n");
  return h;
}

// The grid of who the bill is for, who referred them, how they pay and the
// sample's barcode.
void BillPageBlocks::patientGrid(QString &out, const std::optional<QString> &barcodeOverride,
                                 const QList<ReferralDoctorModel> &doctors, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  const std::optional<PatientModel> &patient = report.patient;
  // The referrer stored on the report wins over the one on the patient's record, so a patient sent
  // by someone else this time shows the right name. With neither, the value stays empty and
  // formatReferredBy decides the text.
  const std::optional<QString> referrer =
      report.referredBy ? report.referredBy.toOptional() : (patient ? patient->referredBy : std::nullopt);
  const QString referredBy = P::formatReferredBy(referrer, doctors, report.formattedReferredBy);
  // The first barcode that is not blank wins: the caller's override, then the report's own, then a
  // dash. Trimming first makes an override of mere spaces count as none.
  QString barcode = trimmed(barcodeOverride);
  if (barcode.isEmpty()) barcode = trimmed(report.barcode);
  if (barcode.isEmpty()) barcode = QStringLiteral("—");
  // The patient is optional here and below, so each line tests it before reading a field. A
  // walk-in without a record still gets a full grid, filled with N/A or dashes.
  const QString uhid = patient && !blank(patient->patientId) ? patient->patientId : QStringLiteral("N/A");
  const QString displayName = patient ? patient->displayName() : QString();
  const QString age =
      patient && !unicodeTrim(patient->ageDisplay()).isEmpty() ? patient->ageDisplay() : QStringLiteral("—");
  const QString gender = patient && !unicodeTrim(patient->gender).isEmpty() ? patient->gender : QStringLiteral("—");
  const QString mobile = patient && !blank(patient->phone) ? trimmed(patient->phone) : QStringLiteral("—");

  // The value is taken as ready HTML, so that the status and barcode can bring their own span.
  // Callers must therefore escape the text before passing it.
  const auto pair = [&out](const char *label, const QString &valueHtml) {
    out += QStringLiteral("<div><div class=\"label\">") + QLatin1String(label) +
           QStringLiteral("</div><div class=\"value\">") + valueHtml + QStringLiteral("</div></div>");
  };
  out += QStringLiteral("<div class=\"meta-grid\">");
  pair("Patient UHID", P::esc(uhid));
  pair("Patient Name", P::esc(unicodeTrim(displayName).isEmpty() ? QStringLiteral("Walk-in Patient") : displayName));
  pair("Age / Gender", P::esc(age) + QStringLiteral(" / ") + P::esc(gender));
  pair("Mobile No.", P::esc(mobile));
  pair("Ref. By Doctor", P::esc(referredBy));
  pair("Payment Mode", P::esc(report.paymentMode));
  // The colour comes from the palette, chosen by the status, and goes into the style attribute
  // unescaped; the status text itself is escaped.
  pair("Payment Status", QStringLiteral("<span class=\"status\" style=\"color:") +
                             PrintPalette::paymentStatus(report.paymentStatus) + QStringLiteral(";\">") +
                             P::esc(report.paymentStatus) + QStringLiteral("</span>"));
  pair("Barcode / Sample No.", QStringLiteral("<span class=\"mono\">") + P::esc(barcode) + QStringLiteral("</span>"));
  out += QStringLiteral("</div>\n");
}

// The tests billed: one row per catalogue test (or per name, or per line),
// with its code, department and rate.
void BillPageBlocks::testsTable(QString &out, const Layout &page, const QList<DiagnosticReportItemModel> &items) {
  using P = DesktopPrintService;
  out += QStringLiteral(
             "<table class=\"table-tests\"><thead><tr><th style=\"width:40px;text-align:center;\">#</th>"
             "<th>Investigation / Test Name</th><th style=\"width:120px;\">Test Code</th>"
             "<th style=\"width:140px;\">Department</th><th style=\"width:110px;text-align:right;\">Standard Rate (") +
         P::esc(page.currency) + QStringLiteral(")</th></tr></thead>\n<tbody>\n");
  // Holds the keys of the tests already written. It affects only what is listed: the totals come
  // from report.money() and not from adding up these rows.
  QSet<QString> seen;
  int rowNo = 0;
  for (const DiagnosticReportItemModel &line : items) {
    QString key;
    // Trimmed and in lower case, so that "CBC " and "cbc" count as one test when neither has a
    // catalogue id.
    const QString name = unicodeTrim(line.testName).toLower();
    // The catalogue id is the surest identity, then the name, then the line's own id, which keeps
    // nameless lines apart. The prefixes stop a clash between kinds: catalogue id 5 gives cat_5,
    // and a test named "5" gives name_5.
    if (line.testCatalogId) {
      key = QStringLiteral("cat_") + num(*line.testCatalogId);
    } else if (!name.isEmpty()) {
      key = QStringLiteral("name_") + name;
    } else {
      key = QStringLiteral("id_") + num(line.id);
    }
    // The first line of a test supplies the row's name, code and rate; later lines with the same
    // key are dropped.
    if (seen.contains(key)) continue;
    seen.insert(key);
    // Counted after the duplicate check, so the printed numbers run on without gaps.
    ++rowNo;
    // The dereference relies on blank() being true for an absent catalogue name, in which case the
    // line's own name is used.
    const QString testName = blank(line.catalogName) ? line.testName : *line.catalogName;
    // As with the department below, the catalogue's value comes first, then the one on the line,
    // then a fixed text, so that no cell is left empty.
    QString code = trimmed(line.catalogCode);
    if (code.isEmpty()) code = trimmed(line.testCode);
    if (code.isEmpty()) code = QStringLiteral("—");
    QString dept = trimmed(line.catalogCategory);
    if (dept.isEmpty()) dept = trimmed(line.category);
    if (dept.isEmpty()) dept = QStringLiteral("General");
    // A line price of 0 or less counts as not set. With a line price of 0 and a catalogue price of
    // 250 the row shows 250.00; with neither it shows 0.00.
    const double rate = line.price > 0 ? line.price : line.catalogPrice.value_or(0.0);
    out += QStringLiteral("<tr><td style=\"text-align:center;\">") + num(rowNo) + QStringLiteral("</td><td><strong>") +
           P::esc(testName) + QStringLiteral("</strong></td><td class=\"mono\">") + P::esc(code) +
           QStringLiteral("</td><td>") + P::esc(dept) +
           QStringLiteral("</td><td class=\"mono\" style=\"text-align:right;font-weight:700;\">") + P::fmtMoney(rate) +
           QStringLiteral("</td></tr>\n");
  }
  // The colspan of 5 has to match the number of columns in the head above.
  if (rowNo == 0) {
    out += QStringLiteral("<tr><td colspan=\"5\" class=\"empty-row\">No investigations attached.</td></tr>\n");
  }
  out += QStringLiteral("</tbody></table>\n");
}

// The summary of the bill's money, every figure by the report's money rule.
void BillPageBlocks::totals(QString &out, const Layout &page, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  // All figures come from this one result and nothing is recalculated here, so the rows cannot
  // disagree with the report's own sums.
  const ReportMoney figures = report.money();
  // Escapes the currency, so its result is HTML and must not be escaped again.
  const auto money = [&](double v) { return P::esc(page.currency) + QLatin1Char(' ') + P::fmtMoney(v); };
  // A null class leaves the attribute out. Label and amount are written as they stand, so any free
  // text in them, such as the discount giver or the payment mode, is escaped by the caller.
  const auto row = [&out](const char *cls, const QString &label, const QString &amount) {
    out += QStringLiteral("<tr") +
           (cls ? QStringLiteral(" class=\"") + QLatin1String(cls) + QStringLiteral("\"") : QString()) +
           QStringLiteral("><td>") + label + QStringLiteral("</td><td class=\"amount\">") + amount +
           QStringLiteral("</td></tr>\n");
  };
  out += QStringLiteral("<table class=\"billing-summary-table\">\n");
  row(nullptr, QStringLiteral("Gross Total:"), money(figures.gross));
  // Discount and surcharge rows appear only for amounts above zero. The sign is a fixed text in
  // front, as the figures themselves are positive.
  if (figures.discount > 0) {
    QString label = QStringLiteral("Discount Allowed");
    if (!blank(report.discountGivenBy))
      label += QStringLiteral(" (By: ") + P::esc(report.discountGivenBy) + QStringLiteral(")");
    row("discount", label + QLatin1Char(':'), QStringLiteral("- ") + money(figures.discount));
  }
  if (figures.surcharge > 0)
    row(nullptr, QStringLiteral("Surcharge:"), QStringLiteral("+ ") + money(figures.surcharge));
  // The threshold keeps tiny floating-point remains from adding a row that would read 0.00. A
  // round-off of -0.30 is written as a minus sign followed by the currency and 0.30; the absolute
  // value keeps a second minus from appearing after the currency.
  if (std::abs(figures.roundOff) > 0.001) {
    row(nullptr, QStringLiteral("Round Off:"),
        (figures.roundOff >= 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + money(std::abs(figures.roundOff)));
  }
  row("net", QStringLiteral("Net Payable Amount:"), money(figures.net));
  row(nullptr, QStringLiteral("Amount Paid (") + P::esc(report.paymentMode) + QStringLiteral("):"),
      money(figures.paid));
  // fullyPaid() decides, not a comparison of the due figure with zero here. For a settled bill a
  // literal 0.00 is written, so no leftover in the due figure can show beside "Fully Paid".
  if (!figures.fullyPaid()) {
    row("due", QStringLiteral("Balance Due:"), money(figures.due));
  } else {
    row("paid-full", QStringLiteral("Balance Due:"), P::esc(page.currency) + QStringLiteral(" 0.00 (Fully Paid)"));
  }
  out += QStringLiteral("</table>\n");
}

// The bill's remarks, then the lines for the patient's, the cashier's and
// the lab's signatures.
void BillPageBlocks::remarksAndSignatures(QString &out, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  // The report's clinical notes serve as the bill's remarks; the box is left out when they are
  // blank.
  if (!blank(report.clinicalNotes)) {
    out += QStringLiteral("<div class=\"remarks\"><strong>Remarks / Notes:</strong> ") + P::esc(report.clinicalNotes) +
           QStringLiteral("</div>\n");
  }
  // Written for every bill; the lines are empty for signing by hand, so nothing here depends on
  // the report.
  out += QStringLiteral(
      "<div class=\"signature-row\">"
      "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Patient / Attendant Signature</div></div>"
      "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Cashier / Billing Desk</div></div>"
      "<div class=\"sig\"><div class=\"line\"></div><div class=\"caption\">Authorized Signatory / Lab Seal</div></div>"
      "</div>\n");
}

// The footer banner after the sheet's table (fixed to the foot of each
// printed page), or its empty place.
void BillPageBlocks::footerSection(QString &out, const Layout &page, const LabInfo &lab) {
  using P = DesktopPrintService;
  // The empty element keeps the id on the page, already hidden, so the page has the same structure
  // with or without a banner.
  if (!page.footerBanner) {
    out += QStringLiteral("<div id=\"billFooterSection\" class=\"bill-footer-section d-none\"></div>\n");
    return;
  }
  // hidden() continues the class attribute, which is why the closing quote comes only after it.
  out += QStringLiteral("<div id=\"billFooterSection\" class=\"bill-footer-section") + hidden(!page.withFooter) +
         QStringLiteral("\"><div class=\"bill-footer-banner-wrap\"><img class=\"bill-footer-banner-img\" src=\"") +
         P::esc(page.footerImg) + QStringLiteral("\" alt=\"") + P::esc(lab.name + QStringLiteral(" Footer")) +
         QStringLiteral("\"></div></div>\n");
}

// Puts the page together in memory, without reading or writing files. The blocks append to one
// string, so the order of the calls is the order on the page, and each block relies on the tags
// opened before it.
QString DesktopPrintService::buildBillHtml(const std::optional<QString> &barcodeOverride, const QString &apiBaseUrl,
                                           const PrintAssetMap &assets, const QList<ReferralDoctorModel> &doctors,
                                           const LabInfo &lab, const DiagnosticReportModel &report) {
  using B = BillPageBlocks;
  const B::Layout page = B::layout(apiBaseUrl, assets, lab);

  QString html;
  // Room for a usual page in advance, to spare repeated growth; a longer bill still grows the
  // string.
  html.reserve(32 * 1024);
  B::documentHead(html, page, report);
  B::toolbar(html, page);
  // The sheet is one table so that a printed page repeats the bill's head
  // and keeps room at its foot.
  html +=
      QStringLiteral("<div class=\"bill-wrap\"><div class=\"bill-container\">\n<table class=\"bill-paged-layout\">\n"
                     "<thead><tr><td><div id=\"billHeaderSection\" class=\"bill-header-section") +
      hidden(!page.withHeader) + QStringLiteral("\">") + B::letterhead(page, lab, report) +
      QStringLiteral("</div></td></tr></thead>\n");
  // The cell is empty and has only a height: in print it repeats on each page and keeps the rows
  // clear of the fixed footer banner.
  html += QStringLiteral("<tfoot class=\"bill-print-tfoot\"><tr><td style=\"height:") + page.footHeight +
          QStringLiteral(";\"></td></tr></tfoot>\n");
  html += QStringLiteral("<tbody><tr><td><div class=\"bill-content-body\">\n");
  B::patientGrid(html, barcodeOverride, doctors, report);
  // Only the items are handed over, as the table needs nothing else from the report; the money
  // follows separately in totals().
  B::testsTable(html, page, report.items);
  B::totals(html, page, report);
  B::remarksAndSignatures(html, report);
  html += QStringLiteral("</div></td></tr></tbody>\n</table>\n");
  // Has to come after the table is closed but inside the container, so that on screen the banner
  // sits below the sheet's content.
  B::footerSection(html, page, lab);
  // The script can stand last because setShown() is called only when a checkbox changes, after the
  // page has loaded.
  html += QStringLiteral("</div></div>\n<script>") + QString::fromUtf8(kBillScript) +
          QStringLiteral("</script>\n</body>\n</html>\n");
  return html;
}

// The parameters are taken by value because the coroutine is suspended at its awaits, and
// references to the caller's objects might not live that long.
QCoro::Task<QString> DesktopPrintService::writeBillHtml(std::optional<QString> barcodeOverride, QString apiBaseUrl,
                                                        QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                        DiagnosticReportModel report) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Bills"));
  const QString dir = co_await std::move(dirTask);
  // The name depends only on the bill number, passed through safeFileToken, so writing the same
  // bill again goes to the same path.
  const QString file = dir + QStringLiteral("/Bill_") + safeFileToken(report.reportNumber) + QStringLiteral(".html");
  // The assets must be resolved before the page is built, since buildBillHtml cannot wait and only
  // looks them up in the map.
  QCoro::Task<PrintAssetMap> assetsTask = resolvePrintAssetCache(lab, apiBaseUrl);
  const PrintAssetMap assets = co_await std::move(assetsTask);
  // The UTF-8 bytes match the charset declared in the page's head; any other encoding would garble
  // the dashes and currency signs.
  writeFileFlushed(file, buildBillHtml(barcodeOverride, apiBaseUrl, assets, doctors, lab, report).toUtf8());
  co_return file;
}

QCoro::Task<QString> DesktopPrintService::generateAndOpenBillHtml(std::optional<QString> barcodeOverride,
                                                                  QString apiBaseUrl,
                                                                  QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                                  DiagnosticReportModel report) {
  // The arguments are moved on, so they must not be used below this call; only the returned path
  // is needed from here.
  QCoro::Task<QString> writing = writeBillHtml(std::move(barcodeOverride), std::move(apiBaseUrl), std::move(doctors),
                                               std::move(lab), std::move(report));
  const QString file = co_await std::move(writing);
  // Opened only once the writing has finished, so the viewer finds the complete file. openTarget
  // gives back no result, so the path is returned whether or not a program showed it.
  QCoro::Task<> opening = openTarget(file);
  co_await std::move(opening);
  co_return file;
}
