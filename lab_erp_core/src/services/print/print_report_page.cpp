// The diagnostic report page (also the case sheet), its letterhead and
// signatories, the setting readers shared with the bill, and the text
// formatters of referrers and dates.
#include "services/print/print_service.h"

#include "models/catalog_records.h"
#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/lab_links.h"
#include "models/patient_records.h"
#include "models/text_util.h"
#include "services/print/print_page_text.h"
#include "services/print/print_palette.h"
#include "services/qr_svg.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

using PrintPageText::blank;
using PrintPageText::hidden;
using PrintPageText::num;
using PrintPageText::trimmed;

// Not valid CSS until documentHead has run it through PrintPalette::withHues for the $ colour
// names and replaced %HEADER_H% and %FOOTER_H%. On screen the sheet is a flex column; in print it
// becomes a block so that the outer table can break across pages, its thead repeating on each one
// and its tfoot keeping room for the fixed footer. Renaming a class or id here means changing the
// blocks that write it and kReportScript too.
const char *kReportStyle = R"CSS(
*{box-sizing:border-box;}
html,body{margin:0;padding:0;}
body{background:$gray200;color:$slate900;font-family:"Calibri","Segoe UI","Arial","Helvetica Neue",sans-serif;font-size:12px;}
.d-none{display:none !important;}
.noprint-toolbar{max-width:880px;margin:12px auto 0 auto;padding:8px 12px;background:$white;border:1px solid $slate300;border-radius:8px;display:flex;justify-content:space-between;align-items:center;gap:12px;flex-wrap:wrap;}
.noprint-toolbar .tb-group{display:flex;align-items:center;gap:10px;flex-wrap:wrap;}
.noprint-toolbar .tb-label{font-weight:700;color:$slate700;}
.noprint-toolbar label{display:inline-flex;align-items:center;gap:4px;cursor:pointer;}
.btn-filled,.btn-outline{padding:6px 12px;border-radius:6px;font-weight:700;cursor:pointer;border:1px solid $blue700;}
.btn-filled{background:$blue700;color:$white;}
.btn-outline{background:$white;color:$blue700;}
.report-sheet{max-width:880px;min-height:297mm;margin:12px auto;background:$white;border:1px solid $slate300;box-shadow:0 2px 10px $slate900@.12;display:flex;flex-direction:column;}
.report-paged-layout{width:100%;border-collapse:collapse;flex:1 0 auto;}
.report-paged-layout>thead>tr>td,.report-paged-layout>tbody>tr>td,.report-paged-layout>tfoot>tr>td{padding:0;vertical-align:top;}
.report-print-tfoot{display:none;}
.report-header-banner-wrap,.report-footer-banner-wrap{width:100%;margin:0;padding:0;line-height:0;}
.report-header-banner-img{display:block;width:100%;height:%HEADER_H%;object-fit:fill;margin:0;}
.report-footer-banner-img{display:block;width:100%;height:%FOOTER_H%;object-fit:fill;margin:0;}
.report-default-header{width:100%;}
.rdh-bar{height:4px;background:linear-gradient(90deg,$blue700,$sky500);}
.rdh-row{display:flex;justify-content:space-between;align-items:center;padding:10px 10mm;gap:12px;}
.rdh-left{display:flex;align-items:center;gap:12px;}
.custom-lab-logo{max-height:58px;max-width:120px;}
.custom-lab-badge{width:50px;height:50px;border-radius:12px;background:$blue700;color:$white;font-size:30px;font-weight:800;display:flex;align-items:center;justify-content:center;}
.rdh-title{font-size:22px;font-weight:800;text-transform:uppercase;letter-spacing:.5px;}
.rdh-title .first{color:$blue700;}
.rdh-tagline{font-size:9px;font-weight:700;color:$blue700;letter-spacing:1px;}
.rdh-address{font-size:10.5px;color:$slate700;}
.rdh-nabl{color:$green600;font-weight:700;}
.rdh-right{text-align:right;font-size:10.5px;line-height:1.5;}
.rdh-domain{color:$blue700;}
.rdh-strip{height:18px;background:linear-gradient(90deg,$blue900,$blue700);color:$white;font-size:9.5px;display:flex;justify-content:space-between;align-items:center;padding:0 10mm;}
.rdh-strip .left{font-weight:700;text-transform:uppercase;}
.mono,.rdh-strip .right{font-family:"Consolas","Courier New",monospace;}
.report-header-spacer{width:100%;}
.patient-info-box{margin:6px 10mm 4px 10mm;border:1px solid $slate300;background:$slate50;border-radius:6px;}
.patient-info-box table{width:100%;border-collapse:collapse;}
.patient-info-box td{vertical-align:top;padding:6px 8px;font-size:11px;line-height:1.5;}
.pib-qr{display:flex;gap:8px;align-items:flex-start;}
.pib-qr-img{width:62px;text-align:center;font-size:7px;white-space:nowrap;font-weight:700;color:$slate600;}
.pib-qr-img img{width:62px;height:62px;display:block;}
.pib-name{font-size:14px;font-weight:800;margin:0 0 2px 0;}
.pib-right{text-align:right;}
.report-body-content{padding:4px 10mm 0 10mm;}
.widal-only-title{text-align:center;margin:8px 0;}
.widal-only-title h2{font-size:14px;margin:0;letter-spacing:.5px;}
.findings-table{width:100%;border-collapse:collapse;margin-top:6px;}
.findings-table th{background:$blue50;border-bottom:2px solid $blue700;font-size:11px;text-align:left;padding:5px 6px;}
.findings-table td{border-bottom:1px solid $slate200;padding:5px 6px;font-size:11.5px;vertical-align:top;}
.category-header-row td{background:$slate100;font-weight:800;text-transform:uppercase;color:$blue900;font-size:11px;}
.test-name{font-weight:700;text-transform:uppercase;}
.test-method{font-size:9.5px;font-style:italic;color:$slate500;}
.test-remarks{font-size:9.5px;color:$blue700;}
.result-abnormal{color:$red600;font-weight:800;}
.abn-badge{display:inline-block;background:$red600;color:$white;font-size:8.5px;font-weight:700;padding:1px 5px;border-radius:3px;margin-right:4px;}
.no-results{text-align:center;color:$slate500;padding:24px 0;}
.widal-matrix-section{margin-top:10px;border:1px solid $slate300;border-radius:6px;padding:8px;page-break-inside:avoid;break-inside:avoid;}
.widal-head{display:flex;justify-content:space-between;align-items:flex-end;margin-bottom:6px;}
.widal-title{font-weight:800;font-size:12.5px;}
.widal-method{font-size:10px;color:$slate500;}
.widal-table{width:100%;border-collapse:collapse;}
.widal-table th,.widal-table td{border:1px solid $slate200;padding:4px 5px;font-size:11px;}
.widal-table th{background:$slate50;}
.widal-note{font-size:9.5px;color:$slate600;margin-top:6px;}
.interp-section{margin-top:10px;font-size:11px;}
.interp-card,.conditions-card{background:$slate50;border:1px solid $slate200;border-radius:6px;padding:6px 8px;margin-top:6px;}
.interp-card h4{margin:0 0 3px 0;font-size:10.5px;text-transform:uppercase;}
.conditions-card{font-size:9.5px;}
.report-signoff-block{margin-top:24px;page-break-inside:avoid;break-inside:avoid;}
.end-of-report{text-align:center;font-weight:700;margin:10px 0;letter-spacing:1px;}
.sig-row{display:flex;align-items:flex-end;gap:12px;margin-top:8px;}
.sig-col{flex:1 1 0;}
.sig-col.left{text-align:left;}.sig-col.center{text-align:center;}.sig-col.right{text-align:right;}
.sig-note{font-size:9.5px;color:$slate500;}
.sig-img{max-height:40px;max-width:140px;}
.sig-script{font-family:"Brush Script MT",cursive;font-size:22px;font-weight:bold;font-style:italic;color:$blue900;}
.sig-title{font-weight:700;font-size:12px;}
.sig-qual{font-size:9.5px;color:$slate500;}
.page-count{text-align:right;font-size:9.5px;color:$slate500;border-top:1px solid $slate200;margin-top:8px;padding:3px 0 6px 0;}
.custom-footer-note{text-align:center;font-size:9.5px;color:$slate600;border-top:1px solid $slate300;padding:5px 10mm;}
.default-footer-strip{width:100%;background:$slate100;border-top:2px solid $blue700;font-size:10px;}
.default-footer-strip .dfs-row{display:flex;justify-content:space-between;padding:4px 10mm;}
.default-footer-strip .dfs-bar{height:4px;background:linear-gradient(90deg,$blue700,$sky500);}
@page{size:A4 portrait;margin:0;}
@media print{
  html,body{background:$white !important;color:$black;-webkit-print-color-adjust:exact;print-color-adjust:exact;}
  .noprint,.noprint-toolbar,.d-none{display:none !important;}
  .report-sheet{max-width:none;width:100%;margin:0;border:none;box-shadow:none;border-radius:0;min-height:0;display:block;}
  .report-paged-layout>thead{display:table-header-group;}
  .report-paged-layout>tfoot.report-print-tfoot{display:table-footer-group;}
  .patient-info-box{margin:0;padding:3mm 10mm 1mm 10mm;border:none;background:$white;break-inside:avoid;page-break-inside:avoid;}
  .patient-info-box table{border:1px solid $slate300;background:$slate50;}
  .report-body-content{padding:0 10mm;}
  .findings-table thead{display:table-header-group;}
  .findings-table tr{break-inside:avoid;page-break-inside:avoid;}
  .category-header-row{break-after:avoid;page-break-after:avoid;}
  .report-signoff-block{break-inside:avoid;page-break-inside:avoid;margin-top:24px;}
  #reportFooterSection[data-has-footer="1"]:not(.d-none){position:fixed;left:0;right:0;bottom:0;width:100%;z-index:1000;}
}
)CSS";

