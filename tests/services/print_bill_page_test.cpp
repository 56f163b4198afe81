// The bill receipt page: rows, totals, letterhead rules and the written file.
#include "config/build_settings.h"
#include "models/doctor_records.h"
#include "models/patient_records.h"
#include "services/print/print_palette.h"
#include "services/print/print_service.h"
#include "support/fake_handoff.h"
#include "support/print_test_access.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using Access = DesktopPrintServiceTestAccess;
using OptStr = std::optional<QString>;
using std::nullopt;

namespace {

// Renders bill pages from small in-memory records and compares the HTML with exact fragments.
// Tests start from the lab and report built here, change the fields they need and render through
// bill(). The totals are read back with regular expressions, which ties those checks to the tag
// layout. One test writes the page to disk with a fake handoff in place, and the last covers the
// colour placeholders and payment status colours.
LabInfo billLab() {
  LabInfo lab;
  lab.name = "Sunrise Diagnostics";
  lab.phone = "020-5550100";
  lab.email = "lab@sunrise.test";
  lab.settings = Json{{"currency", "Rs."}};
  return lab;
}

// The line's own price and the catalogue price are set separately, so a test can show which one
// the page prints. Without a catalogue id, a line can be matched to another only by its other
// fields.
DiagnosticReportItemModel billLine(qint64 id, std::optional<qint64> catalogId, const QString &name, double price,
                                   std::optional<double> catalogPrice = nullopt) {
  DiagnosticReportItemModel i;
  i.id = id;
  i.testCatalogId = catalogId;
  i.testName = name;
  i.price = price;
  i.catalogPrice = catalogPrice;
  return i;
}

DiagnosticReportModel billReport() {
  DiagnosticReportModel r;
  r.reportNumber = "SUN-0042";
  PatientModel p;
  p.patientId = "UHID-0007";
  p.name = "Asha Rao";
  // The blanks let FactsAndFallbacks check that the page trims the number to "98765".
  p.phone = " 98765 ";
  r.patient = p;
  r.createdAt = "2026-03-01T09:15:00";
  return r;
}

// The barcode passed here takes precedence over the one stored in the report; nullopt leaves the
// report's own in use.
QString bill(const LabInfo &lab, const DiagnosticReportModel &r, OptStr barcode = nullopt,
             const PrintAssetMap &assets = {}) {
  return DesktopPrintService::buildBillHtml(barcode, "https://api.lab.test", assets, {}, lab, r);
}

// The totals as "label = amount" lines, tags removed.
QStringList totals(const QString &html) {
  // The summary table is cut out first, so rows of other tables on the page can't slip into the
  // result. The search for the closing tag starts at this table for the same reason.
  const int start = html.indexOf("<table class=\"billing-summary-table\">");
  const int end = html.indexOf("</table>", start);
  const QString table = html.mid(start, end - start);
  // The captures are non-greedy, so each stops at its own closing tag. A dot doesn't match a line
  // break, so a row has to stay on one line in the page.
  static const QRegularExpression row(QStringLiteral("<tr[^>]*><td>(.*?)</td><td class=\"amount\">(.*?)</td></tr>"));
  QStringList out;
  auto it = row.globalMatch(table);
  while (it.hasNext()) {
    const auto m = it.next();
    out << m.captured(1) + " = " + m.captured(2);
  }
  return out;
}

QString rowClass(const QString &html, const QString &label) {
  // Labels are escaped because they may hold characters with a meaning in a pattern, such as the
  // brackets in "Discount Allowed (By: ...)". The result is empty both for a row without a class
  // and for a missing row.
  const QRegularExpression re("<tr( class=\"([^\"]*)\")?><td>" + QRegularExpression::escape(label) + "</td>");
  return re.match(html).captured(2);
}

} // namespace

