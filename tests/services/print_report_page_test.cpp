// The diagnostic report page: formatters, letterhead rules, content, the
// written file, and a print through headless Chromium.
#include "models/catalog_records.h"
#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/patient_records.h"
#include "services/platform/system_handoff.h"
#include "services/print/print_service.h"
#include "support/fake_handoff.h"
#include "support/print_test_access.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Access = DesktopPrintServiceTestAccess;
using OptStr = std::optional<QString>;
using std::nullopt;

namespace {

ReferralDoctorModel doctor(const QString &name, OptStr specialization) {
  ReferralDoctorModel d;
  d.name = name;
  d.specialization = std::move(specialization);
  return d;
}

// Only the category and the result must be given; a line made without the rest has no range and no
// unit and counts as normal.
DiagnosticReportItemModel item(const QString &name, OptStr category, OptStr result, OptStr range = nullopt,
                               OptStr units = nullopt, bool abnormal = false) {
  DiagnosticReportItemModel i;
  i.testName = name;
  i.category = std::move(category);
  i.resultValue = std::move(result);
  i.referenceRange = std::move(range);
  i.units = std::move(units);
  i.isAbnormal = abnormal;
  return i;
}

// No settings are filled in, so tests that use this lab unchanged see the page's defaults.
LabInfo sampleLab() {
  LabInfo lab;
  lab.name = "Sunrise Diagnostics Centre";
  lab.address = "12 Park Road";
  lab.city = "Pune";
  lab.phone = "020-5550100";
  lab.email = "lab@sunrise.test";
  return lab;
}

// The report starts without result lines. Its id of 42 shows up in the verify link only when the
// token is blank, and the odd spacing and lower case in referredBy exercise the name clean-up.
DiagnosticReportModel sampleReport() {
  DiagnosticReportModel r;
  r.id = 42;
  r.reportNumber = "SUN-2026-0042";
  PatientModel p;
  p.patientId = "UHID-0007";
  p.title = "Mrs.";
  p.name = "Asha Rao";
  p.age = 34;
  p.gender = "Female";
  r.patient = p;
  r.referredBy = "dr. anil  kumar";
  r.qrCodeToken = "tok123";
  r.createdAt = "2026-03-01T09:15:00";
  r.reportedAt = "2026-03-01T17:45:00";
  return r;
}

// The class attribute of the element with `id`.
QString classOf(const QString &html, const QString &id) {
  // The pattern expects the class attribute directly after the id, so the page has to keep that
  // order. The id is escaped because it goes into a regular expression.
  const QRegularExpression re(QStringLiteral("id=\"%1\" class=\"([^\"]*)\"").arg(QRegularExpression::escape(id)));
  const auto m = re.match(html);
  return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing>");
}
// An absent element reads as not hidden, since "<missing>" holds no d-none. Only a true result
// shows that the element is on the page.
bool hiddenById(const QString &html, const QString &id) { return classOf(html, id).contains("d-none"); }

// Puts the lab and the report first and gives the rest defaults, so a test names only what it is
// about. Without assets, images keep their remote addresses.
QString page(const LabInfo &lab, const DiagnosticReportModel &r, const QString &base = "https://api.lab.test",
             const PrintAssetMap &assets = {}, const QList<TestCatalogItem> &catalog = {},
             const QList<ReferralDoctorModel> &doctors = {}) {
  return DesktopPrintService::buildReportHtml(base, assets, catalog, doctors, lab, r);
}

} // namespace

