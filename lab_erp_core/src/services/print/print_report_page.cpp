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
.report-sheet{max-width:880px;min-height:297mm;margin:12px auto;background:$white;border:1px solid $slate300;box-shadow:0 2px 10px rgba(15,23,42,.12);display:flex;flex-direction:column;}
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

QString checkbox(const QString &id, bool checked, const QString &handler, const QString &label) {
  return QStringLiteral("<label><input type=\"checkbox\" id=\"") + id + QStringLiteral("\"") +
         (checked ? QStringLiteral(" checked") : QString()) + QStringLiteral(" onchange=\"") + handler +
         QStringLiteral("(this.checked)\"> ") + label + QStringLiteral("</label>");
}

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
  const Json &v = jsonAt(settings, key);
  return v.is_null() ? fallback : asInt(v, fallback);
}

bool DesktopPrintService::settingBool(const Json &settings, std::string_view key, bool fallback) {
  const Json &v = jsonAt(settings, key);
  return v.is_null() ? fallback : asBool(v, fallback);
}

std::optional<QString> DesktopPrintService::settingText(const Json &settings, std::string_view key) {
  auto v = asNullableStr(jsonAt(settings, key));
  if (v && v->isEmpty()) return std::nullopt;
  return v;
}

namespace {
QString resolveMode(const Json &settings, std::string_view key, const std::optional<QString> &imageUrl) {
  const QString mode = unicodeTrim(asStr(jsonAt(settings, key))).toLower();
  if (mode == QLatin1String("banner") || mode == QLatin1String("custom_text") || mode == QLatin1String("none")) {
    return mode;
  }
  return imageUrl ? QStringLiteral("banner") : QStringLiteral("custom_text");
}
} // namespace

QString DesktopPrintService::resolveHeaderMode(const Json &settings, const std::optional<QString> &imageUrl) {
  return resolveMode(settings, "print_header_mode", imageUrl);
}

QString DesktopPrintService::resolveFooterMode(const Json &settings, const std::optional<QString> &imageUrl) {
  return resolveMode(settings, "print_footer_mode", imageUrl);
}

// ---- Formatters ----