// The ids, the handler names and the data- attributes used here are written by toolbar,
// headerSection, printFoot, interpretation, signOff and footerSection, so they must change
// together. setHidden accepts a missing element because the interpretation and conditions sections
// are written only when they have content. Setting checked from code fires no onchange event, so
// printReport calls both toggles itself; reading offsetHeight forces the new layout before the
// delayed print dialog opens.
const char *kReportScript = R"JS(
function byId(id){return document.getElementById(id);}
function setHidden(el,hide){if(!el)return;if(hide){el.classList.add('d-none');}else{el.classList.remove('d-none');}}
function toggleReportHeader(show){setHidden(byId('reportHeaderSection'),!show);setHidden(byId('reportHeaderBlankSpacer'),show);}
function toggleReportFooter(show){
  var sec=byId('reportFooterSection');
  var drawn=!!(show&&sec&&sec.getAttribute('data-has-footer')==='1');
  setHidden(sec,!drawn);
  setHidden(byId('reportFooterBlankSpacer'),drawn);
  var cell=byId('reportPrintTfootSpacer');
  if(cell){cell.style.height=drawn?cell.getAttribute('data-with-footer-height'):cell.getAttribute('data-without-footer-height');}
}
function toggleReportComments(show){setHidden(byId('reportInterpretationSection'),!show);setHidden(byId('reportConditionsSection'),!show);}
function toggleReportSignatures(show){setHidden(byId('reportSignaturesSection'),!show);}
function printReport(withHeader,withFooter){
  var h=byId('toggleHeaderSwitch'),f=byId('toggleFooterSwitch');
  if(h)h.checked=withHeader;
  if(f)f.checked=withFooter;
  toggleReportHeader(withHeader);
  toggleReportFooter(withFooter);
  void document.body.offsetHeight;
  setTimeout(function(){window.print();},60);
}
)JS";

// Nothing is escaped here, so callers must pass markup that is already fit for the page; toolbar
// passes only literals and formatted numbers. The handler is a bare function name from
// kReportScript, which receives the new checked state as its one argument.
QString checkbox(const QString &id, bool checked, const QString &handler, const QString &label) {
  return QStringLiteral("<label><input type=\"checkbox\" id=\"") + id + QStringLiteral("\"") +
         (checked ? QStringLiteral(" checked") : QString()) + QStringLiteral(" onchange=\"") + handler +
         QStringLiteral("(this.checked)\"> ") + label + QStringLiteral("</label>");
}

// Trims each part and skips the blank ones before joining, so no separator is left dangling: " 12
// High St " and "Leeds" give "12 High St, Leeds", while a blank city gives just "12 High St". With
// all parts blank the result is empty, and callers test for that.
QString joinedNonBlank(std::initializer_list<std::optional<QString>> parts, const QString &sep) {
  QStringList kept;
  for (const auto &p : parts) {
    const QString t = trimmed(p);
    if (!t.isEmpty()) kept << t;
  }
  return kept.join(sep);
}

} // namespace

// ---- Setting readers ----

qint64 DesktopPrintService::settingInt(const Json &settings, std::string_view key, qint64 fallback) {
  // Only a null value takes the fallback at this point; a stored zero is a real value. layout
  // relies on that difference: an unset header_height_px becomes 140, while a stored 0 leads to an
  // automatic height.
  const Json &v = jsonAt(settings, key);
  return v.is_null() ? fallback : asInt(v, fallback);
}

// A stored false must win over a fallback of true, so the null test comes first. Without it a lab
// that switched its header off could not be told from one that never chose.
bool DesktopPrintService::settingBool(const Json &settings, std::string_view key, bool fallback) {
  const Json &v = jsonAt(settings, key);
  return v.is_null() ? fallback : asBool(v, fallback);
}

// An empty string counts as unset, so callers can test for presence alone. Text made only of
// spaces is not trimmed and still comes back as a value, which is why callers that print it also
// check blank().
std::optional<QString> DesktopPrintService::settingText(const Json &settings, std::string_view key) {
  auto v = asNullableStr(jsonAt(settings, key));
  if (v && v->isEmpty()) return std::nullopt;
  return v;
}

namespace {
// Accepts three modes after trimming and lowering the case, so " Banner " reads as "banner". Any
// other text, an unset mode included, lets the image decide. The result can be "banner" without an
// image when the setting says so, and the blocks that draw banners therefore test the image as
// well.
QString resolveMode(const Json &settings, std::string_view key, const std::optional<QString> &imageUrl) {
  const QString mode = unicodeTrim(asStr(jsonAt(settings, key))).toLower();
  if (mode == QLatin1String("banner") || mode == QLatin1String("custom_text") || mode == QLatin1String("none")) {
    return mode;
  }
  // With no usable mode stored, uploading an image is enough to switch the page to it, and a lab
  // without one gets the text letterhead or footer.
  return imageUrl ? QStringLiteral("banner") : QStringLiteral("custom_text");
}
} // namespace