TEST(ReportFormatters, ReferredByTable) {
  // One doctor with a plain entry, one with a double blank in the name, and one without a
  // specialization, which is the case where a formatted text can win.
  const QList<ReferralDoctorModel> doctors{doctor("Dr. Anil Kumar", "MD Pathology"),
                                           doctor("Meera  Shah", "Cardiology"), doctor("Ravi Iyer", nullopt)};
  // Names are compared without regard to case, title or repeated blanks, but the output keeps the
  // typed case: "dr. anil kumar" gives "Dr. anil kumar MD Pathology". A specialization from the
  // list beats the formatted text, as the entry "ignored" shows, and is left out when the name
  // already contains it. "Dr." alone has no name left and gives "Self", while "Walk-In" and
  // "direct" pass through without a title.
  const struct {
    OptStr referredBy;
    QList<ReferralDoctorModel> doctors;
    OptStr formatted;
    const char *expected;
  } cases[] = {
      {nullopt, {}, nullopt, "Self"},
      {"  ", {}, " Dr. X (Ortho) ", "Dr. X (Ortho)"},
      {"self", doctors, nullopt, "Self"},
      {"SELF", doctors, nullopt, "Self"},
      {"Self referred", doctors, nullopt, "Self referred"},
      {"Walk-In", doctors, nullopt, "Walk-In"},
      {"direct", doctors, nullopt, "direct"},
      {"Dr.", doctors, nullopt, "Self"},
      {"dr.   anil   KUMAR", {}, nullopt, "Dr. anil KUMAR"},
      {"dr. anil kumar", doctors, nullopt, "Dr. anil kumar MD Pathology"},
      {"Doctor Meera Shah", doctors, "ignored", "Dr. Meera Shah Cardiology"},
      {"Dr Cardiology Meera", {doctor("Cardiology Meera", "cardiology")}, nullopt, "Dr. Cardiology Meera"},
      {"Ravi Iyer", doctors, "Dr. Ravi Iyer (Gen)", "Dr. Ravi Iyer (Gen)"},
      {"Ravi Iyer", doctors, nullopt, "Dr. Ravi Iyer"},
      {"Unknown Person", doctors, " Dr. U. P. ", "Dr. U. P."},
      {"Unknown Person", {}, "Formatted", "Formatted"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DesktopPrintService::formatReferredBy(c.referredBy, c.doctors, c.formatted), c.expected)
        << c.referredBy.value_or("<none>").toStdString();
  }
  // No blank is needed after the dot, and the run of blank, tab and blank inside the name shrinks
  // to one blank.
  EXPECT_EQ(Access::stripDrPrefix("  DR.Anil \t Kumar "), "Anil Kumar");
  // "Dr" counts as a title only when a dot or a blank follows, so Drake keeps its first letters.
  EXPECT_EQ(Access::stripDrPrefix("Drake Ramoray"), "Drake Ramoray");
  EXPECT_EQ(Access::stripDrPrefix("doctor  who"), "who");
}

TEST(ReportFormatters, DisplayDates) {
  // With the clock fixed at 15:05, the present time that replaces an absent or blank date can be
  // compared as text.
  testenv::fixClock(QDateTime(QDate(2026, 3, 4), QTime(15, 5)));
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(nullopt), "03:05 PM 04 Mar, 2026");
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString("  ")), "03:05 PM 04 Mar, 2026");
  EXPECT_EQ(DesktopPrintService::formatBillDateTime(QString()), "04-Mar-2026 03:05 PM");
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString("2026-01-09T08:07:00")), "08:07 AM 09 Jan, 2026");
  // A date without a time is read as midnight, which the 12-hour clock writes as 12:00 AM.
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString("2026-01-09")), "12:00 AM 09 Jan, 2026");
  // Text that is not a date is shown as it stands, apart from the blanks around it.
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString(" yesterday ")), "yesterday");
  EXPECT_EQ(DesktopPrintService::formatBillDateTime(QString("2026-12-25T23:30:00.123456")), "25-Dec-2026 11:30 PM");

  // Times with a zone are shown in local time.
  const QDateTime utc(QDate(2026, 1, 9), QTime(10, 0), Qt::UTC);
  // The expected text is made with a fixed English locale, because month names and AM/PM depend on
  // the locale.
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString("2026-01-09T10:00:00Z")),
            en.toString(utc.toLocalTime(), "hh:mm AP dd MMM, yyyy"));
  // 15:30 at +05:30 is 10:00 UTC, the same moment as above. Both expected values pass through
  // toLocalTime, so the test holds in whatever zone the machine uses.
  EXPECT_EQ(DesktopPrintService::formatDisplayDateTime(QString("2026-01-09T15:30:00+05:30")),
            en.toString(utc.toLocalTime(), "hh:mm AP dd MMM, yyyy"));
}

