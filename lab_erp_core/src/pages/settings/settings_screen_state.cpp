/*
 * Turns a lab's settings JSON into the editable state of a page and back into one flat JSON map.
 * Seeding fills the fields through tolerant readers that fall back to defaults; later store
 * refreshes pass a signature comparison and reload just the print and regional fields. Edits to
 * those fields set hasUnsavedPrintEdits, which shuts refreshes out. Each banner height is kept
 * twice, as the field's text and as a held number, and settingsMap sends the number, so code that
 * changes one must consider the other.
 */
#include "pages/settings/settings_screen_state.h"

#include "pages/settings/branding_dimension_rule.h"

#include "models/json_view.h"
#include "models/number_text.h"
#include "models/text_util.h"

#include <cmath>

namespace {
const Json &valueOf(const Json &settings, std::string_view key) { return jsonAt(settings, key); }

QString labText(const std::optional<QString> &field) { return field.value_or(QString()); }

// The result is a reference, so the fallback is a static object that outlives the call. It also
// covers settings that are not a JSON object, which then read as if every key were absent.
const Json &settingsOf(const LabInfo *lab) {
  static const Json empty = Json::object();
  return lab && lab->settings.is_object() ? lab->settings : empty;
}

// The eight keys whose raw values make up the listener's signature.
constexpr std::string_view kSignatureKeys[] = {"print_with_header", "print_with_footer", "print_header_mode",
                                               "print_footer_mode", "header_height_px",  "footer_height_px",
                                               "timezone",          "date_format"};
} // namespace

// ---- Reading rules ----------------------------------------------------------

bool SettingsScreenState::readSettingBool(const Json &settings, std::string_view key, bool defaultValue) {
  const Json &v = valueOf(settings, key);
  if (v.is_null()) return defaultValue;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  // Text that is present but not one of the three words gives false, not defaultValue: " YES "
  // becomes "yes" and is true, while "on" is false even where the default is true.
  const QString t = unicodeTrim(jsonTextForm(v)).toLower();
  return t == u"true" || t == u"1" || t == u"yes";
}

qint64 SettingsScreenState::readWholeNumber(const Json &settings, std::string_view key, qint64 defaultValue) {
  const Json &v = valueOf(settings, key);
  if (v.is_null()) return defaultValue;
  if (v.is_number_integer()) return asInt(v, defaultValue);
  // 180.0 reads as the text "180.0", which is not a whole number.
  const std::optional<qint64> parsed = jsonParseInteger(unicodeTrim(jsonTextForm(v)));
  return parsed.value_or(defaultValue);
}

double SettingsScreenState::readDecimal(const Json &settings, std::string_view key) {
  const Json &v = valueOf(settings, key);
  if (v.is_null()) return 0.0;
  if (v.is_number()) {
    const double d = v.get<double>();
    // NaN or infinity becomes 0.0 here, so marginText starts from a finite number.
    return std::isfinite(d) ? d : 0.0;
  }
  return NumberText::parseFinite(jsonTextForm(v)).value_or(0.0);
}

QString SettingsScreenState::readText(const Json &settings, std::string_view key, const QString &defaultValue) {
  return asStr(valueOf(settings, key), defaultValue);
}

// Folds several stored spellings into three modes, with null and unknown words ending as kBanner.
// " Blank " is trimmed and lower-cased to "blank" and gives kNone. settingsMap sends the folded
// word, so a stored "preprinted" goes back as "none".
QString SettingsScreenState::normalizePrintMode(const Json &value) {
  const QString mode = value.is_null() ? QString() : unicodeTrim(jsonTextForm(value)).toLower();
  if (mode == u"custom_text" || mode == u"custom_html" || mode == u"text") return kCustomText;
  if (mode == u"none" || mode == u"preprinted" || mode == u"blank") return kNone;
  return kBanner;
}

// The match is exact apart from outer spaces: "Asia/Dubai" is kept, but "asia/dubai" gives
// Asia/Kolkata.
QString SettingsScreenState::normalizeTimezone(const Json &value) {
  const QString zone = value.is_null() ? QString() : unicodeTrim(jsonTextForm(value));
  for (const SettingsChoice &choice : timezoneChoices())
    if (choice.value == zone) return zone;
  return QStringLiteral("Asia/Kolkata");
}