// Pass the image as already resolved by layout, not the raw setting: its presence alone chooses
// between "banner" and "custom_text" when no mode is stored.
QString DesktopPrintService::resolveHeaderMode(const Json &settings, const std::optional<QString> &imageUrl) {
  return resolveMode(settings, "print_header_mode", imageUrl);
}

// Same rule as the header but with its own key, so a lab can combine a header banner with a text
// footer or with none.
QString DesktopPrintService::resolveFooterMode(const Json &settings, const std::optional<QString> &imageUrl) {
  return resolveMode(settings, "print_footer_mode", imageUrl);
}

// ---- Formatters ----

QString DesktopPrintService::stripDrPrefix(const QString &text) {
  // The dot makes the following space optional, but "dr" and "doctor" without it need white space
  // after them, so "Dr.Lee" becomes "Lee" while "Drake" and "Doctorow" stay whole. The pattern is
  // anchored to the start and removes one prefix only: "Dr. Dr. Lee" becomes "Dr. Lee".
  static const QRegularExpression prefix(QStringLiteral(R"(^(?:dr\.\s*|dr\s+|doctor\s+))"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression runs(QStringLiteral(R"(\s+)"));
  // Trimming has to come first, because the anchored prefix would not match behind leading spaces.
  // The last trim clears a space that collapsing the runs may leave at either end.
  QString t = unicodeTrim(text);
  t.remove(prefix);
  t.replace(runs, QStringLiteral(" "));
  return unicodeTrim(t);
}

// Works down a fixed order: a blank referrer, then the self and walk-in words, then a doctor's
// name completed with the specialization from the doctors list. The ready-made formattedReferredBy
// is only a fallback for when the list adds nothing, so it never overrides a specialization found
// there.
QString DesktopPrintService::formatReferredBy(const std::optional<QString> &referredBy,
                                              const QList<ReferralDoctorModel> &doctors,
                                              const std::optional<QString> &formattedReferredBy) {
  const QString formatted = trimmed(formattedReferredBy);
  const QString r = trimmed(referredBy);
  // Without a referrer the ready-made text is used if there is one, otherwise the patient counts
  // as having come on their own.
  if (r.isEmpty()) return formatted.isEmpty() ? QStringLiteral("Self") : formatted;
  const QString l = r.toLower();
  // These words name no doctor and must be caught before the "Dr. " prefix is added, or the page
  // would print "Dr. walk-in". Anything beginning with "self" is kept as typed, apart from the
  // bare word, which is normalised: "SELF" gives "Self", "Self (staff)" stays.
  if (l.startsWith(QLatin1String("self")) || l == QLatin1String("walk-in") || l == QLatin1String("walk in") ||
      l == QLatin1String("direct")) {
    return l == QLatin1String("self") ? QStringLiteral("Self") : r;
  }
  const QString n = stripDrPrefix(r);
  // A referrer that was nothing but a title, such as "Dr.", has no name left after stripping and
  // is treated as a self referral.
  if (n.isEmpty()) return QStringLiteral("Self");
  const QString d = QStringLiteral("Dr. ") + n;
  if (doctors.isEmpty()) return formatted.isEmpty() ? d : formatted;

  QString s;
  for (const ReferralDoctorModel &doc : doctors) {
    // Either the whole name or the name without its title may match, ignoring case, so "dr lee"
    // finds a doctor stored as "Lee" or "Dr. Lee". The first match ends the search even if its
    // specialization is blank; the result then falls through to the formatted text or the plain
    // name.
    if (unicodeTrim(doc.name).toLower() == l || stripDrPrefix(doc.name).toLower() == n.toLower()) {
      s = trimmed(doc.specialization);
      break;
    }
  }
  // The specialization is added only if the name does not already contain it, ignoring case. For
  // "dr. lee" and a listed "Dr. Lee" with "MD", n is "lee", d is "Dr. lee" and the result is "Dr.
  // lee MD"; the typed spelling is kept, not the one in the list.
  if (!s.isEmpty()) return d.toLower().contains(s.toLower()) ? d : d + QLatin1Char(' ') + s;
  return formatted.isEmpty() ? d : formatted;
}

namespace {
// Shared by the report and bill formats, which differ only in the pattern. The locale is fixed to
// US English so that month names and AM/PM do not change with the computer's language.
QString formatLocalDateTime(const std::optional<QString> &text, const QString &pattern) {
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  const QString t = trimmed(text);
  // Blank text stands for the current moment, so a caller that must not show the present time has
  // to supply a substitute first, as patientBox does for the collection date.
  if (t.isEmpty()) return en.toString(Clock::now(), pattern);
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  // Text that is not an ISO date is printed as it came, trimmed, so a date already written for
  // people survives instead of turning into an empty string.
  if (!dt.isValid()) return t;
  // A text ending in Z or carrying an offset is moved to the computer's own zone, while one
  // without either is already parsed as local time and must not be shifted. On a computer at
  // UTC+05:30, 2024-03-05T09:30:00Z becomes 15:00 and prints on the report as "03:00 PM 05 Mar,
  // 2024".
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  return en.toString(dt, pattern);
}
} // namespace

QString DesktopPrintService::formatDisplayDateTime(const std::optional<QString> &text) {
  return formatLocalDateTime(text, QStringLiteral("hh:mm AP dd MMM, yyyy"));
}

// The bill puts the date first: the same 15:00 on 5 March 2024 prints as "05-Mar-2024 03:00 PM".
QString DesktopPrintService::formatBillDateTime(const std::optional<QString> &text) {
  return formatLocalDateTime(text, QStringLiteral("dd-MMM-yyyy hh:mm AP"));
}

// ---- Letterhead pieces ----

QString DesktopPrintService::buildCustomReportHeaderHtml(const LabInfo &lab, const std::optional<QString> &logoUrl) {
  // The name is split so that its first word can be coloured on its own: "City Care Lab" gives
  // "City" and "Care Lab". Skipping empty parts keeps double spaces out of the title, and a blank
  // name yields "Diagnostic" with no second part.
  static const QRegularExpression ws(QStringLiteral(R"(\s+)"));
  const QStringList parts = unicodeTrim(lab.name).split(ws, Qt::SkipEmptyParts);
  const QString firstWord = parts.isEmpty() ? QStringLiteral("Diagnostic") : parts.first();
  const QString rest = parts.size() >= 2 ? parts.mid(1).join(QLatin1Char(' ')) : QString();

  // The address line always has text, because the NABL mark is appended to the same line behind a
  // bullet.
  QString address = joinedNonBlank({lab.address, lab.city}, QStringLiteral(", "));
  if (address.isEmpty()) address = QStringLiteral("Diagnostic Laboratory");
  const QString domain = trimmed(asNullableStr(jsonAt(lab.settings, "custom_domain")));
  QString domainLine;
  // The strip on the right shows one contact only: the domain if set, else the phone as a
  // helpline, else the email, which may leave it empty. The text stays raw here and is escaped
  // once, when it is appended; escaping it at this point too would print entities such as
  // &amp;amp;.
  if (!domain.isEmpty()) {
    domainLine = domain;
  } else if (!blank(lab.phone)) {
    domainLine = QStringLiteral("Helpline: ") + trimmed(lab.phone);
  } else {
    domainLine = lab.email.value_or(QString());
  }
  // This one test drives both the licence number beside the address and the wording of the strip,
  // so the two cannot disagree.
  const bool nabl = !blank(lab.nablLicenseNumber);

  QString h = QStringLiteral("<div class=\"report-default-header\">\n<div class=\"rdh-bar\"></div>\n"
                             "<div class=\"rdh-row\"><div class=\"rdh-left\">");
  // Without a logo a plain badge of the same role takes the place, so the title keeps its position
  // in the row.
  if (logoUrl) {
    h += QStringLiteral("<img class=\"custom-lab-logo\" src=\"") + esc(*logoUrl) + QStringLiteral("\" alt=\"") +
         esc(lab.name) + QStringLiteral("\">");
  } else {
    h += QStringLiteral("<div class=\"custom-lab-badge\">+</div>");
  }
  h += QStringLiteral("<div><div class=\"rdh-title\"><span class=\"first\">") + esc(firstWord) +
       QStringLiteral("</span>") + (rest.isEmpty() ? QString() : QStringLiteral(" ") + esc(rest)) +
       QStringLiteral("</div><div class=\"rdh-tagline\">Accurate • Caring • Instant</div>"
                      "<div class=\"rdh-address\">") +
       esc(address);
  if (nabl) {
    h += QStringLiteral(" • <span class=\"rdh-nabl\">NABL ACCREDITED: #") + esc(trimmed(lab.nablLicenseNumber)) +
         QStringLiteral("</span>");
  }
  h += QStringLiteral("</div></div></div><div class=\"rdh-right\">");
  // Each contact brings its own div, so a blank one leaves no empty line in the right-hand column.
  if (!blank(lab.phone))
    h += QStringLiteral("<div><strong>Ph:</strong> ") + esc(trimmed(lab.phone)) + QStringLiteral("</div>");
  if (!blank(lab.email))
    h += QStringLiteral("<div><strong>Email:</strong> ") + esc(trimmed(lab.email)) + QStringLiteral("</div>");
  if (!domain.isEmpty()) h += QStringLiteral("<div class=\"rdh-domain\">") + esc(domain) + QStringLiteral("</div>");
  h += QStringLiteral("</div></div>\n<div class=\"rdh-strip\"><span class=\"left\">") +
       (nabl ? QStringLiteral("NABL Accredited Diagnostic Center")
             : QStringLiteral("Clinical Pathology &amp; Diagnostic Services")) +
       QStringLiteral("</span><span class=\"right\">") + esc(domainLine) + QStringLiteral("</span></div>\n</div>\n");
  return h;
}

// Collects up to three signatories from the lab's settings, lets the report's verifier replace the
// name of the third, then writes the enabled ones from left to right. The result is empty when
// none is enabled.
QString DesktopPrintService::buildSignatoriesHtml(const DiagnosticReportModel &report, const Json &settings,
                                                  const QString &apiBaseUrl, const PrintAssetMap &assets) {
  struct Column {
    bool enabled;
    std::optional<QString> note, image, script, title, qualification;
    const char *align;
  };
  const auto text = [&](std::string_view key) { return settingText(settings, key); };
  // The settings hold only a path for these images, so no ready URL is offered to resolveAssetUrl.
  // A missing path travels through as an empty optional rather than being treated as an error
  // here.
  const auto image = [&](std::string_view key) {
    return cachedOrUrl(resolveAssetUrl(std::nullopt, text(key), apiBaseUrl), assets);
  };

  // The array order is the print order, and the initialisers must follow the order of Column's
  // fields, since they are matched by position. Only the first signatory has a note.
  Column cols[3] = {
      {LabInfo::signatoryEnabled(settings, 1), text("sig1_note"), image("sig1_image_path"), text("sig1_signature"),
       text("sig1_title"), text("sig1_qualification"), "left"},
      {LabInfo::signatoryEnabled(settings, 2), std::nullopt, image("sig2_image_path"), text("sig2_signature"),
       text("sig2_title"), text("sig2_qualification"), "center"},
      {LabInfo::signatoryEnabled(settings, 3), std::nullopt, image("sig3_image_path"), text("sig3_signature"),
       text("sig3_title"), text("sig3_qualification"), "right"},
  };
  // Unless the lab has chosen its own name for this place, the person who verified the report
  // signs here: the name fills both the cursive line and the title. Without a verifier the
  // settings stay in force, and only a blank title becomes "Pathologist". The qualification and
  // the image still come from the settings.
  if (!LabInfo::sig3UsesSettingsName(settings)) {
    const bool hasVerifier = !blank(report.verifiedByName);
    cols[2].script = hasVerifier ? report.verifiedByName.toOptional() : text("sig3_signature");
    if (hasVerifier) {
      cols[2].title = report.verifiedByName;
    } else if (blank(cols[2].title)) {
      cols[2].title = QStringLiteral("Pathologist");
    }
  }

  QString out;
  for (const Column &c : cols) {
    // A disabled signatory leaves no gap, because the remaining columns grow to share the row.
    // With only the first and third enabled, each takes half the width and keeps its left or right
    // alignment.
    if (!c.enabled) continue;
    out += QStringLiteral("<div class=\"sig-col ") + QLatin1String(c.align) + QStringLiteral("\">");
    if (!blank(c.note)) out += QStringLiteral("<div class=\"sig-note\">") + esc(c.note) + QStringLiteral("</div>");
    // An image takes precedence over the cursive name, so the two never appear together.
    if (c.image) {
      out += QStringLiteral("<div><img class=\"sig-img\" src=\"") + esc(c.image) + QStringLiteral("\" alt=\"") +
             esc(c.title) + QStringLiteral("\"></div>");
    } else if (!blank(c.script)) {
      out += QStringLiteral("<div class=\"sig-script\">") + esc(c.script) + QStringLiteral("</div>");
    }
    if (!blank(c.title)) out += QStringLiteral("<div class=\"sig-title\">") + esc(c.title) + QStringLiteral("</div>");
    if (!blank(c.qualification)) {
      out += QStringLiteral("<div class=\"sig-qual\">") + esc(c.qualification) + QStringLiteral("</div>");
    }
    out += QStringLiteral("</div>");
  }
  // Returning before the wrapper is added keeps an empty row, with its top margin, off the page.
  if (out.isEmpty()) return out;
  return QStringLiteral("<div class=\"sig-row\">") + out + QStringLiteral("</div>");
}

// ---- The page ----
// The page is written block by block, top to bottom, each block appending
// its HTML to the page (the QR code's data URI is the largest piece and is
// appended once, never copied along a chain of terms). Every text of the
// report or the lab goes through esc().

// What the lab's print settings make of this page, read once for every block.
struct ReportPageBlocks {
  // Filled in one go by layout and only read afterwards, so all the blocks agree on modes, heights
  // and switches. It holds values ready for use: the images are resolved and the CSS heights
  // already carry their units.
  struct Layout {
    std::optional<QString> headerImg, footerImg, logoImg;
    // These give the state in which the page opens. The boxes in the toolbar can change it in the
    // browser without the page being written again, which is why the blocks write hidden content
    // instead of leaving it out.
    bool withHeader = true, withFooter = true, withComments = true, withSignatures = true;
    // The heights as stored, in pixels, shown in the toolbar labels. The style sheet uses the text
    // forms below, where a value under 1 has become "auto".
    qint64 headerH = 0, footerH = 0;
    qint64 topSpace = 0;      // mm left at the top when the header is off
    qint64 bottomReserve = 0; // mm kept at the foot of a printed page without the footer
    QString headerMode, footerMode;
    QString headerHText, footerHText; // the banners' CSS heights
    QString footerReserve;            // the printed foot's height with the footer
  };

  static Layout layout(const QString &apiBaseUrl, const PrintAssetMap &assets, const LabInfo &lab,
                       const DiagnosticReportModel &report);
  static void documentHead(QString &out, const Layout &page, const DiagnosticReportModel &report);
  static void toolbar(QString &out, const Layout &page);
  static void headerSection(QString &out, const Layout &page, const LabInfo &lab);
  static void patientBox(QString &out, const QString &apiBaseUrl, const QList<ReferralDoctorModel> &doctors,
                         const DiagnosticReportModel &report);
  static void printFoot(QString &out, const Layout &page, bool footerShown);
  static void results(QString &out, const QList<DiagnosticReportItemModel> &items);
  static void resultRow(QString &out, const DiagnosticReportItemModel &line);
  static void interpretation(QString &out, const Layout &page, const QList<TestCatalogItem> &catalog,
                             const DiagnosticReportModel &report, const Json &settings);
  static void signOff(QString &out, const Layout &page, const DiagnosticReportModel &report, const Json &settings,
                      const QString &apiBaseUrl, const PrintAssetMap &assets);
  // Returns its HTML instead of appending it, because buildReportHtml must know whether there is a
  // footer before it writes the printed foot, long before the footer's own place on the page.
  static QString footer(const Layout &page, const LabInfo &lab);
  static void footerSection(QString &out, const Layout &page, const QString &footer, bool hasFooter, bool shown);
};

// Turns the lab's settings and the report's flags into the values the blocks share. The images
// must be resolved before the modes, since an image decides the mode when none is stored.
ReportPageBlocks::Layout ReportPageBlocks::layout(const QString &apiBaseUrl, const PrintAssetMap &assets,
                                                  const LabInfo &lab, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  const Json &s = lab.settings;
  Layout page;
  page.headerImg = P::cachedOrUrl(
      P::resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(s, "report_header_path")), apiBaseUrl), assets);
  page.footerImg = P::cachedOrUrl(
      P::resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(s, "report_footer_path")), apiBaseUrl), assets);
  page.logoImg =
      P::cachedOrUrl(P::resolveAssetUrl(lab.logoUrl, asNullableStr(jsonAt(s, "logo_path")), apiBaseUrl), assets);

  page.withHeader = P::settingBool(s, "print_with_header", true);
  page.withFooter = P::settingBool(s, "print_with_footer", true);
  // Unlike the header and footer, these two fall back to the report's own flags, so a lab setting
  // that is present overrides what the report asks for.
  page.withComments = P::settingBool(s, "print_with_comments", report.showReportComments);
  page.withSignatures = P::settingBool(s, "print_with_signatures", report.showReportSignatures);
  page.headerH = P::settingInt(s, "header_height_px", 140);
  page.footerH = P::settingInt(s, "footer_height_px", 80);
  const qint64 topMargin = P::settingInt(s, "report_top_margin_mm", 0);
  const qint64 bottomMargin = P::settingInt(s, "report_bottom_margin_mm", 0);
  page.headerMode = P::resolveHeaderMode(s, page.headerImg);
  page.footerMode = P::resolveFooterMode(s, page.footerImg);

  // A height under 1 means the image keeps its natural proportions; otherwise the banner is
  // stretched to exactly this height by object-fit:fill. 140 gives "140px", 0 gives "auto".
  page.headerHText = page.headerH < 1 ? QStringLiteral("auto") : num(page.headerH) + QStringLiteral("px");
  page.footerHText = page.footerH < 1 ? QStringLiteral("auto") : num(page.footerH) + QStringLiteral("px");
  // A margin of 0 counts as not set, so the room for preprinted stationery falls back to 35 mm at
  // the top and 20 mm at the bottom. A lab can make it as small as 1 mm but cannot remove it.
  page.topSpace = topMargin >= 1 ? topMargin : 35;
  page.bottomReserve = bottomMargin >= 1 ? bottomMargin : 20;
  if (page.footerMode == QLatin1String("none")) {
    page.footerReserve = bottomMargin >= 1 ? num(bottomMargin) + QStringLiteral("mm") : QStringLiteral("15mm");
  } else if (page.footerImg) {
    // The printed foot is kept 15 px taller than the banner so that findings do not touch it: a
    // height of 80 reserves 95px, which is also the amount assumed when the height is automatic
    // and cannot be known here.
    page.footerReserve = page.footerH < 1 ? QStringLiteral("95px") : num(page.footerH + 15) + QStringLiteral("px");
  } else {
    // The text strip and the custom note have no configured height, so a fixed reserve is used for
    // them.
    page.footerReserve = QStringLiteral("55px");
  }
  return page;
}