TEST(ReportSettings, SwitchAndNumberReaders) {
  const Json s = {{"a", "yes"}, {"b", "0"}, {"c", nullptr}, {"d", "maybe"}, {"n", "12"}, {"m", "x"}};
  // For "yes" and "0" the default is the opposite of the expected answer, which proves that the
  // stored value was read. A null and the unknown word "maybe" fall back to the default.
  EXPECT_TRUE(Access::settingBool(s, "a", false));
  EXPECT_FALSE(Access::settingBool(s, "b", true));
  EXPECT_TRUE(Access::settingBool(s, "c", true));
  EXPECT_TRUE(Access::settingBool(s, "d", true));
  EXPECT_FALSE(Access::settingBool(s, "missing", false));
  EXPECT_EQ(Access::settingInt(s, "n", 140), 12);
  // Text that is no number gives the default, the same as a missing key.
  EXPECT_EQ(Access::settingInt(s, "m", 140), 140);
  EXPECT_EQ(Access::settingInt(s, "missing", 80), 80);

  // The mode is trimmed and put in lower case before it is compared.
  EXPECT_EQ(Access::resolveHeaderMode(Json{{"print_header_mode", " BANNER "}}, nullopt), "banner");
  // An unknown mode is treated like no mode, and the second argument then leads to "banner".
  // Without a mode and without that argument the result is "custom_text", while a known mode such
  // as "none" wins over the argument.
  EXPECT_EQ(Access::resolveHeaderMode(Json{{"print_header_mode", "fancy"}}, QString("u")), "banner");
  EXPECT_EQ(Access::resolveHeaderMode(Json::object(), nullopt), "custom_text");
  EXPECT_EQ(Access::resolveHeaderMode(Json{{"print_header_mode", "none"}}, QString("u")), "none");
}

TEST(ReportPage, ResultsGroupedByCategory) {
  DiagnosticReportModel r = sampleReport();
  auto hb = item("Haemoglobin", "Haematology", "9.1", "12 - 16", "g/dL", true);
  hb.method = "Photometry";
  hb.remarks = "Repeat advised";
  // Glucose stands between the two haematology lines, so the page must gather lines by category
  // and not just print a heading whenever the category changes. Its blank category and Urea's
  // absent one belong to the same group.
  r.items = {hb, item("Glucose", " ", QString(" ")), item("Platelets", "Haematology", "250", nullopt, nullopt),
             item("Urea", nullopt, "30", "10 - 45", "mg/dL")};
  const QString html = page(sampleLab(), r);

  EXPECT_TRUE(html.contains("<title>Diagnostic Report - SUN-2026-0042</title>"));
  // Categories in the order of their first line; blank ones under one heading.
  const int haem = html.indexOf("<tr class=\"category-header-row\"><td colspan=\"4\">Haematology</td></tr>");
  const int general =
      html.indexOf("<tr class=\"category-header-row\"><td colspan=\"4\">General Investigations</td></tr>");
  // indexOf gives -1 for a missing text. Once this holds, the next check rules out a missing
  // second heading too.
  ASSERT_GT(haem, 0);
  ASSERT_GT(general, haem);
  // The closing quote and bracket in the search text limit the count to table rows and leave out a
  // mention in the style sheet.
  EXPECT_EQ(html.count("category-header-row\">"), 2);
  EXPECT_LT(html.indexOf("Platelets"), general);
  EXPECT_GT(html.indexOf("Urea"), general);

  EXPECT_TRUE(html.contains("<div class=\"test-method\">Photometry</div>"));
  EXPECT_TRUE(html.contains("<div class=\"test-remarks\">Repeat advised</div>"));
  EXPECT_TRUE(html.contains("class=\"result-abnormal\">9.1</td>"));
  // The word comes from the numbers: 9.1 lies below the lower bound of 12 in "12 - 16", so the
  // badge says Low.
  EXPECT_TRUE(html.contains("<span class=\"abn-badge\" title=\"HIGH/LOW abnormal indicator\">Low</span>12 - 16"));
  EXPECT_EQ(html.count("abn-badge\" title"), 1);
  // Glucose has a result of one blank, which counts as no result yet.
  EXPECT_TRUE(html.contains(">Pending</td>"));
  EXPECT_TRUE(html.contains("<td>--</td><td>--</td>")); // platelets: no range, no unit
  EXPECT_FALSE(html.contains("No investigation results recorded for this order."));
  EXPECT_FALSE(html.contains("WIDAL AGGLUTINATION REPORT"));

  // Patient box.
  EXPECT_TRUE(html.contains("<h3 class=\"pib-name\">Mrs. Asha Rao</h3>"));
  EXPECT_TRUE(html.contains("Age : 34 Years"));
  EXPECT_TRUE(html.contains("PID : <span class=\"mono\">UHID-0007</span>"));
  EXPECT_TRUE(html.contains("<div>Main Clinic</div>"));
  // No doctors are passed to the page here, so the name gets its title but no specialization.
  EXPECT_TRUE(html.contains("<strong>Dr. anil kumar</strong>"));
  EXPECT_TRUE(html.contains("data-verify-url=\"https://api.lab.test/verify-report/tok123\""));
  // The code is embedded as a data URL, so the page needs no network to show it.
  EXPECT_TRUE(html.contains("src=\"data:image/svg+xml;base64,"));
  EXPECT_TRUE(html.contains("Registered on: 09:15 AM 01 Mar, 2026"));
  // The sample has no collection time of its own; the page shows the time of createdAt here as
  // well, and reportedAt only in the last line.
  EXPECT_TRUE(html.contains("Collected on: 09:15 AM 01 Mar, 2026"));
  EXPECT_TRUE(html.contains("Reported on: 05:45 PM 01 Mar, 2026"));
}

