/*
 * Turns one report, together with the signed-in lab's settings, doctors and catalogue, into the
 * finished lines and flags of the preview. The open() function fills a fresh state from top to
 * bottom: title, patient block, dates, result rows, notes, then switches, and moves the report in
 * at the end. The helpers above it share one rule: blank text counts as missing, so a fallback
 * replaces it. Afterwards only setSwitch changes the state, and its answer carries the same change
 * to the store.
 */
#include "pages/reports/report_preview_state.h"
#include "services/store/store_view.h"

#include "models/json.h"
#include "models/text_util.h"
#include "services/print/print_service.h"

namespace {

// The trimmed text, none when absent or blank.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
  if (!text) return std::nullopt;
  QString t = unicodeTrim(*text);
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Text found is returned trimmed, while the fallback is returned as it stands: " 12 " gives "12",
// and "  " with the fallback "--" gives "--".
QString orText(const std::optional<QString> &text, const QString &fallback) {
  return trimmedOrNone(text).value_or(fallback);
}

// A print switch as the printed page reads it: the stored flag when the lab
// has one, else the fallback, so the preview never shows a switch the page
// would not follow.
bool switchSetting(const Json &settings, std::string_view key, bool fallback) {
  // Presence is tested before the value is read, so a stored "off" stays distinct from a switch
  // the lab has never set.
  if (!jsonHas(settings, key)) return fallback;
  return asBool(jsonAt(settings, key), fallback);
}

std::optional<QString> settingText(const Json &settings, std::string_view key) {
  return trimmedOrNone(asNullableStr(jsonAt(settings, key)));
}

// The badge is asked for only on an abnormal line, so a normal row keeps none.
ReportPreviewRow rowOf(const DiagnosticReportItemModel &item) {
  ReportPreviewRow row;
  row.investigation = item.testName.toUpper();
  row.method = trimmedOrNone(item.method);
  row.result = orText(item.resultValue, QStringLiteral("Pending"));
  row.abnormal = item.isAbnormal;
  if (item.isAbnormal) row.badge = DesktopPrintService::abnormalBadgeLabel(item);
  row.reference = orText(item.referenceRange, QStringLiteral("--"));
  row.unit = orText(item.units, QStringLiteral("--"));
  return row;
}

ReportPreviewNotes notesOf(const Json &settings, const DiagnosticReportModel &report,
                           const QList<TestCatalogItem> &catalog) {
  ReportPreviewNotes notes;
  // A block needs both its enabled flag and a text that is not blank; either one alone shows
  // nothing.
  const std::optional<QString> instruments = settingText(settings, "report_instruments_text");
  if (asBool(jsonAt(settings, "report_instruments_enabled")) && instruments) notes.instruments = instruments;
  const QString interpretation = DesktopPrintService::resolveEffectiveInterpretation(report, catalog);
  const std::optional<QString> fallback = settingText(settings, "report_interpretation_default");
  // The report's effective interpretation wins and does not depend on the enabled flag, which
  // governs only the lab's default text. At most one of the two fields is set, so the boxed and
  // the plain form never appear together.
  if (!interpretation.isEmpty()) {
    notes.interpretation = interpretation;
  } else if (asBool(jsonAt(settings, "report_interpretation_enabled")) && fallback) {
    notes.interpretationDefault = fallback;
  }
  const std::optional<QString> conditions = settingText(settings, "report_conditions_text");
  if (asBool(jsonAt(settings, "report_conditions_enabled")) && conditions) notes.conditions = conditions;
  return notes;
}

} // namespace