// Works like normalizeTimezone against the date formats: "Y-m-d" is kept, while "m/d/Y" is not in
// the list and becomes "d/m/Y".
QString SettingsScreenState::normalizeDateFormat(const Json &value) {
  const QString format = value.is_null() ? QString() : unicodeTrim(jsonTextForm(value));
  for (const SettingsChoice &choice : dateFormatChoices())
    if (choice.value == format) return format;
  return QStringLiteral("d/m/Y");
}

// This list is both what the select offers and what normalizeTimezone accepts. Removing an entry
// makes labs that stored it read as Asia/Kolkata; changing a label affects display alone.
const QList<SettingsChoice> &SettingsScreenState::timezoneChoices() {
  static const QList<SettingsChoice> zones = {
      {QStringLiteral("Asia/Kolkata"), QStringLiteral("Asia/Kolkata (IST +05:30)")},
      {QStringLiteral("Asia/Dubai"), QStringLiteral("Asia/Dubai (GST +04:00)")},
      {QStringLiteral("Asia/Dhaka"), QStringLiteral("Asia/Dhaka (BST +06:00)")},
      {QStringLiteral("Asia/Kathmandu"), QStringLiteral("Asia/Kathmandu (NPT +05:45)")},
      {QStringLiteral("Asia/Colombo"), QStringLiteral("Asia/Colombo (SLST +05:30)")},
      {QStringLiteral("Asia/Singapore"), QStringLiteral("Asia/Singapore (SGT +08:00)")},
      {QStringLiteral("Asia/Bangkok"), QStringLiteral("Asia/Bangkok (ICT +07:00)")},
      {QStringLiteral("Asia/Riyadh"), QStringLiteral("Asia/Riyadh (AST +03:00)")},
      {QStringLiteral("UTC"), QStringLiteral("UTC (+00:00)")},
      {QStringLiteral("Europe/London"), QStringLiteral("Europe/London (GMT/BST)")},
      {QStringLiteral("America/New_York"), QStringLiteral("America/New_York (EST/EDT)")},
  };
  return zones;
}

const QList<SettingsChoice> &SettingsScreenState::dateFormatChoices() {
  static const QList<SettingsChoice> formats = {
      {QStringLiteral("d/m/Y"), QStringLiteral("DD/MM/YYYY (20/10/2026)")},
      {QStringLiteral("Y-m-d"), QStringLiteral("YYYY-MM-DD (2026-10-20)")},
      {QStringLiteral("d M Y"), QStringLiteral("DD Mon YYYY (20 Oct 2026)")},
  };
  return formats;
}

QString SettingsScreenState::marginText(double mm) { return NumberText::whole(mm); }

// ---- Seeding and following the store ------------------------------------------

void SettingsScreenState::reloadPrintFields(const Json &settings) {
  printHeaderMode = normalizePrintMode(valueOf(settings, "print_header_mode"));
  printFooterMode = normalizePrintMode(valueOf(settings, "print_footer_mode"));
  printWithHeader = readSettingBool(settings, "print_with_header", true);
  printWithFooter = readSettingBool(settings, "print_with_footer", true);
  // The limits of BrandingDimensionRule apply to typed and chosen heights, not to stored ones: a
  // stored 700 is held as 700 and sent back as 700 unless the user changes it.
  headerHeightPx = readWholeNumber(settings, "header_height_px", kDefaultHeaderHeightPx);
  footerHeightPx = readWholeNumber(settings, "footer_height_px", kDefaultFooterHeightPx);
  topMarginMm = readDecimal(settings, "report_top_margin_mm");
  bottomMarginMm = readDecimal(settings, "report_bottom_margin_mm");
  // The texts are built from the numbers just read, so they must come after them. A header height
  // stored as "abc" is held as 140 and also shown as 140.
  headerHeightCtrl = QString::number(headerHeightPx);
  footerHeightCtrl = QString::number(footerHeightPx);
  endHeightEdit(); // the fields show the reloaded heights: a new edit starts from them
  // The text is for display; the held margin keeps its fraction. A stored 12.5 stays 12.5 in
  // topMarginMm, and that number is what settingsMap sends.
  topMarginCtrl = marginText(topMarginMm);
  bottomMarginCtrl = marginText(bottomMarginMm);
  timezone = normalizeTimezone(valueOf(settings, "timezone"));
  dateFormat = normalizeDateFormat(valueOf(settings, "date_format"));
}