TEST(ReportPage, EmptyAndWidalOnlyReports) {
  DiagnosticReportModel r = sampleReport();
  r.patient.reset();
  r.qrCodeToken = "  ";
  // The slashes at the end of the base address must go, or the verify link would hold several in a
  // row.
  QString html = page(sampleLab(), r, "https://api.lab.test///");
  EXPECT_TRUE(html.contains("No investigation results recorded for this order."));
  EXPECT_FALSE(html.contains("class=\"findings-table\""));
  EXPECT_TRUE(html.contains("<h3 class=\"pib-name\">N/A</h3>"));
  EXPECT_TRUE(html.contains("Age : -</div>"));
  // A blank token counts as absent, so the link is built from the report id.
  EXPECT_TRUE(html.contains("data-verify-url=\"https://api.lab.test/lab/reports/42\""));

  // The Widal line is taken out of the ordinary findings. With nothing else in the report there is
  // no findings table, yet the report does not count as empty.
  r.items = {item("Widal Test", "Serology", "1:160")};
  html = page(sampleLab(), r);
  EXPECT_TRUE(html.contains("WIDAL AGGLUTINATION REPORT (TYPHOID / ENTERIC FEVER)"));
  EXPECT_TRUE(html.contains("class=\"widal-matrix-section\""));
  EXPECT_FALSE(html.contains("class=\"findings-table\""));
  EXPECT_FALSE(html.contains("No investigation results recorded"));

  // Mixed: the findings table and the Widal section, without the Widal title.
  r.items << item("Urea", nullopt, "30");
  html = page(sampleLab(), r);
  EXPECT_FALSE(html.contains("WIDAL AGGLUTINATION REPORT"));
  EXPECT_TRUE(html.contains("class=\"findings-table\""));
  EXPECT_TRUE(html.contains("class=\"widal-matrix-section\""));
}