TEST(BillPage, TotalsRows) {
  DiagnosticReportModel r = billReport();
  // 1500 - 100 + 0.40 gives 1400.40 net, and 1000 paid leaves 400.40. No surcharge is set, so its
  // row is left out and not shown as zero.
  r.totalAmount = 1500;
  r.discountAmount = 100;
  r.roundOffAmount = 0.4;
  r.paidAmount = 1000;
  QString html = bill(billLab(), r);
  EXPECT_EQ(totals(html).join('\n'), QStringList({"Gross Total: = Rs. 1,500.00", "Discount Allowed: = - Rs. 100.00",
                                                  "Round Off: = + Rs. 0.40", "Net Payable Amount: = Rs. 1,400.40",
                                                  "Amount Paid (Cash): = Rs. 1,000.00", "Balance Due: = Rs. 400.40"})
                                         .join('\n'));
  EXPECT_EQ(rowClass(html, "Balance Due:"), "due");
  EXPECT_EQ(rowClass(html, "Discount Allowed:"), "discount");

  // The name is free text and has to arrive escaped in the label. With the new amounts 1500 - 100
  // + 50 - 0.50 is 1449.50, exactly what is paid, so the balance row changes its text and its
  // class.
  r.discountGivenBy = "Dr. <Boss>";
  r.surchargeAmount = 50;
  r.roundOffAmount = -0.5;
  r.paidAmount = 1449.5;
  r.paymentMode = "UPI";
  html = bill(billLab(), r);
  EXPECT_EQ(totals(html).join('\n'),
            QStringList({"Gross Total: = Rs. 1,500.00", "Discount Allowed (By: Dr. &lt;Boss&gt;): = - Rs. 100.00",
                         "Surcharge: = + Rs. 50.00", "Round Off: = - Rs. 0.50", "Net Payable Amount: = Rs. 1,449.50",
                         "Amount Paid (UPI): = Rs. 1,449.50", "Balance Due: = Rs. 0.00 (Fully Paid)"})
                .join('\n'));
  EXPECT_EQ(rowClass(html, "Balance Due:"), "paid-full");

  // A tiny round-off is not shown; a discount above the total pays nothing.
  r = billReport();
  // 500 - 600 is negative, so the net amount stops at zero. The balance follows from that zero,
  // and the bill counts as fully paid although nothing was received.
  r.totalAmount = 500;
  r.discountAmount = 600;
  r.roundOffAmount = 0.0005;
  EXPECT_EQ(
      totals(bill(billLab(), r)).join('\n'),
      QStringList({"Gross Total: = Rs. 500.00", "Discount Allowed: = - Rs. 600.00", "Net Payable Amount: = Rs. 0.00",
                   "Amount Paid (Cash): = Rs. 0.00", "Balance Due: = Rs. 0.00 (Fully Paid)"})
          .join('\n'));
  // Less than half a cent left is paid in full, by the money rule.
  r = billReport();
  r.totalAmount = 0.3;
  // About 0.296 is paid of 0.30, which leaves 0.004. That is below half a cent, so the class must
  // be the paid one even though the difference isn't zero.
  r.paidAmount = 0.1 + 0.2 - 0.004;
  EXPECT_EQ(rowClass(bill(billLab(), r), "Balance Due:"), "paid-full");
  // The fraction .125 is exact in binary, so this is a true tie: rounding half to even would give
  // .12 instead.
  EXPECT_EQ(Access::fmtMoney(1234567.125), "1,234,567.13"); // half away from zero on the exact value
}

TEST(BillPage, TestRowsAreDeduplicated) {
  DiagnosticReportModel r = billReport();
  auto cbc = billLine(1, 10, "CBC", 300);
  cbc.catalogName = "Complete Blood Count";
  cbc.catalogCode = " CBC01 ";
  cbc.catalogCategory = "Haematology";
  r.items = {cbc,
             billLine(2, 10, "CBC again", 300),
             billLine(3, nullopt, " Lipid Profile ", 0, 450.0),
             billLine(4, nullopt, "lipid profile", 450),
             billLine(5, nullopt, "", 0),
             billLine(6, nullopt, "", 0)};
  r.items[4].testCode = "X1";
  r.items[4].category = "Misc";
  const QString html = bill(billLab(), r);
  // Catalogue name, code and category are shown in place of the line's own name "CBC", and the
  // code is trimmed.
  EXPECT_TRUE(html.contains("<tr><td style=\"text-align:center;\">1</td><td><strong>Complete Blood Count</strong></td>"
                            "<td class=\"mono\">CBC01</td><td>Haematology</td>"
                            "<td class=\"mono\" style=\"text-align:right;font-weight:700;\">300.00</td></tr>"));
  // The first of the duplicates is kept with its spelling, outer blanks included. Its own price is
  // 0 and its catalogue price 450, and the row shows 450.00. A missing code becomes a dash and a
  // missing category "General".
  EXPECT_TRUE(html.contains("<td style=\"text-align:center;\">2</td><td><strong> Lipid Profile </strong></td>"
                            "<td class=\"mono\">—</td><td>General</td>"
                            "<td class=\"mono\" style=\"text-align:right;font-weight:700;\">450.00</td>"));
  // Without catalogue data the line's own code and category are used, and a zero price with no
  // catalogue price stays 0.00.
  EXPECT_TRUE(
      html.contains("<td style=\"text-align:center;\">3</td><td><strong></strong></td><td class=\"mono\">X1</td>"
                    "<td>Misc</td><td class=\"mono\" style=\"text-align:right;font-weight:700;\">0.00</td>"));
  EXPECT_TRUE(html.contains("<td style=\"text-align:center;\">4</td>"));
  EXPECT_FALSE(html.contains("<td style=\"text-align:center;\">5</td>"));
  EXPECT_TRUE(html.contains("Standard Rate (Rs.)"));

  r.items.clear();
  EXPECT_TRUE(bill(billLab(), r).contains("<td colspan=\"5\" class=\"empty-row\">No investigations attached.</td>"));
}