SettingsScreenState SettingsScreenState::seeded(const LabInfo *lab) {
  const Json &s = settingsOf(lab);
  SettingsScreenState st;
  // Lab 7 with 20 settings entries gives "7:20". The entry count comes from settingsOf, so
  // settings that are not an object count as 0.
  st.settingsSignature =
      (lab ? QString::number(lab->id) : QStringLiteral("null")) + u':' + QString::number(qsizetype(s.size()));

  // These fields come from members of LabInfo rather than from the settings object, so without a
  // lab they stay empty. The currency is the exception and becomes INR.
  if (lab) {
    st.nameCtrl = lab->name;
    st.phoneCtrl = labText(lab->phone);
    st.emailCtrl = labText(lab->email);
    st.addrCtrl = labText(lab->address);
    st.cityCtrl = labText(lab->city);
    st.stateCtrl = labText(lab->state);
    st.pinCtrl = labText(lab->pincode);
    st.nablCtrl = labText(lab->nablLicenseNumber);
    st.gstCtrl = labText(lab->gstNumber);
    st.currencyCtrl = lab->currencySymbol();
  } else {
    st.currencyCtrl = QStringLiteral("INR");
  }

  // The defaults given here and below repeat the member initializers in the header, which seeding
  // overwrites. Change both together, or a default-built state and a seeded one will differ.
  st.patientPrefixCtrl = readText(s, "patient_id_prefix", QStringLiteral("PID-"));
  st.invoicePrefixCtrl = readText(s, "invoice_prefix", QStringLiteral("INV-"));
  st.barcodePrefixCtrl = readText(s, "sample_barcode_prefix", QStringLiteral("BAR-"));
  st.headerTextCtrl = readText(s, "letterhead_header");
  st.footerTextCtrl = readText(s, "letterhead_footer");

  // Seeding and the refresh listener share this method, so both read the print and regional fields
  // by the same rules.
  st.reloadPrintFields(s);

  st.sig1Enabled = LabInfo::signatoryEnabled(s, 1);
  st.sig1NoteCtrl = readText(s, "sig1_note", QStringLiteral("Thanks for Reference"));
  st.sig1SignatureCtrl = readText(s, "sig1_signature", BuildSettings::sig1SignatureDefault());
  st.sig1TitleCtrl = readText(s, "sig1_title", QStringLiteral("Medical Lab Technician"));
  st.sig1QualCtrl = readText(s, "sig1_qualification", QStringLiteral("(DMLT, BMLT)"));
  st.sig2Enabled = LabInfo::signatoryEnabled(s, 2);
  st.sig2SignatureCtrl = readText(s, "sig2_signature", BuildSettings::sig2SignatureDefault());
  st.sig2TitleCtrl = readText(s, "sig2_title", BuildSettings::sig2TitleDefault());
  st.sig2QualCtrl = readText(s, "sig2_qualification", QStringLiteral("(MD, Pathologist)"));
  st.sig3Enabled = LabInfo::signatoryEnabled(s, 3);
  st.sig3SignatureCtrl = readText(s, "sig3_signature", BuildSettings::sig3SignatureDefault());
  st.sig3TitleCtrl = readText(s, "sig3_title", BuildSettings::sig3TitleDefault());
  st.sig3QualCtrl = readText(s, "sig3_qualification", QStringLiteral("(MD, Pathologist)"));
  st.sig3UseSettingsName = LabInfo::sig3UsesSettingsName(s);
  // The three optional report texts start switched off when nothing is stored, whereas
  // print_with_header and print_with_footer start on.
  st.instrumentsEnabled = readSettingBool(s, "report_instruments_enabled", false);
  st.instrumentsCtrl = readText(s, "report_instruments_text");
  st.interpretationEnabled = readSettingBool(s, "report_interpretation_enabled", false);
  st.interpretationCtrl = readText(s, "report_interpretation_default");
  st.conditionsEnabled = readSettingBool(s, "report_conditions_enabled", false);
  st.conditionsCtrl = readText(s, "report_conditions_text");
  return st;
}