// Writes everything up to and including the opening body tag, which buildReportHtml closes at the
// end. The style sheet is inlined, so the saved file needs no separate CSS beside it.
void ReportPageBlocks::documentHead(QString &out, const Layout &page, const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  QString style = PrintPalette::withHues(kReportStyle);
  // Both placeholders must be filled, since a browser drops a height it cannot parse and the
  // banner would lose its configured size.
  style.replace(QStringLiteral("%HEADER_H%"), page.headerHText).replace(QStringLiteral("%FOOTER_H%"), page.footerHText);
  out += QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Diagnostic Report - ") +
         P::esc(report.reportNumber) + QStringLiteral("</title>\n<style>") + style +
         QStringLiteral("</style>\n</head>\n<body>\n");
}

// The on-screen switches and print buttons above the sheet.
void ReportPageBlocks::toolbar(QString &out, const Layout &page) {
  // The ids and handler names are the ones kReportScript looks up. The checked states repeat the
  // switches that decide which sections start hidden, so the boxes match the page as it opens. The
  // two buttons set the header and footer together and leave comments and signatures as they are.
  out += QStringLiteral("<div class=\"noprint noprint-toolbar\">\n<div class=\"tb-group\"><span "
                        "class=\"tb-label\">Print Mode:</span>") +
         checkbox(QStringLiteral("toggleHeaderSwitch"), page.withHeader, QStringLiteral("toggleReportHeader"),
                  QStringLiteral("Header (") + num(page.headerH) + QStringLiteral("px)")) +
         checkbox(QStringLiteral("toggleFooterSwitch"), page.withFooter, QStringLiteral("toggleReportFooter"),
                  QStringLiteral("Footer Strip (") + num(page.footerH) + QStringLiteral("px)")) +
         checkbox(QStringLiteral("toggleCommentsSwitch"), page.withComments, QStringLiteral("toggleReportComments"),
                  QStringLiteral("Comments")) +
         checkbox(QStringLiteral("toggleSignaturesSwitch"), page.withSignatures,
                  QStringLiteral("toggleReportSignatures"), QStringLiteral("Signatures")) +
         QStringLiteral("</div>\n<div class=\"tb-group\"><button type=\"button\" class=\"btn-filled\" "
                        "onclick=\"printReport(true, true)\">"
                        "Print With Header</button><button type=\"button\" class=\"btn-outline\" "
                        "onclick=\"printReport(false, false)\">"
                        "Print Without Header</button></div>\n</div>\n");
}