TEST(BillPage, FactsAndFallbacks) {
  DiagnosticReportModel r = billReport();
  r.barcode = " BC-9 ";
  r.paymentStatus = "Partial";
  // An override of blanks counts as none, so the report's barcode is used, trimmed to "BC-9".
  QString html = bill(billLab(), r, QString("  "));
  EXPECT_TRUE(html.contains("<title>Bill Receipt - SUN-0042 - Asha Rao</title>"));
  EXPECT_TRUE(html.contains("<span class=\"mono\">BC-9</span>"));
  EXPECT_TRUE(html.contains("color:#ca8a04;\">Partial</span>"));
  EXPECT_TRUE(html.contains("<div class=\"value\">98765</div>"));
  EXPECT_TRUE(html.contains("Date: 01-Mar-2026 09:15 AM"));
  EXPECT_TRUE(html.contains("<div class=\"value\">Self</div>"));
  EXPECT_TRUE(bill(billLab(), r, QString(" OVR ")).contains("<span class=\"mono\">OVR</span>"));
  // Case is ignored when choosing the colour, but the status is printed as it was written.
  r.paymentStatus = "PAID";
  EXPECT_TRUE(bill(billLab(), r).contains("color:#16a34a;\">PAID</span>"));
  r.paymentStatus = "due";
  EXPECT_TRUE(bill(billLab(), r).contains("color:#dc2626;\">due</span>"));

  // Without a patient, barcode, phone or e-mail.
  r.patient.reset();
  r.barcode.reset();
  r.clinicalNotes = "Fasting <12h>";
  LabInfo lab = billLab();
  // A missing phone and a blank e-mail are treated alike: both give way to the values from
  // BuildSettings. The expected text reads the same settings, so changing them doesn't break the
  // test.
  lab.phone.reset();
  lab.email = "  ";
  lab.nablLicenseNumber = "MC-123";
  html = bill(lab, r);
  EXPECT_TRUE(html.contains("<title>Bill Receipt - SUN-0042 - Walk-in</title>"));
  EXPECT_TRUE(html.contains("<div class=\"value\">N/A</div>"));
  EXPECT_TRUE(html.contains("<div class=\"value\">Walk-in Patient</div>"));
  EXPECT_TRUE(html.contains("<div class=\"value\">— / —</div>"));
  EXPECT_TRUE(html.contains("<span class=\"mono\">—</span>"));
  EXPECT_TRUE(html.contains("Main Branch, Diagnostic Facility<br>Helpline: " + BuildSettings::supportPhone() +
                            " | Email: " + BuildSettings::billFallbackEmail() +
                            " | NABL Accr: <strong class=\"nabl\">MC-123</strong>"));
  EXPECT_TRUE(html.contains("<strong>Remarks / Notes:</strong> Fasting &lt;12h&gt;"));
}