TEST(ReportPage, EveryOutsideTextIsEscaped) {
  LabInfo lab = sampleLab();
  lab.name = "Lab <script>alert(1)</script>";
  // The conditions have to be switched on, because a text that is left off the page would pass the
  // search for raw markup without having been escaped.
  lab.settings = Json{{"letterhead_footer", "Foot \"note\" & <b>"},
                      {"custom_domain", "<i>x</i>"},
                      {"report_conditions_enabled", true},
                      {"report_conditions_text", "<u>cond</u>"}};
  DiagnosticReportModel r = sampleReport();
  r.reportNumber = "R<1>";
  r.patient->name = "<img src=x onerror=alert(2)>";
  r.referredBy = "\"><script>";
  r.clinicalNotes = "<b>notes</b>";
  auto line = item("<svg onload=alert(3)>", "<cat>", "<1>", "<r>", "<u>", true);
  line.remarks = "<rem>";
  r.items = {line};
  const QString html = page(lab, r);
  // The search texts belong to the inputs, such as "<script>alert" rather than a bare script tag.
  // "<svg" can be searched for because the verify code is embedded as base64 and brings no such
  // tag.
  for (const char *raw : {"<script>alert", "<img src=x", "<svg", "<cat>", "<rem>", "<b>notes", "<i>x", "<u>cond",
                          "\"><script>", "R<1>", "Foot \"note\""}) {
    EXPECT_FALSE(html.contains(QString::fromUtf8(raw))) << raw;
  }
  // The escaped forms must be present: this shows that the text was converted and not simply
  // dropped.
  EXPECT_TRUE(html.contains("&lt;img src=x onerror=alert(2)&gt;"));
  EXPECT_TRUE(html.contains("Foot &quot;note&quot; &amp; &lt;b&gt;"));
}

TEST(ReportPage, LetterheadModesAndPrintSwitches) {
  LabInfo lab = sampleLab();
  DiagnosticReportModel r = sampleReport();

  // Banner mode without any image: the built header; the default footer strip.
  lab.settings = Json{{"print_header_mode", "banner"}, {"header_height_px", 0}};
  QString html = page(lab, r);
  EXPECT_TRUE(html.contains("class=\"report-default-header\""));
  // The first word of the lab name gets its own span and the rest follows outside it.
  EXPECT_TRUE(html.contains("<span class=\"first\">Sunrise</span> Diagnostics Centre"));
  EXPECT_TRUE(html.contains("Header (0px)"));
  EXPECT_TRUE(html.contains("height:auto;"));
  EXPECT_TRUE(html.contains("data-has-footer=\"1\""));
  EXPECT_TRUE(html.contains("<strong>Sunrise Diagnostics Centre</strong> &bull; 12 Park Road, Pune"));
  // The bottom space is stored for both states of the footer, and the style starts with the one in
  // force: 55px here, because the footer strip is shown.
  EXPECT_TRUE(
      html.contains("data-with-footer-height=\"55px\" data-without-footer-height=\"20mm\" style=\"height:55px;\""));
  EXPECT_FALSE(hiddenById(html, "reportFooterSection"));
  // The footer and its blank spacer take turns, so exactly one of the two may be hidden.
  EXPECT_TRUE(hiddenById(html, "reportFooterBlankSpacer"));

  // Header "none": blank space for stationery; footer "none": no footer.
  lab.settings = Json{{"print_header_mode", "none"}, {"print_footer_mode", "none"}};
  html = page(lab, r);
  EXPECT_TRUE(html.contains("<div class=\"report-header-spacer\" style=\"height:35mm;\"></div>"));
  EXPECT_TRUE(html.contains("data-has-footer=\"0\""));
  EXPECT_TRUE(hiddenById(html, "reportFooterSection"));
  // With no footer the style starts from the second value, 20mm, even though the first one is
  // filled in too.
  EXPECT_TRUE(
      html.contains("data-with-footer-height=\"15mm\" data-without-footer-height=\"20mm\" style=\"height:20mm;\""));

  // Banners from the settings paths, shown from the cache when present.
  lab.settings = Json{{"report_header_path", "head.png"},
                      {"report_footer_path", "storage/foot.png"},
                      {"report_top_margin_mm", 50},
                      {"print_with_header", "no"}};
  // The cache is keyed by the full resolved address. It holds the header only, so the footer below
  // keeps its remote address.
  const PrintAssetMap assets{{"https://api.lab.test/storage/head.png", "file:///cache/h.png"}};
  html = page(lab, r, "https://api.lab.test", assets);
  EXPECT_TRUE(html.contains("<img class=\"report-header-banner-img\" src=\"file:///cache/h.png\" alt=\"Sunrise "
                            "Diagnostics Centre Header\">"));
  EXPECT_TRUE(html.contains("src=\"https://api.lab.test/storage/foot.png\" alt=\"Sunrise Diagnostics Centre Footer\""));
  EXPECT_TRUE(html.contains("height:140px;"));
  // A footer image reserves 95px, more than the 55px of the text strip.
  EXPECT_TRUE(
      html.contains("data-with-footer-height=\"95px\" data-without-footer-height=\"20mm\" style=\"height:95px;\""));
  // The header stays in the page but is hidden, and the blank spacer takes its place with the 50mm
  // from the settings, which leaves room for preprinted paper.
  EXPECT_TRUE(hiddenById(html, "reportHeaderSection"));
  EXPECT_FALSE(hiddenById(html, "reportHeaderBlankSpacer"));
  EXPECT_TRUE(
      html.contains("id=\"reportHeaderBlankSpacer\" class=\"report-header-blank-spacer\" style=\"height:50mm;\""));
  // The attribute "checked" would stand between the id and onchange, as it does for the footer
  // switch, so its absence means unticked.
  EXPECT_TRUE(html.contains("id=\"toggleHeaderSwitch\" onchange")); // unticked
  EXPECT_TRUE(html.contains("id=\"toggleFooterSwitch\" checked"));

  // Comments follow the report unless the settings say otherwise.
  lab.settings = Json{{"report_interpretation_enabled", true},
                      {"report_interpretation_default", " Default text "},
                      {"report_conditions_enabled", "1"},
                      {"report_conditions_text", "Cond text"}};
  // Both texts are switched on in the settings and are therefore written to the page; the flag on
  // the report decides only whether they start hidden.
  r.showReportComments = false;
  html = page(lab, r);
  EXPECT_TRUE(html.contains("<strong>Interpretation:</strong> Default text"));
  EXPECT_TRUE(html.contains("Conditions &amp; Limitations of Reporting:</strong> Cond text"));
  EXPECT_TRUE(hiddenById(html, "reportInterpretationSection"));
  EXPECT_TRUE(hiddenById(html, "reportConditionsSection"));
  r.showReportComments = true;
  EXPECT_FALSE(hiddenById(page(lab, r), "reportInterpretationSection"));
  // The setting wins over the report: showReportComments is still true here, yet the section is
  // hidden.
  lab.settings["print_with_comments"] = "no";
  EXPECT_TRUE(hiddenById(page(lab, r), "reportInterpretationSection"));

  // The report's own interpretation replaces the default one.
  r.clinicalNotes = "Clinically correlate.";
  html = page(lab, r);
  EXPECT_TRUE(html.contains("<h4>Interpretation / Clinical Remarks:</h4><div>Clinically correlate.</div>"));
  EXPECT_FALSE(html.contains("<strong>Interpretation:</strong>"));
}