ReportPreviewState ReportPreviewState::open(const StoreView &store, DiagnosticReportModel report) {
  ReportPreviewState s;
  // Without a session the settings are an empty object: the notes then get no lab texts and the
  // switches take their fallbacks.
  const Json settings = store.session() ? store.session()->lab.settings : Json::object();
  // A reference into `report`, not a copy, so `report` must stay intact while this name is in use.
  const std::optional<PatientModel> &patient = report.patient;

  // Trimming serves only to test for a blank name; the name itself is shown as stored. A blank one
  // reads "Patient" here but "N/A" in the patient block.
  s.title = QStringLiteral("Report #") + report.reportNumber + QStringLiteral(" — ") +
            (patient && !unicodeTrim(patient->name).isEmpty() ? patient->name : QStringLiteral("Patient"));

  if (patient) {
    s.patientName = unicodeTrim(patient->name).isEmpty() ? QStringLiteral("N/A") : patient->name;
    // An age of 35 with a blank unit gives "Age : 35 Years".
    s.ageLine = QStringLiteral("Age : ") + QString::number(patient->age) + QLatin1Char(' ') +
                orText(patient->ageUnit, QStringLiteral("Years"));
    s.sexLine = QStringLiteral("Sex : ") + orText(patient->gender, QStringLiteral("-"));
    s.pidLine = QStringLiteral("PID : ") + orText(patient->patientId, QStringLiteral("-"));
  } else {
    s.patientName = QStringLiteral("N/A");
    s.ageLine = QStringLiteral("Age : - Years");
    s.sexLine = QStringLiteral("Sex : -");
    s.pidLine = QStringLiteral("PID : -");
  }

  // Where the sample was taken: the patient's address, else the branch.
  if (const auto address = patient ? trimmedOrNone(patient->address) : std::nullopt) {
    s.collectionPlace = *address;
  } else {
    s.collectionPlace = orText(report.branchName, QStringLiteral("Main Clinic"));
  }

  // The patient's own referrer steps in only when the report's is absent or blank.
  std::optional<QString> referredBy = trimmedOrNone(report.referredBy);
  if (!referredBy && patient) referredBy = patient->referredBy;
  s.referrerLine = QStringLiteral("Ref. By Doctor: ") +
                   DesktopPrintService::formatReferredBy(referredBy, store.doctors(), report.formattedReferredBy);

  // With no collection time the creation time is used, so the registered and collected lines then
  // show the same moment.
  const std::optional<QString> collectedAt =
      trimmedOrNone(report.sampleCollectedAt) ? report.sampleCollectedAt : report.createdAt;
  s.registeredLine = QStringLiteral("Registered on: ") + DesktopPrintService::formatDisplayDateTime(report.createdAt);
  s.collectedLine = QStringLiteral("Collected on: ") + DesktopPrintService::formatDisplayDateTime(collectedAt);
  s.reportedLine = QStringLiteral("Reported on: ") + DesktopPrintService::formatDisplayDateTime(report.reportedAt);

  for (const DiagnosticReportItemModel &item : report.items) s.rows.append(rowOf(item));
  s.notes = notesOf(settings, report, store.tests());

  // Header and footer start on when the lab has no setting, whereas comments and signatures start
  // from the report's own flags.
  s.header = switchSetting(settings, "print_with_header", true);
  s.footer = switchSetting(settings, "print_with_footer", true);
  s.comments = switchSetting(settings, "print_with_comments", report.showReportComments);
  s.signatures = switchSetting(settings, "print_with_signatures", report.showReportSignatures);
  // This has to come after every read of `report` and `patient`, since the move empties what they
  // refer to.
  s.report = std::move(report);
  return s;
}

bool ReportPreviewState::value(Switch which) const {
  switch (which) {
  case Switch::header: return header;
  case Switch::footer: return footer;
  case Switch::comments: return comments;
  case Switch::signatures: return signatures;
  }
  // Reached only by a value outside the enum, as each switch returns above.
  return false;
}

// Updates the field and the matching flag in one case, so the screen and the store get the same
// value. The other flags stay as constructed, which keeps them out of the change.
ErpPrintSwitches ReportPreviewState::setSwitch(Switch which, bool on) {
  ErpPrintSwitches flag;
  switch (which) {
  case Switch::header:
    header = on;
    flag.printWithHeader = on;
    break;
  case Switch::footer:
    footer = on;
    flag.printWithFooter = on;
    break;
  case Switch::comments:
    comments = on;
    flag.printWithComments = on;
    break;
  case Switch::signatures:
    signatures = on;
    flag.printWithSignatures = on;
    break;
  }
  return flag;
}

QString ReportPreviewState::switchLabel(Switch which) {
  switch (which) {
  case Switch::header: return QStringLiteral("Header");
  case Switch::footer: return QStringLiteral("Footer Strip");
  case Switch::comments: return QStringLiteral("Comments");
  case Switch::signatures: return QStringLiteral("Signatures");
  }
  return QString();
}