TEST(BillPage, BannersAndSwitches) {
  DiagnosticReportModel r = billReport();
  LabInfo lab = billLab();
  lab.reportHeaderUrl = "https://cdn.test/head.png";
  lab.reportFooterUrl = "https://cdn.test/foot.png";

  // Mode "custom_text" does not stop a banner on the bill.
  lab.settings["print_header_mode"] = "custom_text";
  // The map holds the header image only, so the banner has to point to the local copy instead of
  // its web address.
  QString html = bill(lab, r, nullopt, {{"https://cdn.test/head.png", "file:///c/h.png"}});
  EXPECT_TRUE(html.contains(
      "<img class=\"bill-header-banner-img\" src=\"file:///c/h.png\" alt=\"Sunrise Diagnostics Header\">"));
  EXPECT_TRUE(html.contains("DIAGNOSTIC CASH / CREDIT BILL RECEIPT"));
  EXPECT_TRUE(html.contains("Header Banner (140px)"));
  EXPECT_TRUE(html.contains("Footer Banner (80px)"));
  // Browsers repeat a table's tfoot on each printed page, so this cell keeps room free for the
  // footer at the bottom of every sheet.
  EXPECT_TRUE(html.contains("<tfoot class=\"bill-print-tfoot\"><tr><td style=\"height:95px;\">"));
  EXPECT_TRUE(
      html.contains("id=\"billFooterSection\" class=\"bill-footer-section\"><div class=\"bill-footer-banner-wrap\">"));

  // Mode "none" gives the text header; without a footer banner 12 mm.
  lab.settings = Json{{"print_header_mode", "none"}, {"print_footer_mode", "none"}, {"print_with_header", false}};
  html = bill(lab, r);
  EXPECT_FALSE(html.contains("<img class=\"bill-header-banner-img\""));
  EXPECT_TRUE(html.contains("<div class=\"header\"><div><h1>Sunrise Diagnostics</h1>"));
  // Printing without a header hides the section by a class; its text header is still in the page,
  // as the check above shows.
  EXPECT_TRUE(html.contains("id=\"billHeaderSection\" class=\"bill-header-section d-none\""));
  EXPECT_FALSE(html.contains("Header Banner ("));
  EXPECT_FALSE(html.contains("Footer Banner ("));
  EXPECT_TRUE(html.contains("<td style=\"height:12mm;\">"));
  EXPECT_TRUE(html.contains("<div id=\"billFooterSection\" class=\"bill-footer-section d-none\"></div>"));
  EXPECT_TRUE(html.contains(">Print Bill Receipt</button>"));
}

TEST(BillPage, WrittenToBillsAndOpened) {
  // The fake has to be in place before the page is generated, so that opening the file is recorded
  // and can be checked below.
  ScopedFakeHandoff fake;
  DiagnosticReportModel r = billReport();
  r.reportNumber = "OFF/7";
  const QString file =
      testenv::run(DesktopPrintService::generateAndOpenBillHtml(nullopt, "https://api.lab.test", {}, billLab(), r));
  EXPECT_EQ(file, testenv::userProfileDir() + "/Documents/Qor_Lab_ERP/Bills/Bill_OFF_7.html");
  EXPECT_TRUE(QFile::exists(file));
  // A fatal check, because the next line reads the first entry and must not run on an empty list.
  ASSERT_EQ(fake->callsOf("openTarget").size(), 1);
  EXPECT_EQ(fake->callsOf("openTarget")[0].arguments, QStringList{file});
}

TEST(PrintPalette, StyleSheetsNameTheirHues) {
  // A placeholder ends at the first character that can't belong to a name, here ";" or "}", and
  // that character stays in the style sheet.
  EXPECT_EQ(PrintPalette::withHues("a{color:$slate900;background:$white}b{border:1px solid $blue700;}"),
            "a{color:#0f172a;background:#fff}b{border:1px solid #1d4ed8;}");
  // Only a hue's name is taken: a price or an unknown name stays.
  EXPECT_EQ(PrintPalette::withHues("$5 $slate $red6000 $"), "$5 $slate $red6000 $");
  // A hue seen through keeps its alpha as written; an "@" without one is text.
  EXPECT_EQ(PrintPalette::withHues("shadow:0 2px $slate900@.12;x:$white@;y:$white@0.5"),
            "shadow:0 2px rgba(15,23,42,.12);x:#fff@;y:rgba(255,255,255,0.5)");
  // Outer blanks and case don't matter, and the three colours are the ones FactsAndFallbacks
  // expects on the page.
  EXPECT_EQ(PrintPalette::paymentStatus(" Paid "), "#16a34a");
  EXPECT_EQ(PrintPalette::paymentStatus("partial"), "#ca8a04");
  EXPECT_EQ(PrintPalette::paymentStatus("due"), "#dc2626");
}