TEST(ReportPage, Signatories) {
  DiagnosticReportModel r = sampleReport();
  const QString base = "https://api.lab.test";
  // Without an enabled signatory the result is empty, not an empty row.
  EXPECT_EQ(Access::buildSignatoriesHtml(r, Json::object(), base, {}), "");

  // The three signatories cover three sources: a text signature with a note, an image with a
  // qualification, and one that may take the verifier's name because sig3_use_settings_name is
  // false.
  Json s = {{"sig1_enabled", true},       {"sig1_note", "Checked by"},
            {"sig1_signature", "A. Rao"}, {"sig1_title", "Technician"},
            {"sig2_enabled", "yes"},      {"sig2_image_path", "sig2.png"},
            {"sig2_title", "Dr. B"},      {"sig2_qualification", "MD"},
            {"sig3_enabled", true},       {"sig3_use_settings_name", false},
            {"sig3_title", "Chief"},      {"sig3_signature", "C. Sig"}};
  r.verifiedByName = "Dr. Verifier";
  QString html = Access::buildSignatoriesHtml(r, s, base, {});
  // startsWith also fixes the order inside the column, which is note, signature, title, and shows
  // that the left one comes first.
  EXPECT_TRUE(
      html.startsWith("<div class=\"sig-row\"><div class=\"sig-col left\"><div class=\"sig-note\">Checked by</div>"
                      "<div class=\"sig-script\">A. Rao</div><div class=\"sig-title\">Technician</div></div>"));
  EXPECT_TRUE(html.contains("<img class=\"sig-img\" src=\"https://api.lab.test/storage/sig2.png\" alt=\"Dr. B\">"));
  EXPECT_TRUE(html.contains("<div class=\"sig-qual\">MD</div>"));
  // The verifier's name replaces both "C. Sig" and "Chief" from the settings.
  EXPECT_TRUE(html.contains("<div class=\"sig-col right\"><div class=\"sig-script\">Dr. Verifier</div>"
                            "<div class=\"sig-title\">Dr. Verifier</div></div>"));

  // Without a verifier the third column falls back to the texts from the settings, and once the
  // title is erased as well, to "Pathologist".
  r.verifiedByName.reset();
  html = Access::buildSignatoriesHtml(r, s, base, {});
  EXPECT_TRUE(html.contains("<div class=\"sig-col right\"><div class=\"sig-script\">C. Sig</div>"
                            "<div class=\"sig-title\">Chief</div></div>"));
  s.erase("sig3_title");
  EXPECT_TRUE(Access::buildSignatoriesHtml(r, s, base, {}).contains("<div class=\"sig-title\">Pathologist</div>"));

  // Hidden on the page when signatures are off.
  LabInfo lab = sampleLab();
  lab.settings = s;
  r.showReportSignatures = false;
  // The flag on the report hides the whole section even though the settings enable all three
  // signatories.
  EXPECT_TRUE(hiddenById(page(lab, r), "reportSignaturesSection"));
}