// Passes a pointer to the lab inside the caller's session. It is needed just for the call, because
// the state takes its own values and keeps no pointer.
SettingsScreenState SettingsScreenState::seeded(const std::optional<LabSession> &session) {
  return seeded(session ? &session->lab : nullptr);
}

QString SettingsScreenState::refreshSignature(const LabInfo &lab) {
  const Json &s = settingsOf(&lab);
  QStringList parts{QString::number(lab.id), QString::number(qsizetype(s.size()))};
  // Raw values are joined, not normalized ones, so a change from "none" to "blank" gives a new
  // signature and a reload even though both mean kNone. An unrelated key added to the settings
  // does the same through the entry count.
  for (std::string_view key : kSignatureKeys) parts << jsonTextForm(valueOf(s, key));
  return parts.join(u':');
}

bool SettingsScreenState::onStoreSettingsRefreshed(const LabInfo *lab, bool pageShown) {
  // These checks come before the signature is stored. A refresh skipped while the page is hidden
  // is therefore not recorded as seen, and the next one with the page shown still finds the
  // difference.
  if (!pageShown || hasUnsavedPrintEdits || !lab) return false;
  const QString signature = refreshSignature(*lab);
  if (signature == settingsSignature) return false;
  settingsSignature = signature;
  reloadPrintFields(settingsOf(lab));
  return true;
}

bool SettingsScreenState::onStoreSettingsRefreshed(const std::optional<LabSession> &session, bool pageShown) {
  return onStoreSettingsRefreshed(session ? &session->lab : nullptr, pageShown);
}

// ---- Edits ----------------------------------------------------------------------

bool SettingsScreenState::chooseTimezone(const QString &value) {
  // Beyond the empty check the value is held as given, without the matching normalizeTimezone
  // does, so callers should pass a value from timezoneChoices. Choosing the zone already held
  // still counts as an edit and stops refreshes.
  if (value.isEmpty()) return false;
  hasUnsavedPrintEdits = true;
  timezone = value;
  return true;
}

bool SettingsScreenState::chooseDateFormat(const QString &value) {
  if (value.isEmpty()) return false;
  hasUnsavedPrintEdits = true;
  dateFormat = value;
  return true;
}

// ---- Banner heights ---------------------------------------------------------------

namespace {
// One change of a height field's text (see typeHeaderHeight).
void typeBannerHeightText(const QString &text, const BrandingDimensionRule &rule, QString &ctrl, qint64 &held,
                          std::optional<qint64> &heldBeforeEdit, bool &edited) {
  ctrl = text;
  // Taken at the first change of an edit only. If it were renewed on each change, typing "600"
  // would store the 60 passed on the way and fall back to it.
  if (!heldBeforeEdit) heldBeforeEdit = held;
  // With 140 held, typing "1600" key by key gives "1" and "16", which are below 20 and leave 140;
  // then "160", which is held within the field's range; then "1600", which is above 500 and brings
  // 140 back.
  if (const std::optional<int> typed = BrandingDimensionRule::typed(text)) {
    // The flag is set only when the text gives a height, so clearing the field does not by itself
    // stop refreshes. Later unusable text does not unset it.
    edited = true;
    held = rule.held(*typed);
  } else {
    held = *heldBeforeEdit;
  }
}
} // namespace

// Header and footer each pass their own rule, text, held height and starting height, so an edit in
// one field never disturbs the fallback of the other.
void SettingsScreenState::typeHeaderHeight(const QString &text) {
  typeBannerHeightText(text, BrandingDimensionRule::header(), headerHeightCtrl, headerHeightPx, headerHeightBeforeEdit,
                       hasUnsavedPrintEdits);
}

void SettingsScreenState::typeFooterHeight(const QString &text) {
  typeBannerHeightText(text, BrandingDimensionRule::footer(), footerHeightCtrl, footerHeightPx, footerHeightBeforeEdit,
                       hasUnsavedPrintEdits);
}