QString DesktopPrintService::stripDrPrefix(const QString &text) {
  static const QRegularExpression prefix(QStringLiteral(R"(^(?:dr\.\s*|dr\s+|doctor\s+))"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression runs(QStringLiteral(R"(\s+)"));
  QString t = unicodeTrim(text);
  t.remove(prefix);
  t.replace(runs, QStringLiteral(" "));
  return unicodeTrim(t);
}

QString DesktopPrintService::formatReferredBy(const std::optional<QString> &referredBy,
                                              const QList<ReferralDoctorModel> &doctors,
                                              const std::optional<QString> &formattedReferredBy) {
  const QString formatted = trimmed(formattedReferredBy);
  const QString r = trimmed(referredBy);
  if (r.isEmpty()) return formatted.isEmpty() ? QStringLiteral("Self") : formatted;
  const QString l = r.toLower();
  if (l.startsWith(QLatin1String("self")) || l == QLatin1String("walk-in") || l == QLatin1String("walk in") ||
      l == QLatin1String("direct")) {
    return l == QLatin1String("self") ? QStringLiteral("Self") : r;
  }
  const QString n = stripDrPrefix(r);
  if (n.isEmpty()) return QStringLiteral("Self");
  const QString d = QStringLiteral("Dr. ") + n;
  if (doctors.isEmpty()) return formatted.isEmpty() ? d : formatted;

  QString s;
  for (const ReferralDoctorModel &doc : doctors) {
    if (unicodeTrim(doc.name).toLower() == l || stripDrPrefix(doc.name).toLower() == n.toLower()) {
      s = trimmed(doc.specialization);
      break;
    }
  }
  if (!s.isEmpty()) return d.toLower().contains(s.toLower()) ? d : d + QLatin1Char(' ') + s;
  return formatted.isEmpty() ? d : formatted;
}

namespace {
QString formatLocalDateTime(const std::optional<QString> &text, const QString &pattern) {
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  const QString t = trimmed(text);
  if (t.isEmpty()) return en.toString(Clock::now(), pattern);
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) return t;
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  return en.toString(dt, pattern);
}
} // namespace

QString DesktopPrintService::formatDisplayDateTime(const std::optional<QString> &text) {
  return formatLocalDateTime(text, QStringLiteral("hh:mm AP dd MMM, yyyy"));
}

QString DesktopPrintService::formatBillDateTime(const std::optional<QString> &text) {
  return formatLocalDateTime(text, QStringLiteral("dd-MMM-yyyy hh:mm AP"));
}

// ---- Letterhead pieces ----

QString DesktopPrintService::buildCustomReportHeaderHtml(const LabInfo &lab, const std::optional<QString> &logoUrl) {
  static const QRegularExpression ws(QStringLiteral(R"(\s+)"));
  const QStringList parts = unicodeTrim(lab.name).split(ws, Qt::SkipEmptyParts);
  const QString firstWord = parts.isEmpty() ? QStringLiteral("Diagnostic") : parts.first();
  const QString rest = parts.size() >= 2 ? parts.mid(1).join(QLatin1Char(' ')) : QString();

  QString address = joinedNonBlank({lab.address, lab.city}, QStringLiteral(", "));
  if (address.isEmpty()) address = QStringLiteral("Diagnostic Laboratory");
  const QString domain = trimmed(asNullableStr(jsonAt(lab.settings, "custom_domain")));
  QString domainLine;
  if (!domain.isEmpty()) {
    domainLine = domain;
  } else if (!blank(lab.phone)) {
    domainLine = QStringLiteral("Helpline: ") + trimmed(lab.phone);
  } else {
    domainLine = lab.email.value_or(QString());
  }
  const bool nabl = !blank(lab.nablLicenseNumber);

  QString h = QStringLiteral("<div class=\"report-default-header\">\n<div class=\"rdh-bar\"></div>\n"
                             "<div class=\"rdh-row\"><div class=\"rdh-left\">");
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
  if (!blank(lab.phone)) h += QStringLiteral("<div><strong>Ph:</strong> ") + esc(trimmed(lab.phone)) + QStringLiteral("</div>");
  if (!blank(lab.email)) h += QStringLiteral("<div><strong>Email:</strong> ") + esc(trimmed(lab.email)) + QStringLiteral("</div>");
  if (!domain.isEmpty()) h += QStringLiteral("<div class=\"rdh-domain\">") + esc(domain) + QStringLiteral("</div>");
  h += QStringLiteral("</div></div>\n<div class=\"rdh-strip\"><span class=\"left\">") +
       (nabl ? QStringLiteral("NABL Accredited Diagnostic Center")
             : QStringLiteral("Clinical Pathology &amp; Diagnostic Services")) +
       QStringLiteral("</span><span class=\"right\">") + esc(domainLine) + QStringLiteral("</span></div>\n</div>\n");
  return h;
}

QString DesktopPrintService::buildSignatoriesHtml(const DiagnosticReportModel &report, const Json &settings,
                                                  const QString &apiBaseUrl, const PrintAssetMap &assets) {
  struct Column {
    bool enabled;
    std::optional<QString> note, image, script, title, qualification;
    const char *align;
  };
  const auto text = [&](std::string_view key) { return settingText(settings, key); };
  const auto image = [&](std::string_view key) {
    return cachedOrUrl(resolveAssetUrl(std::nullopt, text(key), apiBaseUrl), assets);
  };

  Column cols[3] = {
      {LabInfo::signatoryEnabled(settings, 1), text("sig1_note"), image("sig1_image_path"),
       text("sig1_signature"), text("sig1_title"), text("sig1_qualification"), "left"},
      {LabInfo::signatoryEnabled(settings, 2), std::nullopt, image("sig2_image_path"), text("sig2_signature"),
       text("sig2_title"), text("sig2_qualification"), "center"},
      {LabInfo::signatoryEnabled(settings, 3), std::nullopt, image("sig3_image_path"), text("sig3_signature"),
       text("sig3_title"), text("sig3_qualification"), "right"},
  };
  if (!LabInfo::sig3UsesSettingsName(settings)) {
    const bool hasVerifier = !blank(report.verifiedByName);
    cols[2].script = hasVerifier ? report.verifiedByName : text("sig3_signature");
    if (hasVerifier) {
      cols[2].title = report.verifiedByName;
    } else if (blank(cols[2].title)) {
      cols[2].title = QStringLiteral("Pathologist");
    }
  }

  QString out;
  for (const Column &c : cols) {
    if (!c.enabled) continue;
    out += QStringLiteral("<div class=\"sig-col ") + QLatin1String(c.align) + QStringLiteral("\">");
    if (!blank(c.note)) out += QStringLiteral("<div class=\"sig-note\">") + esc(c.note) + QStringLiteral("</div>");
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
  if (out.isEmpty()) return out;
  return QStringLiteral("<div class=\"sig-row\">") + out + QStringLiteral("</div>");
}

// ---- The page ----

QString DesktopPrintService::buildReportHtml(const QString &apiBaseUrl, const PrintAssetMap &assets,
                                             const QList<TestCatalogItem> &catalog,
                                             const QList<ReferralDoctorModel> &doctors, const LabInfo &lab,
                                             const DiagnosticReportModel &report) {
  const Json &s = lab.settings;
  const auto headerImg =
      cachedOrUrl(resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(s, "report_header_path")), apiBaseUrl), assets);
  const auto footerImg =
      cachedOrUrl(resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(s, "report_footer_path")), apiBaseUrl), assets);
  const auto logoImg = cachedOrUrl(resolveAssetUrl(lab.logoUrl, asNullableStr(jsonAt(s, "logo_path")), apiBaseUrl), assets);

  const bool withHeader = settingBool(s, "print_with_header", true);
  const bool withFooter = settingBool(s, "print_with_footer", true);
  const bool withComments = settingBool(s, "print_with_comments", report.showReportComments);
  const bool withSignatures = settingBool(s, "print_with_signatures", report.showReportSignatures);
  const qint64 headerH = settingInt(s, "header_height_px", 140);
  const qint64 footerH = settingInt(s, "footer_height_px", 80);
  const qint64 topMargin = settingInt(s, "report_top_margin_mm", 0);
  const qint64 bottomMargin = settingInt(s, "report_bottom_margin_mm", 0);
  const QString headerMode = resolveHeaderMode(s, headerImg);
  const QString footerMode = resolveFooterMode(s, footerImg);

  const QString headerHText = headerH < 1 ? QStringLiteral("auto") : num(headerH) + QStringLiteral("px");
  const QString footerHText = footerH < 1 ? QStringLiteral("auto") : num(footerH) + QStringLiteral("px");
  const qint64 topSpace = topMargin >= 1 ? topMargin : 35;
  const qint64 bottomReserve = bottomMargin >= 1 ? bottomMargin : 20;
  QString footerReserve;
  if (footerMode == QLatin1String("none")) {
    footerReserve = bottomMargin >= 1 ? num(bottomMargin) + QStringLiteral("mm") : QStringLiteral("15mm");
  } else if (footerImg) {
    footerReserve = footerH < 1 ? QStringLiteral("95px") : num(footerH + 15) + QStringLiteral("px");
  } else {
    footerReserve = QStringLiteral("55px");
  }

  const QString verifyUrl = LabLinks::verifyReport(apiBaseUrl, report.qrCodeToken)
                                .value_or(LabLinks::base(apiBaseUrl) + QStringLiteral("/lab/reports/") + num(report.id));
  const QString qr = QrSvg::toDataUri(verifyUrl);

  // Result lines: Widal lines apart, the rest grouped by category in the
  // order of each category's first line.
  QList<DiagnosticReportItemModel> widal;
  QStringList categories;
  QHash<QString, QList<DiagnosticReportItemModel>> byCategory;
  for (const DiagnosticReportItemModel &line : report.items) {
    if (isWidalItem(line)) {
      widal << line;
      continue;
    }
    QString cat = trimmed(line.category);
    if (cat.isEmpty()) cat = QStringLiteral("General Investigations");
    if (!byCategory.contains(cat)) categories << cat;
    byCategory[cat] << line;
  }
  const bool hasOther = !categories.isEmpty();
  const QString widalHtml = buildWidalSectionHtml(widal);
  const QString interpretation = resolveEffectiveInterpretation(report, catalog);

  const QString registered = formatDisplayDateTime(report.createdAt);
  const QString collected =
      formatDisplayDateTime(blank(report.sampleCollectedAt) ? report.createdAt : report.sampleCollectedAt);
  const QString reported = formatDisplayDateTime(report.reportedAt);

  const std::optional<PatientModel> &patient = report.patient;
  QString place;
  if (patient && !blank(patient->address)) {
    place = trimmed(patient->address);
  } else if (!blank(report.branchName)) {
    place = trimmed(report.branchName);
  } else {
    place = QStringLiteral("Main Clinic");
  }
  const std::optional<QString> referrer =
      report.referredBy ? report.referredBy : (patient ? patient->referredBy : std::nullopt);
  const QString referredBy = formatReferredBy(referrer, doctors, report.formattedReferredBy);

  // Header block.
  QString headerBlock;
  if (headerMode == QLatin1String("banner") && headerImg) {
    headerBlock = QStringLiteral("<div class=\"report-header-banner-wrap\"><img class=\"report-header-banner-img\" src=\"") +
                  esc(headerImg) + QStringLiteral("\" alt=\"") + esc(lab.name + QStringLiteral(" Header")) +
                  QStringLiteral("\"></div>");
  } else if (headerMode == QLatin1String("none")) {
    headerBlock = QStringLiteral("<div class=\"report-header-spacer\" style=\"height:") + num(topSpace) +
                  QStringLiteral("mm;\"></div>");
  } else {
    headerBlock = buildCustomReportHeaderHtml(lab, logoImg);
  }

  // Footer block.
  QString footerBlock;
  if (footerMode == QLatin1String("banner") && footerImg) {
    footerBlock = QStringLiteral("<div class=\"report-footer-banner-wrap\"><img class=\"report-footer-banner-img\" src=\"") +
                  esc(footerImg) + QStringLiteral("\" alt=\"") + esc(lab.name + QStringLiteral(" Footer")) +
                  QStringLiteral("\"></div>");
  } else if (footerMode == QLatin1String("none")) {
    footerBlock.clear();
  } else if (const auto note = settingText(s, "letterhead_footer"); !blank(note)) {
    footerBlock = QStringLiteral("<div class=\"custom-footer-note\">") + esc(note) + QStringLiteral("</div>");
  } else {
    const QString addr = joinedNonBlank({lab.address, lab.city}, QStringLiteral(", "));
    QString right;
    if (!blank(lab.phone)) right += QStringLiteral("Ph: ") + esc(lab.phone) + QLatin1Char(' ');
    if (!blank(lab.email)) right += QStringLiteral("&bull; ") + esc(lab.email);
    footerBlock = QStringLiteral("<div class=\"default-footer-strip\"><div class=\"dfs-row\"><span><strong>") +
                  esc(lab.name) + QStringLiteral("</strong>") +
                  (addr.isEmpty() ? QString() : QStringLiteral(" &bull; ") + esc(addr)) +
                  QStringLiteral("</span><span>") + right +
                  QStringLiteral("</span></div><div class=\"dfs-bar\"></div></div>");
  }
  const bool footerHasContent = !footerBlock.trimmed().isEmpty();
  const bool footerShown = footerHasContent && withFooter;

  QString html;
  html.reserve(64 * 1024);
  QString style = PrintPalette::withHues(kReportStyle);
  style.replace(QStringLiteral("%HEADER_H%"), headerHText).replace(QStringLiteral("%FOOTER_H%"), footerHText);
  html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Diagnostic Report - ") +
          esc(report.reportNumber) + QStringLiteral("</title>\n<style>") + style + QStringLiteral("</style>\n</head>\n<body>\n");

  // Toolbar.
  html += QStringLiteral("<div class=\"noprint noprint-toolbar\">\n<div class=\"tb-group\"><span class=\"tb-label\">Print Mode:</span>") +
          checkbox(QStringLiteral("toggleHeaderSwitch"), withHeader, QStringLiteral("toggleReportHeader"),
                   QStringLiteral("Header (") + num(headerH) + QStringLiteral("px)")) +
          checkbox(QStringLiteral("toggleFooterSwitch"), withFooter, QStringLiteral("toggleReportFooter"),
                   QStringLiteral("Footer Strip (") + num(footerH) + QStringLiteral("px)")) +
          checkbox(QStringLiteral("toggleCommentsSwitch"), withComments, QStringLiteral("toggleReportComments"),
                   QStringLiteral("Comments")) +
          checkbox(QStringLiteral("toggleSignaturesSwitch"), withSignatures, QStringLiteral("toggleReportSignatures"),
                   QStringLiteral("Signatures")) +
          QStringLiteral("</div>\n<div class=\"tb-group\"><button type=\"button\" class=\"btn-filled\" onclick=\"printReport(true, true)\">"
                         "Print With Header</button><button type=\"button\" class=\"btn-outline\" onclick=\"printReport(false, false)\">"
                         "Print Without Header</button></div>\n</div>\n");

  // Sheet and the repeating head.
  html += QStringLiteral("<div class=\"report-sheet\">\n<table class=\"report-paged-layout\">\n<thead><tr><td>\n");
  html += QStringLiteral("<div id=\"reportHeaderSection\" class=\"report-header-section") + hidden(!withHeader) +
          QStringLiteral("\">") + headerBlock + QStringLiteral("</div>\n");
  html += QStringLiteral("<div id=\"reportHeaderBlankSpacer\" class=\"report-header-blank-spacer") + hidden(withHeader) +
          QStringLiteral("\" style=\"height:") + num(topSpace) + QStringLiteral("mm;\"></div>\n");

  const QString dash = QStringLiteral("-");
  html += QStringLiteral("<div class=\"patient-info-box\"><table><tr>\n<td style=\"width:36%;\"><div class=\"pib-qr\">"
                         "<div class=\"pib-qr-img\"><img src=\"");
  // The QR data URI is the largest piece of the page: appended on its own so
  // the rest of the chain does not copy it again for every term.
  html += esc(qr);
  html += QStringLiteral("\" alt=\"QR\" data-verify-url=\"") + esc(verifyUrl) +
          QStringLiteral("\"><div>SCAN TO VERIFY</div></div><div><h3 class=\"pib-name\">") +
          esc(patient ? patient->displayName() : QStringLiteral("N/A")) + QStringLiteral("</h3>") +
          QStringLiteral("<div>Age : ") + esc(patient ? patient->ageDisplay() : dash) + QStringLiteral("</div>") +
          QStringLiteral("<div>Sex : ") + esc(patient ? patient->gender : dash) + QStringLiteral("</div>") +
          QStringLiteral("<div>PID : <span class=\"mono\">") + esc(patient ? patient->patientId : dash) +
          QStringLiteral("</span></div></div></div></td>\n<td style=\"width:32%;\"><div>Sample Collected At:</div><div>") +
          esc(place) + QStringLiteral("</div><div style=\"margin-top:4px;\">Ref. By Doctor:</div><div><strong>") +
          esc(referredBy) +
          QStringLiteral("</strong></div></td>\n<td style=\"width:32%;\" class=\"pib-right\"><div>Registered on: ") +
          esc(registered) + QStringLiteral("</div><div>Collected on: ") + esc(collected) +
          QStringLiteral("</div><div>Reported on: ") + esc(reported) +
          QStringLiteral("</div></td>\n</tr></table></div>\n</td></tr></thead>\n");

  // The print foot (only drawn when printing).
  const QString bottomText = num(bottomReserve) + QStringLiteral("mm");
  html += QStringLiteral("<tfoot class=\"report-print-tfoot\"><tr><td id=\"reportPrintTfootSpacer\" data-with-footer-height=\"") +
          footerReserve + QStringLiteral("\" data-without-footer-height=\"") + bottomText +
          QStringLiteral("\" style=\"height:") + (footerShown ? footerReserve : bottomText) +
          QStringLiteral(";\"></td></tr></tfoot>\n");

  // Body.
  html += QStringLiteral("<tbody><tr><td>\n<div class=\"report-body-content\">\n");
  if (!widal.isEmpty() && !hasOther) {
    html += QStringLiteral("<div class=\"widal-only-title\"><h2>WIDAL AGGLUTINATION REPORT (TYPHOID / ENTERIC FEVER)</h2></div>\n");
  }
  if (hasOther) {
    html += QStringLiteral("<table class=\"findings-table\"><thead><tr><th style=\"width:40%;\">Investigation</th>"
                           "<th style=\"width:16%;text-align:center;\">Result</th><th style=\"width:28%;\">Reference Value</th>"
                           "<th style=\"width:16%;\">Unit</th></tr></thead>\n<tbody>\n");
    for (const QString &cat : categories) {
      html += QStringLiteral("<tr class=\"category-header-row\"><td colspan=\"4\">") + esc(cat) + QStringLiteral("</td></tr>\n");
      for (const DiagnosticReportItemModel &line : byCategory.value(cat)) {
        html += QStringLiteral("<tr class=\"result-row\"><td><div class=\"test-name\">") + esc(line.testName) +
                QStringLiteral("</div>");
        if (!blank(line.method)) {
          html += QStringLiteral("<div class=\"test-method\">") + esc(trimmed(line.method)) + QStringLiteral("</div>");
        }
        if (!blank(line.remarks)) {
          html += QStringLiteral("<div class=\"test-remarks\">") + esc(trimmed(line.remarks)) + QStringLiteral("</div>");
        }
        const QString result = blank(line.resultValue) ? QStringLiteral("Pending") : trimmed(line.resultValue);
        html += QStringLiteral("</td><td style=\"text-align:center;\"") +
                (line.isAbnormal ? QStringLiteral(" class=\"result-abnormal\"") : QString()) + QStringLiteral(">") +
                esc(result) + QStringLiteral("</td><td>");
        if (line.isAbnormal) {
          html += QStringLiteral("<span class=\"abn-badge\" title=\"HIGH/LOW abnormal indicator\">") +
                  esc(abnormalBadgeLabel(line)) + QStringLiteral("</span>");
        }
        html += (blank(line.referenceRange) ? QStringLiteral("--") : esc(line.referenceRange)) + QStringLiteral("</td><td>") +
                (blank(line.units) ? QStringLiteral("--") : esc(line.units)) + QStringLiteral("</td></tr>\n");
      }
    }
    html += QStringLiteral("</tbody></table>\n");
  }
  html += widalHtml;
  if (report.items.isEmpty()) {
    html += QStringLiteral("<div class=\"no-results\">No investigation results recorded for this order.</div>\n");
  }

  // Interpretation.
  const QString instruments = unicodeTrim(asStr(jsonAt(s, "report_instruments_text")));
  const bool instrumentsApply = settingBool(s, "report_instruments_enabled", false) && !instruments.isEmpty();
  const QString defaultInterp = unicodeTrim(asStr(jsonAt(s, "report_interpretation_default")));
  const bool defaultApplies = settingBool(s, "report_interpretation_enabled", false) && !defaultInterp.isEmpty();
  if (instrumentsApply || !interpretation.isEmpty() || defaultApplies) {
    html += QStringLiteral("<div id=\"reportInterpretationSection\" class=\"interp-section") + hidden(!withComments) +
            QStringLiteral("\">");
    if (instrumentsApply) {
      html += QStringLiteral("<div><strong>Instruments:</strong> ") + esc(instruments) + QStringLiteral("</div>");
    }
    if (!interpretation.isEmpty()) {
      html += QStringLiteral("<div class=\"interp-card\"><h4>Interpretation / Clinical Remarks:</h4><div>") +
              esc(interpretation) + QStringLiteral("</div></div>");
    } else if (defaultApplies) {
      html += QStringLiteral("<div><strong>Interpretation:</strong> ") + esc(defaultInterp) + QStringLiteral("</div>");
    }
    html += QStringLiteral("</div>\n");
  }

  // Sign-off.
  html += QStringLiteral("<div class=\"report-signoff-block\">\n");
  const QString conditions = unicodeTrim(asStr(jsonAt(s, "report_conditions_text")));
  if (settingBool(s, "report_conditions_enabled", false) && !conditions.isEmpty()) {
    html += QStringLiteral("<div id=\"reportConditionsSection\" class=\"conditions-card") + hidden(!withComments) +
            QStringLiteral("\"><strong>Conditions &amp; Limitations of Reporting:</strong> ") + esc(conditions) +
            QStringLiteral("</div>\n");
  }
  html += QStringLiteral("<div class=\"end-of-report\">****End of Report****</div>\n");
  html += QStringLiteral("<div id=\"reportSignaturesSection\" class=\"report-signatures-section") + hidden(!withSignatures) +
          QStringLiteral("\">") + buildSignatoriesHtml(report, s, apiBaseUrl, assets) + QStringLiteral("</div>\n");
  html += QStringLiteral("<div class=\"page-count\">Page 1 of 1</div>\n</div>\n");
  html += QStringLiteral("</div>\n</td></tr></tbody>\n</table>\n");

  // Footer after the table, and its on-screen spacer.
  html += QStringLiteral("<div id=\"reportFooterSection\" class=\"report-footer-section") + hidden(!footerShown) +
          QStringLiteral("\" data-has-footer=\"") + (footerHasContent ? QStringLiteral("1") : QStringLiteral("0")) +
          QStringLiteral("\">") + footerBlock + QStringLiteral("</div>\n");
  html += QStringLiteral("<div id=\"reportFooterBlankSpacer\" class=\"noprint") + hidden(footerShown) +
          QStringLiteral("\" style=\"height:") + bottomText + QStringLiteral(";\"></div>\n");
  html += QStringLiteral("</div>\n<script>") + QString::fromUtf8(kReportScript) + QStringLiteral("</script>\n</body>\n</html>\n");
  return html;
}

QCoro::Task<QString> DesktopPrintService::writeReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                                          QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                          DiagnosticReportModel report) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Reports"));
  const QString dir = co_await std::move(dirTask);
  const QString file =
      dir + QStringLiteral("/Report_") + safeFileToken(report.reportNumber) + QStringLiteral(".html");
  QCoro::Task<PrintAssetMap> assetsTask = resolvePrintAssetCache(lab, apiBaseUrl);
  const PrintAssetMap assets = co_await std::move(assetsTask);
  writeFileFlushed(file, buildReportHtml(apiBaseUrl, assets, catalog, doctors, lab, report).toUtf8());
  co_return file;
}

QCoro::Task<QString> DesktopPrintService::generateAndOpenReportHtml(QString apiBaseUrl, QList<TestCatalogItem> catalog,
                                                                    QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                                    DiagnosticReportModel report) {
  QCoro::Task<QString> writing = writeReportHtml(std::move(apiBaseUrl), std::move(catalog), std::move(doctors),
                                                 std::move(lab), std::move(report));
  const QString file = co_await std::move(writing);
  QCoro::Task<> opening = openTarget(file);
  co_await std::move(opening);
  co_return file;
}