// The letterhead (a banner, the lab's own heading, or only the room left for
// stationery) and the blank space shown in its place when it is switched off.
void ReportPageBlocks::headerSection(QString &out, const Layout &page, const LabInfo &lab) {
  using P = DesktopPrintService;
  QString letterhead;
  // The image is tested as well as the mode, because "banner" can be stored without an image; the
  // page then falls through to the text letterhead instead of showing a broken picture.
  if (page.headerMode == QLatin1String("banner") && page.headerImg) {
    letterhead =
        QStringLiteral("<div class=\"report-header-banner-wrap\"><img class=\"report-header-banner-img\" src=\"") +
        P::esc(page.headerImg) + QStringLiteral("\" alt=\"") + P::esc(lab.name + QStringLiteral(" Header")) +
        QStringLiteral("\"></div>");
  } else if (page.headerMode == QLatin1String("none")) {
    // The empty letterhead has the same height as the blank spacer below, so using the header
    // switch in this mode does not move the patient's box.
    letterhead = QStringLiteral("<div class=\"report-header-spacer\" style=\"height:") + num(page.topSpace) +
                 QStringLiteral("mm;\"></div>");
  } else {
    letterhead = P::buildCustomReportHeaderHtml(lab, page.logoImg);
  }
  // Both the letterhead and its spacer are written, with exactly one of them hidden, and
  // toggleReportHeader swaps them. Leaving out the hidden one would make the switch useless after
  // the page is saved.
  out += QStringLiteral("<div id=\"reportHeaderSection\" class=\"report-header-section") + hidden(!page.withHeader) +
         QStringLiteral("\">") + letterhead + QStringLiteral("</div>\n");
  out += QStringLiteral("<div id=\"reportHeaderBlankSpacer\" class=\"report-header-blank-spacer") +
         hidden(page.withHeader) + QStringLiteral("\" style=\"height:") + num(page.topSpace) +
         QStringLiteral("mm;\"></div>\n");
}

