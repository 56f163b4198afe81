#pragma once
// SettingsScreenState: everything the laboratory settings page edits, how it
// is seeded from the signed-in lab, how it follows settings the store
// refreshes, and the exact settings map its save buttons send.
//
// The map is the one flat object per lab that the printed report, the bill,
// the preview and the store read too; this page writes 45 keys of it, in a
// fixed order, each with a fixed JSON type (whole numbers stay integers,
// margins stay decimals).
//
// Text holders are the editable texts of the page's text fields. The widgets
// write into them as the user types (textEdited) and show them again only
// where the rules below reload them, so typing never rebuilds a field.
//
// The print-layout and regional fields (print modes and switches, banner
// heights, margins, timezone, date format) follow the store's refreshes until
// the user edits one of them; from then on (`hasUnsavedPrintEdits`, never
// cleared while the page lives) nothing is reloaded. Every other field is
// seeded once when the page opens.
#include "config/build_settings.h"
#include "models/json.h"
#include "models/session.h"

#include <QList>
#include <QString>
#include <optional>
#include <string_view>

// One item of a select: the value kept and the label shown.
struct SettingsChoice {
  QString value;
  QString label;
  bool operator==(const SettingsChoice &) const = default;
};

struct SettingsScreenState {
  // Tab keys, in the order of the tab strip.
  static inline const QString kIdentityTab = QStringLiteral("identity");
  static inline const QString kLetterheadTab = QStringLiteral("letterhead");
  static inline const QString kComplianceTab = QStringLiteral("compliance");
  static inline const QString kRegionalTab = QStringLiteral("regional");
  static inline const QString kSignatoriesTab = QStringLiteral("signatories");
  static inline const QString kBranchesTab = QStringLiteral("branches");

  // Print modes.
  static inline const QString kBanner = QStringLiteral("banner");
  static inline const QString kCustomText = QStringLiteral("custom_text");
  static inline const QString kNone = QStringLiteral("none");

  static constexpr qint64 kDefaultHeaderHeightPx = 140;
  static constexpr qint64 kDefaultFooterHeightPx = 80;

  QString activeTab = kIdentityTab;
  bool hasUnsavedPrintEdits = false;
  // What the last settings seen looked like (see seed and onStoreSettingsRefreshed).
  QString settingsSignature;

  QString timezone = QStringLiteral("Asia/Kolkata");
  QString dateFormat = QStringLiteral("d/m/Y");
  QString printHeaderMode = kBanner;
  QString printFooterMode = kBanner;
  bool printWithHeader = true;
  bool printWithFooter = true;
  qint64 headerHeightPx = kDefaultHeaderHeightPx;
  qint64 footerHeightPx = kDefaultFooterHeightPx;
  double topMarginMm = 0.0;
  double bottomMarginMm = 0.0;
  bool sig1Enabled = true;
  bool sig2Enabled = true;
  bool sig3Enabled = true;
  bool sig3UseSettingsName = true;
  bool instrumentsEnabled = false;
  bool interpretationEnabled = false;
  bool conditionsEnabled = false;

  // The 32 text holders: 28 of the map, then the four numeric fields' texts.
  QString nameCtrl, phoneCtrl, emailCtrl, addrCtrl, cityCtrl, stateCtrl, pinCtrl, nablCtrl, gstCtrl;
  QString currencyCtrl = QStringLiteral("INR");
  QString patientPrefixCtrl = QStringLiteral("PID-");
  QString invoicePrefixCtrl = QStringLiteral("INV-");
  QString barcodePrefixCtrl = QStringLiteral("BAR-");
  QString headerTextCtrl, footerTextCtrl;
  QString sig1NoteCtrl = QStringLiteral("Thanks for Reference");
  QString sig1SignatureCtrl = BuildSettings::sig1SignatureDefault();
  QString sig1TitleCtrl = QStringLiteral("Medical Lab Technician");
  QString sig1QualCtrl = QStringLiteral("(DMLT, BMLT)");
  QString sig2SignatureCtrl = BuildSettings::sig2SignatureDefault();
  QString sig2TitleCtrl = BuildSettings::sig2TitleDefault();
  QString sig2QualCtrl = QStringLiteral("(MD, Pathologist)");
  QString sig3SignatureCtrl = BuildSettings::sig3SignatureDefault();
  QString sig3TitleCtrl = BuildSettings::sig3TitleDefault();
  QString sig3QualCtrl = QStringLiteral("(MD, Pathologist)");
  QString instrumentsCtrl, interpretationCtrl, conditionsCtrl;
  QString headerHeightCtrl = QStringLiteral("140");
  QString footerHeightCtrl = QStringLiteral("80");
  QString topMarginCtrl = QStringLiteral("0");
  QString bottomMarginCtrl = QStringLiteral("0");