TEST(ReportPage, WrittenToReportsAndOpened) {
  ScopedFakeHandoff fake;
  DiagnosticReportModel r = sampleReport();
  // The slash would act as a folder separator in a file name. It and the blank become underscores
  // there, while the title inside the page keeps the number as typed.
  r.reportNumber = "OFF/12 A";
  const QString file =
      testenv::run(DesktopPrintService::generateAndOpenReportHtml("https://api.lab.test", {}, {}, sampleLab(), r));
  EXPECT_EQ(file, testenv::userProfileDir() + "/Documents/Qor_Lab_ERP/Reports/Report_OFF_12_A.html");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("<title>Diagnostic Report - OFF/12 A</title>"));
  // The fake records the call, so no real viewer opens, and the path handed over must be the one
  // returned.
  ASSERT_EQ(fake->callsOf("openTarget").size(), 1);
  EXPECT_EQ(fake->callsOf("openTarget")[0].arguments, QStringList{file});
}

TEST(ReportPage, SlowLetterheadServerStillGivesThePage) {
  // A server that never answers: the page is written at the image deadline
  // and refers to the remote image.
  ScopedFakeHandoff fake;
  TestServer server;
  server.on("GET", "/img/head.png", TestServer::hanging());
  LabInfo lab = sampleLab();
  lab.reportHeaderUrl = server.baseUrl() + "/img/head.png";
  QElapsedTimer t;
  t.start();
  const QString file =
      testenv::run(DesktopPrintService::generateAndOpenReportHtml(server.baseUrl(), {}, {}, lab, sampleReport()));
  // The lower bound proves that the image was waited for. It lies under the limit to leave some
  // slack for timers.
  EXPECT_GE(t.elapsed(), 1000); // the print-time limit of 1200 ms
  EXPECT_LT(t.elapsed(), 5000);
  // One request only: the image is not asked for again after the deadline.
  EXPECT_EQ(server.requestCount(), 1u);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("src=\"" + server.baseUrl() + "/img/head.png\""));
}

namespace {

// Prints `html` with headless Chromium; returns the PDF path (empty on failure).
QString printWithChromium(const QString &html, QTemporaryDir &dir) {
  const QString page = dir.filePath("page.html");
  const QString pdf = dir.filePath("page.pdf");
  QFile f(page);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(html.toUtf8());
  f.close();
  // The profile lies in the temporary folder, so the run shares no state with a browser of the
  // user or with another test.
  const QStringList args{"--headless",
                         "--no-sandbox",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--user-data-dir=" + dir.filePath("profile"),
                         "--print-to-pdf=" + pdf,
                         QUrl::fromLocalFile(page).toString()};
  auto handoff = SystemHandoff::createPlatformHandoff();
  const ProcessRunResult r = testenv::run(handoff->run("chromium", args, 90000ms));
  // Success is judged by the PDF being there, not by the exit code, so the folder must not hold a
  // page.pdf from an earlier print.
  return QFile::exists(pdf) ? pdf : QString();
}

// Returns only what the program wrote to its standard output; the callers search that text.
QString tool(const QString &program, const QStringList &args) {
  auto handoff = SystemHandoff::createPlatformHandoff();
  return QString::fromUtf8(testenv::run(handoff->run(program, args, 30000ms)).standardOutput);
}

} // namespace