// The patient's box: the QR code of the verify page, who the patient is,
// where the sample was taken and by whom referred, and the report's dates.
void ReportPageBlocks::patientBox(QString &out, const QString &apiBaseUrl, const QList<ReferralDoctorModel> &doctors,
                                  const DiagnosticReportModel &report) {
  using P = DesktopPrintService;
  // The link for the report's token is preferred; if verifyReport yields none, the code leads to
  // the report's page by its id, so the QR image always has a target.
  const QString verifyUrl =
      LabLinks::verifyReport(apiBaseUrl, report.qrCodeToken).value_or(LabLinks::reportPage(apiBaseUrl, report.id));
  const std::optional<PatientModel> &patient = report.patient;
  QString place;
  // The first text that is not blank wins: the patient's address, then the branch name, then a
  // fixed label. This keeps the heading above it from standing alone.
  if (patient && !blank(patient->address)) {
    place = trimmed(patient->address);
  } else if (!blank(report.branchName)) {
    place = trimmed(report.branchName);
  } else {
    place = QStringLiteral("Main Clinic");
  }
  // The referrer recorded on the report goes before the one on the patient's record, which serves
  // only when the report has none. If both are absent, formatReferredBy settles what is shown.
  const std::optional<QString> referrer =
      report.referredBy ? report.referredBy.toOptional() : (patient ? patient->referredBy : std::nullopt);
  const QString referredBy = P::formatReferredBy(referrer, doctors, report.formattedReferredBy);
  const QString registered = P::formatDisplayDateTime(report.createdAt);
  // An unrecorded collection time is replaced by the registration time. Passing the blank on would
  // print the current time, since that is how formatDisplayDateTime reads blank text.
  const QString collected =
      P::formatDisplayDateTime(blank(report.sampleCollectedAt) ? report.createdAt : report.sampleCollectedAt);
  const QString reported = P::formatDisplayDateTime(report.reportedAt);

  const QString dash = QStringLiteral("-");
  // The patient may be absent from the report, so each patient field carries its own substitute,
  // "N/A" for the name and a dash for the others, and the box keeps its shape.
  out += QStringLiteral("<div class=\"patient-info-box\"><table><tr>\n<td style=\"width:36%;\"><div class=\"pib-qr\">"
                        "<div class=\"pib-qr-img\"><img src=\"");
  out += P::esc(QrSvg::toDataUri(verifyUrl));
  out +=
      QStringLiteral("\" alt=\"QR\" data-verify-url=\"") + P::esc(verifyUrl) +
      QStringLiteral("\"><div>SCAN TO VERIFY</div></div><div><h3 class=\"pib-name\">") +
      P::esc(patient ? patient->displayName() : QStringLiteral("N/A")) + QStringLiteral("</h3>") +
      QStringLiteral("<div>Age : ") + P::esc(patient ? patient->ageDisplay() : dash) + QStringLiteral("</div>") +
      QStringLiteral("<div>Sex : ") + P::esc(patient ? patient->gender : dash) + QStringLiteral("</div>") +
      QStringLiteral("<div>PID : <span class=\"mono\">") + P::esc(patient ? patient->patientId : dash) +
      QStringLiteral("</span></div></div></div></td>\n<td style=\"width:32%;\"><div>Sample Collected At:</div><div>") +
      P::esc(place) + QStringLiteral("</div><div style=\"margin-top:4px;\">Ref. By Doctor:</div><div><strong>") +
      P::esc(referredBy) +
      QStringLiteral("</strong></div></td>\n<td style=\"width:32%;\" class=\"pib-right\"><div>Registered on: ") +
      P::esc(registered) + QStringLiteral("</div><div>Collected on: ") + P::esc(collected) +
      QStringLiteral("</div><div>Reported on: ") + P::esc(reported) +
      QStringLiteral("</div></td>\n</tr></table></div>\n");
}

// The room a printed page keeps at its foot: the footer's height when the
// footer is drawn, the bottom margin when not (the script switches them).
void ReportPageBlocks::printFoot(QString &out, const Layout &page, bool footerShown) {
  // The reserve exists because the printed footer is fixed to the page and takes no room in the
  // flow; without this cell, which repeats on every printed page, it would cover the last
  // findings. Both heights are stored as attributes so that toggleReportFooter can switch between
  // them, and the inline height is the one for the opening state.
  const QString bottomText = num(page.bottomReserve) + QStringLiteral("mm");
  out += QStringLiteral(
             "<tfoot class=\"report-print-tfoot\"><tr><td id=\"reportPrintTfootSpacer\" data-with-footer-height=\"") +
         page.footerReserve + QStringLiteral("\" data-without-footer-height=\"") + bottomText +
         QStringLiteral("\" style=\"height:") + (footerShown ? page.footerReserve : bottomText) +
         QStringLiteral(";\"></td></tr></tfoot>\n");
}