  // ---- Seeding and following the store -------------------------------------
  // The page's state when it opens on `lab` (none when signed out): every
  // field by the reading rules, the signature "<lab id>:<entries>" ("null:0"
  // without a lab). The two-part signature never equals the listener's, so
  // the first refresh that finds a lab reloads the print fields once.
  static SettingsScreenState seeded(const LabInfo *lab);
  static SettingsScreenState seeded(const std::optional<LabSession> &session);

  // The store notified. Unless the page is hidden, an edit is pending or
  // nobody is signed in, compares the lab's signature with the one kept and,
  // when it differs, keeps it and reloads only the print-layout and regional
  // fields with their numeric texts. True when it reloaded (the page then
  // shows those fields again).
  bool onStoreSettingsRefreshed(const LabInfo *lab, bool pageShown);
  bool onStoreSettingsRefreshed(const std::optional<LabSession> &session, bool pageShown);

  // The signature the listener compares: lab id, number of settings entries
  // and the raw values of the eight print and regional keys, ":"-joined.
  static QString refreshSignature(const LabInfo &lab);

  // ---- Edits that lock the print and regional fields ------------------------
  // A choice of no value (empty) is ignored and gives false.
  bool chooseTimezone(const QString &value);
  bool chooseDateFormat(const QString &value);
  // Any other print-layout edit (modes, switches, heights, margins).
  void markPrintEdited() { hasUnsavedPrintEdits = true; }

  // ---- Banner heights ------------------------------------------------------
  // Typing in a banner height field, one change at a time. The text is kept
  // as typed. The held height is what the whole text says when it is a whole
  // number from 20 to 500 (limited to the field's own range, which marks the
  // page edited); while it is anything else (out of range, not a number,
  // empty), the height held before this edit of the field began stands. So a
  // number typed key by key never leaves one of its prefixes behind: "600"
  // passes "60" on the way and ends on the height held before, as a pasted
  // "600" does.
  void typeHeaderHeight(const QString &text);
  void typeFooterHeight(const QString &text);
  // A preset: the text becomes its number, the height is held, and the edit
  // of that field is complete.
  void chooseHeaderHeight(int value);
  void chooseFooterHeight(int value);
  // The field was left or Enter pressed: the next change begins a new edit,
  // measured from the height held then.
  void endHeightEdit();
  // The heights held when the current edit of each field began; none between
  // edits.
  std::optional<qint64> headerHeightBeforeEdit;
  std::optional<qint64> footerHeightBeforeEdit;

  // ---- The map sent by the save buttons ------------------------------------
  // The 45 keys in order: texts trimmed ("INR" for a blank currency, an empty
  // prefix stays empty), the modes, zone and format as held, bools as held,
  // heights as JSON integers and margins as JSON decimals.
  Json settingsMap() const;

  // ---- Reading rules ------------------------------------------------------
  // Default when absent or null; a bool unchanged; a number true unless 0;
  // else the trimmed, lower-cased text is "true", "1" or "yes".
  static bool readSettingBool(const Json &settings, std::string_view key, bool defaultValue = false);
  // The signatory switches are read by LabInfo::signatoryEnabled, as the
  // printed report reads them.
  // The banner heights: an integer unchanged, else the text parsed as a whole
  // number; the default when absent or unparsable (a decimal such as 180.0
  // does not parse). No limits.
  static qint64 readWholeNumber(const Json &settings, std::string_view key, qint64 defaultValue);
  // The margins: any finite number as a decimal, else the text parsed as a
  // finite decimal; 0.0 otherwise. No limits.
  static double readDecimal(const Json &settings, std::string_view key);
  // The text rule: the value as text, `defaultValue` when absent or null.
  static QString readText(const Json &settings, std::string_view key, const QString &defaultValue = {});

  static QString normalizePrintMode(const Json &value);
  static QString normalizeTimezone(const Json &value);
  static QString normalizeDateFormat(const Json &value);

  // The eleven zones and the three date formats, in the order of the selects.
  static const QList<SettingsChoice> &timezoneChoices();
  static const QList<SettingsChoice> &dateFormatChoices();

  // The text shown in a margin field: whole millimetres.
  static QString marginText(double mm);

  bool operator==(const SettingsScreenState &) const = default;

private:
  void reloadPrintFields(const Json &settings);
};