void SettingsScreenState::chooseHeaderHeight(int value) {
  markPrintEdited();
  headerHeightCtrl = QString::number(value);
  headerHeightPx = BrandingDimensionRule::header().held(value);
  // The preset becomes the new starting point: after choosing 200, typing "abc" falls back to the
  // height held for 200, not to the one before it.
  headerHeightBeforeEdit.reset();
}

void SettingsScreenState::chooseFooterHeight(int value) {
  markPrintEdited();
  footerHeightCtrl = QString::number(value);
  footerHeightPx = BrandingDimensionRule::footer().held(value);
  footerHeightBeforeEdit.reset();
}

// Texts and held heights stay as they are; only the starting points are forgotten. If 140 was
// changed to 160 and the field left, later unusable text falls back to 160.
void SettingsScreenState::endHeightEdit() {
  headerHeightBeforeEdit.reset();
  footerHeightBeforeEdit.reset();
}

// ---- The map ------------------------------------------------------------------------

Json SettingsScreenState::settingsMap() const {
  Json m = Json::object();
  // Trims a copy, so the page's own field keeps the spaces the user typed while " PID- " is sent
  // as "PID-".
  auto text = [&m](const char *key, const QString &value) { m[key] = jsonText(value.trimmed()); };
  // A margin is sent as held; a value that is not a finite number never
  // leaves the page (it would be written as null).
  auto decimal = [](double v) { return std::isfinite(v) ? v : 0.0; };
  text("name", nameCtrl);
  text("phone", phoneCtrl);
  text("email", emailCtrl);
  text("address", addrCtrl);
  text("city", cityCtrl);
  text("state", stateCtrl);
  text("pincode", pinCtrl);
  text("nabl_license_number", nablCtrl);
  text("gst_number", gstCtrl);
  // The blank test follows the trimming, so a currency of spaces also becomes INR.
  const QString currency = currencyCtrl.trimmed();
  m["currency"] = jsonText(currency.isEmpty() ? QStringLiteral("INR") : currency);
  m["timezone"] = jsonText(timezone);
  m["date_format"] = jsonText(dateFormat);
  text("patient_id_prefix", patientPrefixCtrl);
  text("invoice_prefix", invoicePrefixCtrl);
  text("sample_barcode_prefix", barcodePrefixCtrl);
  text("letterhead_header", headerTextCtrl);
  text("letterhead_footer", footerTextCtrl);
  m["print_header_mode"] = jsonText(printHeaderMode);
  m["print_footer_mode"] = jsonText(printFooterMode);
  m["print_with_header"] = printWithHeader;
  m["print_with_footer"] = printWithFooter;
  // Must go out as an integer: readWholeNumber takes 140 back unchanged, but 140.0 would fail its
  // text parse and read as the default.
  m["header_height_px"] = headerHeightPx;
  m["footer_height_px"] = footerHeightPx;
  m["report_top_margin_mm"] = decimal(topMarginMm);
  m["report_bottom_margin_mm"] = decimal(bottomMarginMm);
  m["sig1_enabled"] = sig1Enabled;
  text("sig1_note", sig1NoteCtrl);
  text("sig1_signature", sig1SignatureCtrl);
  text("sig1_title", sig1TitleCtrl);
  text("sig1_qualification", sig1QualCtrl);
  m["sig2_enabled"] = sig2Enabled;
  text("sig2_signature", sig2SignatureCtrl);
  text("sig2_title", sig2TitleCtrl);
  text("sig2_qualification", sig2QualCtrl);
  m["sig3_enabled"] = sig3Enabled;
  text("sig3_signature", sig3SignatureCtrl);
  text("sig3_title", sig3TitleCtrl);
  text("sig3_qualification", sig3QualCtrl);
  m["sig3_use_settings_name"] = sig3UseSettingsName;
  // Each text is sent even when its switch is off, so switching a block off does not lose what was
  // written for it.
  m["report_instruments_enabled"] = instrumentsEnabled;
  text("report_instruments_text", instrumentsCtrl);
  m["report_interpretation_enabled"] = interpretationEnabled;
  text("report_interpretation_default", interpretationCtrl);
  m["report_conditions_enabled"] = conditionsEnabled;
  text("report_conditions_text", conditionsCtrl);
  return m;
}