// The findings: Widal lines in a table of their own, the rest grouped by
// category in the order of each category's first line.
void ReportPageBlocks::results(QString &out, const QList<DiagnosticReportItemModel> &items) {
  using P = DesktopPrintService;
  // Two passes: the lines are first sorted into Widal and the other categories, then written. The
  // hash gives quick lookup but has no dependable order, so the separate list of names keeps it:
  // lines of Blood, Urine and Blood print as Blood with two rows, then Urine with one.
  QList<DiagnosticReportItemModel> widal;
  QStringList categories;
  QHash<QString, QList<DiagnosticReportItemModel>> byCategory;
  for (const DiagnosticReportItemModel &line : items) {
    if (P::isWidalItem(line)) {
      widal << line;
      continue;
    }
    QString cat = trimmed(line.category);
    // Lines without a category share one heading. Trimming first also stops "Blood" and "Blood "
    // from becoming two groups; differences of case still do.
    if (cat.isEmpty()) cat = QStringLiteral("General Investigations");
    // This test must come before the next line, because indexing the hash creates the entry and
    // the name would then never reach the list.
    if (!byCategory.contains(cat)) categories << cat;
    byCategory[cat] << line;
  }
  const bool hasOther = !categories.isEmpty();
  // The large title is for a report made up of Widal lines alone. In a mixed report the findings
  // table comes first and the Widal section follows it.
  if (!widal.isEmpty() && !hasOther) {
    out += QStringLiteral(
        "<div class=\"widal-only-title\"><h2>WIDAL AGGLUTINATION REPORT (TYPHOID / ENTERIC FEVER)</h2></div>\n");
  }
  if (hasOther) {
    out += QStringLiteral(
        "<table class=\"findings-table\"><thead><tr><th style=\"width:40%;\">Investigation</th>"
        "<th style=\"width:16%;text-align:center;\">Result</th><th style=\"width:28%;\">Reference Value</th>"
        "<th style=\"width:16%;\">Unit</th></tr></thead>\n<tbody>\n");
    for (const QString &cat : categories) {
      out += QStringLiteral("<tr class=\"category-header-row\"><td colspan=\"4\">") + P::esc(cat) +
             QStringLiteral("</td></tr>\n");
      for (const DiagnosticReportItemModel &line : byCategory.value(cat)) resultRow(out, line);
    }
    out += QStringLiteral("</tbody></table>\n");
  }
  out += P::buildWidalSectionHtml(widal);
  // Every line lands in either the Widal list or a category, so an empty input is the one case in
  // which nothing has been listed and the page needs this message.
  if (items.isEmpty()) {
    out += QStringLiteral("<div class=\"no-results\">No investigation results recorded for this order.</div>\n");
  }
}

// One line of the findings table: the test (with its method and remarks),
// the result (marked when abnormal), the reference range and the unit.
void ReportPageBlocks::resultRow(QString &out, const DiagnosticReportItemModel &line) {
  using P = DesktopPrintService;
  // Writes exactly four cells, matching the head and the colspan of the category rows in results.
  // Adding a column means changing all three.
  out += QStringLiteral("<tr class=\"result-row\"><td><div class=\"test-name\">") + P::esc(line.testName) +
         QStringLiteral("</div>");
  if (!blank(line.method)) {
    out += QStringLiteral("<div class=\"test-method\">") + P::esc(trimmed(line.method)) + QStringLiteral("</div>");
  }
  if (!blank(line.remarks)) {
    out += QStringLiteral("<div class=\"test-remarks\">") + P::esc(trimmed(line.remarks)) + QStringLiteral("</div>");
  }
  // A line without a value is still printed, as "Pending", so the reader can see that the test was
  // ordered.
  const QString result = blank(line.resultValue) ? QStringLiteral("Pending") : trimmed(line.resultValue);
  out += QStringLiteral("</td><td style=\"text-align:center;\"") +
         (line.isAbnormal ? QStringLiteral(" class=\"result-abnormal\"") : QString()) + QStringLiteral(">") +
         P::esc(result) + QStringLiteral("</td><td>");
  // The badge goes into the reference cell, in front of the range, while the result cell is marked
  // by colour and weight. The word on the badge comes from abnormalBadgeLabel; the flag on the
  // line alone decides whether it appears.
  if (line.isAbnormal) {
    out += QStringLiteral("<span class=\"abn-badge\" title=\"HIGH/LOW abnormal indicator\">") +
           P::esc(P::abnormalBadgeLabel(line)) + QStringLiteral("</span>");
  }
  out += (blank(line.referenceRange) ? QStringLiteral("--") : P::esc(line.referenceRange)) +
         QStringLiteral("</td><td>") + (blank(line.units) ? QStringLiteral("--") : P::esc(line.units)) +
         QStringLiteral("</td></tr>\n");
}

// The instruments used and the interpretation: the report's own remarks or
// the catalogue's texts for its results, else the lab's default paragraph.
void ReportPageBlocks::interpretation(QString &out, const Layout &page, const QList<TestCatalogItem> &catalog,
                                      const DiagnosticReportModel &report, const Json &settings) {
  using P = DesktopPrintService;
  const QString interpretation = P::resolveEffectiveInterpretation(report, catalog);
  const QString instruments = unicodeTrim(asStr(jsonAt(settings, "report_instruments_text")));
  // The switch and the text are both needed: text left in a disabled setting is not printed, and
  // an enabled but blank one does not produce a label with nothing after it.
  const bool instrumentsApply = P::settingBool(settings, "report_instruments_enabled", false) && !instruments.isEmpty();
  const QString defaultInterp = unicodeTrim(asStr(jsonAt(settings, "report_interpretation_default")));
  const bool defaultApplies =
      P::settingBool(settings, "report_interpretation_enabled", false) && !defaultInterp.isEmpty();
  // Leaves out the whole section, its id included, when there is nothing to say. The Comments
  // switch still works then, because setHidden ignores a missing element.
  if (!instrumentsApply && interpretation.isEmpty() && !defaultApplies) return;
  out += QStringLiteral("<div id=\"reportInterpretationSection\" class=\"interp-section") + hidden(!page.withComments) +
         QStringLiteral("\">");
  if (instrumentsApply) {
    out += QStringLiteral("<div><strong>Instruments:</strong> ") + P::esc(instruments) + QStringLiteral("</div>");
  }
  // The report's own interpretation shuts out the lab's default paragraph, so the two are never
  // printed together. Instruments are independent of this choice.
  if (!interpretation.isEmpty()) {
    out += QStringLiteral("<div class=\"interp-card\"><h4>Interpretation / Clinical Remarks:</h4><div>") +
           P::esc(interpretation) + QStringLiteral("</div></div>");
  } else if (defaultApplies) {
    out += QStringLiteral("<div><strong>Interpretation:</strong> ") + P::esc(defaultInterp) + QStringLiteral("</div>");
  }
  out += QStringLiteral("</div>\n");
}

// The sign-off: the lab's conditions of reporting, the end mark, the
// signatories and the page count, kept together on one page.
void ReportPageBlocks::signOff(QString &out, const Layout &page, const DiagnosticReportModel &report,
                               const Json &settings, const QString &apiBaseUrl, const PrintAssetMap &assets) {
  using P = DesktopPrintService;
  // The whole sign-off sits in one block that the style sheet forbids to break, so the signatures
  // cannot land on a page apart from the end mark.
  out += QStringLiteral("<div class=\"report-signoff-block\">\n");
  const QString conditions = unicodeTrim(asStr(jsonAt(settings, "report_conditions_text")));
  if (P::settingBool(settings, "report_conditions_enabled", false) && !conditions.isEmpty()) {
    // The conditions obey the Comments switch although they stand in the sign-off, away from the
    // interpretation; toggleReportComments therefore handles two ids.
    out += QStringLiteral("<div id=\"reportConditionsSection\" class=\"conditions-card") + hidden(!page.withComments) +
           QStringLiteral("\"><strong>Conditions &amp; Limitations of Reporting:</strong> ") + P::esc(conditions) +
           QStringLiteral("</div>\n");
  }
  out += QStringLiteral("<div class=\"end-of-report\">****End of Report****</div>\n");
  // The wrapper is written even if there are no signatories, so the Signatures switch always has
  // its element to act on.
  out += QStringLiteral("<div id=\"reportSignaturesSection\" class=\"report-signatures-section") +
         hidden(!page.withSignatures) + QStringLiteral("\">") +
         P::buildSignatoriesHtml(report, settings, apiBaseUrl, assets) + QStringLiteral("</div>\n");
  out += QStringLiteral("<div class=\"page-count\">Page 1 of 1</div>\n</div>\n");
}