TEST(ReportPageChromium, ManyLinesPrintOnA4WithTheHeadOnEveryPage) {
  if (QStandardPaths::findExecutable("chromium").isEmpty()) GTEST_SKIP() << "chromium is not installed";
  DiagnosticReportModel r = sampleReport();
  for (int i = 1; i <= 70; ++i) {
    r.items << item(QString("Analyte number %1").arg(i), i <= 35 ? OptStr("Biochemistry") : OptStr("Haematology"),
                    QString::number(i), "1 - 100", "mg/dL");
  }
  QTemporaryDir dir;
  const QString pdf = printWithChromium(page(sampleLab(), r), dir);
  ASSERT_FALSE(pdf.isEmpty());

  const QString info = tool("pdfinfo", {pdf});
  // A4 is 210 x 297 mm, about 595.28 x 841.89 points. The pattern also takes 594 and 842, as the
  // size may be rounded either way.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+59[45](\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();
  // If the page count is missing, the capture is empty and toInt gives 0, so the ASSERT below
  // stops the test.
  const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
  ASSERT_GE(pages, 2) << info.toStdString();
  for (int p = 1; p <= pages; ++p) {
    // The options -f and -l with the same number limit the text to one page, and "-" sends it to
    // standard output. Searching the whole document would not show that the head repeats.
    const QString text = tool("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
    EXPECT_TRUE(text.contains("SUNRISE")) << "page " << p;       // the built header
    EXPECT_TRUE(text.contains("Mrs. Asha Rao")) << "page " << p; // the patient box
    EXPECT_TRUE(text.contains("SCAN TO VERIFY")) << "page " << p;
    EXPECT_TRUE(text.contains("Reported on:")) << "page " << p;
  }
  const QString all = tool("pdftotext", {pdf, "-"});
  // A line end or a blank must follow the 1, or number 10 would satisfy the check. The names are
  // in capitals only in print; the HTML holds them as typed.
  EXPECT_TRUE(all.contains("ANALYTE NUMBER 1\n") || all.contains("ANALYTE NUMBER 1 "));
  EXPECT_TRUE(all.contains("ANALYTE NUMBER 70"));
  EXPECT_TRUE(all.contains("****End of Report****"));
  EXPECT_FALSE(all.contains("Print With Header")); // the toolbar is not printed
}

TEST(ReportPageChromium, EmptyAndWidalOnlyReportsPrintTheirTexts) {
  if (QStandardPaths::findExecutable("chromium").isEmpty()) GTEST_SKIP() << "chromium is not installed";
  DiagnosticReportModel r = sampleReport();
  QTemporaryDir dir1;
  const QString empty = printWithChromium(page(sampleLab(), r), dir1);
  ASSERT_FALSE(empty.isEmpty());
  EXPECT_TRUE(tool("pdftotext", {empty, "-"}).contains("No investigation results recorded for this order."));

  r.items = {item("Widal Test", "Serology", "O 1:160 H 1:80", nullopt, nullopt, true)};
  // A second folder is needed because printWithChromium uses fixed file names: a PDF left from the
  // first print would pass for the result of this one.
  QTemporaryDir dir2;
  const QString widal = printWithChromium(page(sampleLab(), r), dir2);
  ASSERT_FALSE(widal.isEmpty());
  const QString text = tool("pdftotext", {widal, "-"});
  EXPECT_TRUE(text.contains("WIDAL AGGLUTINATION REPORT (TYPHOID / ENTERIC FEVER)"));
  EXPECT_TRUE(text.contains("WIDAL TEST (ENTERIC FEVER)"));
  // The line is marked abnormal, and the Widal section words that as reactive.
  EXPECT_TRUE(text.contains("Reactive (Positive)"));
}
