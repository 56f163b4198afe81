/*
 * Derives the settings page's summary texts from the lab, the page state and the user, each of
 * which is read and never changed. The three "set" tests feed both the completeness figure and the
 * branding tile, so the percentage and the ticks agree. Lab and user pointers may be null, and
 * fixed texts then stand in. tabs() takes the completeness as a number, so the caller passes the
 * result of brandingCompleteness().
 */
#include "pages/settings/settings_overview.h"

#include "models/json.h"

namespace {
// Missing, empty and whitespace-only texts all count as blank.
bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// The URL is tried first and the settings path is read only when the URL is blank, so either one
// is enough.
bool bannerSet(const LabInfo *lab, const std::optional<QString> &url, std::string_view pathKey) {
  if (!lab) return false;
  if (!blank(url)) return true;
  const Json &path = jsonAt(lab->settings, pathKey);
  // A JSON null is ruled out before the value is read as text.
  return !path.is_null() && !asStr(path).trimmed().isEmpty();
}

QString mark(bool set) { return set ? QStringLiteral("✓") : QStringLiteral("✗"); }
} // namespace

bool SettingsOverview::headerBannerSet(const LabInfo *lab) {
  return lab && bannerSet(lab, lab->reportHeaderUrl, "report_header_path");
}

bool SettingsOverview::footerBannerSet(const LabInfo *lab) {
  return lab && bannerSet(lab, lab->reportFooterUrl, "report_footer_path");
}

bool SettingsOverview::logoSet(const LabInfo *lab) { return lab && !blank(lab->logoUrl); }

// The weights add up to exactly 100, which tiles() and tabs() rely on to tell complete from
// incomplete. Header and logo without a footer give 67; logo and footer without a header give 66.
int SettingsOverview::brandingCompleteness(const LabInfo *lab) {
  return (headerBannerSet(lab) ? 34 : 0) + (logoSet(lab) ? 33 : 0) + (footerBannerSet(lab) ? 33 : 0);
}

// The fallback is for a missing lab only; a stored name is passed on as it is, even when empty.
QString SettingsOverview::labName(const LabInfo *lab) { return lab ? lab->name : QStringLiteral("Laboratory"); }

QString SettingsOverview::labCode(const LabInfo *lab) { return lab ? lab->code : QStringLiteral("TORVA"); }

QString SettingsOverview::subtitle(const LabInfo *lab) {
  return QStringLiteral("Configure clinical report letterheads, NABL compliance, regional numbering series, and "
                        "diagnostic print preferences for ") +
         labName(lab) + u'.';
}

QList<SettingsTile> SettingsOverview::tiles(const LabInfo *lab, const SettingsScreenState &state) {
  QList<SettingsTile> out;

  // The city brings its own comma, so a lab without one shows just the state. City "Pune" with a
  // blank state gives "Pune, India"; with both blank it is "India".
  QString place;
  if (lab && !blank(lab->city)) place = *lab->city + QStringLiteral(", ");
  place += lab && !blank(lab->state) ? *lab->state : QStringLiteral("India");
  const QString phone = lab && !blank(lab->phone) ? *lab->phone : QStringLiteral("Phone N/A");
  out << SettingsTile{QStringLiteral("LABORATORY IDENTITY"), u'#' + labCode(lab), SettingsTone::blue, labName(lab),
                      place + QStringLiteral(" • ") + phone};

  const int completeness = brandingCompleteness(lab);
  // The tile's main text names the best letterhead available: the header banner first, then the
  // logo, then plain text. The footer only affects the percentage and its tick, so a lab with only
  // a footer reads "Text Fallback" at 33%.
  const bool header = headerBannerSet(lab), logo = logoSet(lab), footer = footerBannerSet(lab);
  out << SettingsTile{QStringLiteral("BRANDING HEALTH"), QString::number(completeness) + QStringLiteral("% Complete"),
                      completeness >= 100 ? SettingsTone::green : SettingsTone::amber,
                      header ? QStringLiteral("Full A4 Banner")
                             : (logo ? QStringLiteral("Standard Logo") : QStringLiteral("Text Fallback")),
                      QStringLiteral("Logo: ") + mark(logo) + QStringLiteral(" • Header: ") + mark(header) +
                          QStringLiteral(" • Footer: ") + mark(footer)};

  // These are the page's current field texts, so the tile can differ from the stored lab. The NABL
  // number alone decides tag, tone and value; the GST number changes only the caption.
  const QString nabl = state.nablCtrl.trimmed();
  const QString gst = state.gstCtrl.trimmed();
  out << SettingsTile{QStringLiteral("ACCREDITATION"),
                      nabl.isEmpty() ? QStringLiteral("Standard") : QStringLiteral("✓ NABL"),
                      nabl.isEmpty() ? SettingsTone::grey : SettingsTone::green,
                      nabl.isEmpty() ? QStringLiteral("Not Configured") : nabl,
                      QStringLiteral("GSTIN: ") + (gst.isEmpty() ? QStringLiteral("Unregistered") : gst)};

  // Printing the header implies plain paper; leaving it out implies paper that already carries the
  // letterhead. Both heights are listed in either case.
  out << SettingsTile{
      QStringLiteral("PRINT STATION MODE"), QStringLiteral("A4 Portrait"), SettingsTone::violet,
      state.printWithHeader ? QStringLiteral("Plain A4 Paper") : QStringLiteral("Pre-Printed Letterhead"),
      QStringLiteral("Header: ") + QString::number(state.headerHeightPx) + QStringLiteral("px • Footer: ") +
          QString::number(state.footerHeightPx) + QStringLiteral("px")};
  return out;
}

// The widest limit is tested first, so a width of 960 gives 4 columns and 959 gives 2.
int SettingsOverview::tileColumns(int width) {
  if (width >= 960) return 4;
  if (width >= 560) return 2;
  return 1;
}

QList<SettingsTabLabel> SettingsOverview::tabs(int completeness) {
  using S = SettingsScreenState;
  // Each label travels with its key, so a tab can be recognised even though the branding label
  // changes. In that label arg() replaces "%1" and the last "%" stays: 67 gives "2. Report
  // Branding (67%)".
  return {
      {S::kIdentityTab, QStringLiteral("1. Laboratory Identity & Contact")},
      {S::kLetterheadTab, completeness < 100 ? QStringLiteral("2. Report Branding (%1%)").arg(completeness)
                                             : QStringLiteral("2. Report Branding & Letterhead")},
      {S::kComplianceTab, QStringLiteral("3. Accreditation & Compliance")},
      {S::kRegionalTab, QStringLiteral("4. Operating Defaults & Prefixes")},
      {S::kSignatoriesTab, QStringLiteral("5. Report Signatories & Footers")},
      {S::kBranchesTab, QStringLiteral("6. Branches & Workstation Sync")},
  };
}

// Only the first role is shown, and a user without roles gets the same role text as no user. The
// emptiness test must come before first(), which needs a non-empty list.
SettingsProfile SettingsOverview::profile(const UserInfo *user) {
  if (!user)
    return {QStringLiteral("Lab Administrator"), QStringLiteral("admin@laboratory.local"),
            QStringLiteral("Administrator")};
  return {user->name, user->email, user->roles.isEmpty() ? QStringLiteral("Administrator") : user->roles.first()};
}