// The footer's content: a banner, the lab's own note, nothing, or a strip
// with the lab's name, address and contacts.
QString ReportPageBlocks::footer(const Layout &page, const LabInfo &lab) {
  using P = DesktopPrintService;
  // The checks run from the most specific to the most general: a banner with its image, then no
  // footer, then the lab's note, then the built-in strip. A banner mode without an image reaches
  // the last two.
  if (page.footerMode == QLatin1String("banner") && page.footerImg) {
    return QStringLiteral("<div class=\"report-footer-banner-wrap\"><img class=\"report-footer-banner-img\" src=\"") +
           P::esc(page.footerImg) + QStringLiteral("\" alt=\"") + P::esc(lab.name + QStringLiteral(" Footer")) +
           QStringLiteral("\"></div>");
  }
  // This must stand before the note is read, or a lab that chose no footer would still get its
  // stored letterhead_footer printed. The empty result is what makes buildReportHtml treat the
  // footer as absent.
  if (page.footerMode == QLatin1String("none")) return QString();
  if (const auto note = P::settingText(lab.settings, "letterhead_footer"); !blank(note)) {
    return QStringLiteral("<div class=\"custom-footer-note\">") + P::esc(note) + QStringLiteral("</div>");
  }
  // Address and city may both be blank; the bullet before them is then left out and the strip
  // shows the lab's name alone.
  const QString addr = joinedNonBlank({lab.address, lab.city}, QStringLiteral(", "));
  QString right;
  if (!blank(lab.phone)) right += QStringLiteral("Ph: ") + P::esc(lab.phone) + QLatin1Char(' ');
  if (!blank(lab.email)) right += QStringLiteral("&bull; ") + P::esc(lab.email);
  return QStringLiteral("<div class=\"default-footer-strip\"><div class=\"dfs-row\"><span><strong>") +
         P::esc(lab.name) + QStringLiteral("</strong>") +
         (addr.isEmpty() ? QString() : QStringLiteral(" &bull; ") + P::esc(addr)) + QStringLiteral("</span><span>") +
         right + QStringLiteral("</span></div><div class=\"dfs-bar\"></div></div>");
}

// The footer after the sheet's table (fixed to the foot of each printed
// page), and the blank space shown in its place when it is off.
void ReportPageBlocks::footerSection(QString &out, const Layout &page, const QString &footer, bool hasFooter,
                                     bool shown) {
  // The print style fixes this section to the foot of the page only when data-has-footer is "1",
  // and toggleReportFooter checks the same attribute. An empty footer thus stays hidden even when
  // its switch is turned on.
  out += QStringLiteral("<div id=\"reportFooterSection\" class=\"report-footer-section") + hidden(!shown) +
         QStringLiteral("\" data-has-footer=\"") + (hasFooter ? QStringLiteral("1") : QStringLiteral("0")) +
         QStringLiteral("\">") + footer + QStringLiteral("</div>\n");
  // This spacer serves the screen only, hence the noprint class: on paper the table's foot already
  // keeps the room, and printing both would leave the gap twice.
  out += QStringLiteral("<div id=\"reportFooterBlankSpacer\" class=\"noprint") + hidden(shown) +
         QStringLiteral("\" style=\"height:") + num(page.bottomReserve) + QStringLiteral("mm;\"></div>\n");
}

// Puts the page together in document order without touching files or the network; the assets must
// be resolved beforehand. Some tags opened by one block are closed here, so the calls cannot be
// reordered freely.
QString DesktopPrintService::buildReportHtml(const QString &apiBaseUrl, const PrintAssetMap &assets,
                                             const QList<TestCatalogItem> &catalog,
                                             const QList<ReferralDoctorModel> &doctors, const LabInfo &lab,
                                             const DiagnosticReportModel &report) {
  using B = ReportPageBlocks;
  const B::Layout page = B::layout(apiBaseUrl, assets, lab, report);
  // Built early although it is written last, since printFoot needs to know whether a footer will
  // be drawn to pick its opening height.
  const QString footer = B::footer(page, lab);
  const bool hasFooter = !footer.trimmed().isEmpty();
  // The footer shows only if it has content and the setting allows it. Both facts go to
  // footerSection separately, because a footer that is merely switched off can be brought back by
  // the reader.
  const bool footerShown = hasFooter && page.withFooter;

  QString html;
  // Room for 65,536 characters up front saves repeated growth while the blocks append. It is a
  // starting size, not a limit.
  html.reserve(64 * 1024);
  B::documentHead(html, page, report);
  B::toolbar(html, page);
  // The sheet is one table so that a printed page repeats its head (the
  // letterhead and the patient's box) and keeps room at its foot.
  html += QStringLiteral("<div class=\"report-sheet\">\n<table class=\"report-paged-layout\">\n<thead><tr><td>\n");
  // The letterhead and the patient's box both belong inside the thead, so that every printed page
  // shows whose results it carries.
  B::headerSection(html, page, lab);
  B::patientBox(html, apiBaseUrl, doctors, report);
  html += QStringLiteral("</td></tr></thead>\n");
  // The tfoot comes before the tbody in the text, but the browser still lays it out below the body
  // rows.
  B::printFoot(html, page, footerShown);
  html += QStringLiteral("<tbody><tr><td>\n<div class=\"report-body-content\">\n");
  B::results(html, report.items);
  B::interpretation(html, page, catalog, report, lab.settings);
  B::signOff(html, page, report, lab.settings, apiBaseUrl, assets);
  html += QStringLiteral("</div>\n</td></tr></tbody>\n</table>\n");
  // Placed after the table, outside it, so that the fixed position in print applies to the footer
  // alone while the tfoot keeps the space free.
  B::footerSection(html, page, footer, hasFooter, footerShown);
  // The first closing div ends the report sheet opened before the table. The script only defines
  // functions, which run when the reader uses the toolbar.
  html += QStringLiteral("</div>\n<script>") + QString::fromUtf8(kReportScript) +
          QStringLiteral("</script>\n</body>\n</html>\n");
  return html;
}

// The arguments are taken by value so that they live in the coroutine itself and stay valid after
// each co_await, when the caller's own objects may be gone. Returns the path of the written file.
QCoro::Task<QString> DesktopPrintService::writeReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                                          QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                          DiagnosticReportModel report) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Reports"));
  const QString dir = co_await std::move(dirTask);
  // The report number goes through safeFileToken before it becomes part of the path. The name
  // depends on nothing else, so producing the same report again leads to the same file.
  const QString file = dir + QStringLiteral("/Report_") + safeFileToken(report.reportNumber) + QStringLiteral(".html");
  QCoro::Task<PrintAssetMap> assetsTask = resolvePrintAssetCache(lab, apiBaseUrl);
  // The page cannot be built until this finishes, because buildReportHtml is an ordinary function
  // and cannot wait for images itself.
  const PrintAssetMap assets = co_await std::move(assetsTask);
  writeFileFlushed(file, buildReportHtml(apiBaseUrl, assets, catalog, doctors, lab, report).toUtf8());
  co_return file;
}

// Adds opening the file to writeReportHtml. The arguments are moved on, so they must not be used
// after the first call.
QCoro::Task<QString> DesktopPrintService::generateAndOpenReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                                                    QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                                    DiagnosticReportModel report) {
  QCoro::Task<QString> writing =
      writeReportHtml(std::move(apiBaseUrl), std::move(catalog), std::move(doctors), std::move(lab), std::move(report));
  // Writing has to be complete before the file is opened, or the viewer could find it missing or
  // half written. The path is returned as well, so the caller can refer to the file later.
  const QString file = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(file);
  co_await std::move(opening);
  co_return file;
}
