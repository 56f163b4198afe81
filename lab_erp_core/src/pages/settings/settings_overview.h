#pragma once
// SettingsOverview: the texts of the settings page's frame, worked out at
// every refresh from the signed-in lab and the page's state: the header's
// subtitle and tenant code, the four summary tiles, the branding completeness
// and the tab strip's labels.
#include "pages/settings/settings_screen_state.h"

#include <QList>
#include <QString>

// The meaning of a tag's colour; the widgets pick the colour.
enum class SettingsTone { blue, amber, green, grey, violet };

struct SettingsTile {
  QString label;
  QString tag;
  SettingsTone tagTone = SettingsTone::blue;
  QString value;
  QString caption;
  bool operator==(const SettingsTile &) const = default;
};

struct SettingsTabLabel {
  QString key;
  QString label;
  bool operator==(const SettingsTabLabel &) const = default;
};

// Who the profile card shows.
struct SettingsProfile {
  QString name;
  QString email;
  QString role;
  bool operator==(const SettingsProfile &) const = default;
};

struct SettingsOverview {
  // A banner is set when the lab's image URL, or else the settings path, is
  // not blank.
  static bool headerBannerSet(const LabInfo *lab);
  static bool footerBannerSet(const LabInfo *lab);
  static bool logoSet(const LabInfo *lab);
  // 34 for the header banner, 33 for the logo, 33 for the footer banner.
  static int brandingCompleteness(const LabInfo *lab);

  static QString labName(const LabInfo *lab); // "Laboratory" without a lab
  static QString labCode(const LabInfo *lab); // "TORVA" without a lab
  static QString subtitle(const LabInfo *lab);

  // Identity, branding, accreditation, print station. The first two read the
  // stored lab; the accreditation tile reads the page's own fields.
  static QList<SettingsTile> tiles(const LabInfo *lab, const SettingsScreenState &state);
  // Columns of the tile grid at `width`: 4 from 960, 2 from 560, else 1.
  static int tileColumns(int width);

  // The six tabs in order; the branding tab carries the completeness below 100.
  static QList<SettingsTabLabel> tabs(int completeness);

  static SettingsProfile profile(const UserInfo *user);
};
