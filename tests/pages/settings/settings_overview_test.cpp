// The settings page's frame texts: branding completeness, the branding tab's
// label, the tiles' grid columns and the profile card's fallbacks.
#include "pages/settings/settings_overview.h"

#include <gtest/gtest.h>

// The logo and the footer banner count 33 each and the header banner 34, so that all three make
// exactly 100. Logo with footer gives 66, and either of them with the header gives 67.
TEST(SettingsOverview, BrandingCompletenessAndTheBrandingTabLabel) {
  struct Case {
    Json fields;
    Json settings;
    int completeness;
    const char *value;
  };
  // The tile's value looks at the header banner first, then the logo. A footer banner raises the
  // percentage but never changes the value, so a footer alone stays at "Text Fallback".
  const Case cases[] = {
      {Json::object(), Json::object(), 0, "Text Fallback"},
      {{{"logo_url", "/l.png"}}, Json::object(), 33, "Standard Logo"},
      {Json::object(), {{"report_header_path", " /h.png "}}, 34, "Full A4 Banner"},
      // A blank URL falls back to the path; a blank path counts as none.
      {{{"report_header_url", "  "}},
       {{"report_header_path", "   "}, {"report_footer_path", "/f.png"}},
       33,
       "Text Fallback"},
      {{{"report_header_url", "https://cdn/h.png"}, {"logo_url", "/l.png"}}, Json::object(), 67, "Full A4 Banner"},
      {{{"report_footer_url", "/f.png"}}, {{"report_header_path", "/h.png"}}, 67, "Full A4 Banner"},
      {{{"logo_url", "/l.png"}, {"report_footer_url", "/f.png"}}, Json::object(), 66, "Standard Logo"},
      {{{"logo_url", "/l.png"}, {"report_footer_url", "/f.png"}},
       {{"report_header_path", "/h.png"}},
       100,
       "Full A4 Banner"},
  };
  for (const Case &c : cases) {
    Json j = c.fields;
    j["id"] = 1;
    // Paths are read from the nested settings object, while the URLs sit at the top level of the
    // lab.
    j["settings"] = c.settings;
    const LabInfo lab = LabInfo::fromJson(j);
    EXPECT_EQ(SettingsOverview::brandingCompleteness(&lab), c.completeness) << dumpJson(j).toStdString();
    const QList<SettingsTile> tiles = SettingsOverview::tiles(&lab, SettingsScreenState::seeded(&lab));
    EXPECT_EQ(tiles[1].value, c.value);
    // The tag turns green only at 100; 67 is still amber.
    EXPECT_EQ(tiles[1].tagTone, c.completeness == 100 ? SettingsTone::green : SettingsTone::amber);
  }
  EXPECT_EQ(SettingsOverview::tabs(34)[1].label, "2. Report Branding (34%)");
  EXPECT_EQ(SettingsOverview::tabs(0)[1].label, "2. Report Branding (0%)");
  // At 100 the percentage gives way to a different label.
  EXPECT_EQ(SettingsOverview::tabs(100)[1].label, "2. Report Branding & Letterhead");
  EXPECT_EQ(SettingsOverview::brandingCompleteness(nullptr), 0);
}

// Both breakpoints belong to the wider layout: 960 gives four columns and 959 two, 560 gives two
// and 559 one.
TEST(SettingsOverview, TileColumnsAtTheBreakpoints) {
  const std::pair<int, int> cases[] = {{1400, 4}, {960, 4}, {959, 2}, {560, 2}, {559, 1}, {0, 1}};
  for (const auto &[width, columns] : cases) EXPECT_EQ(SettingsOverview::tileColumns(width), columns) << width;
}

// The accreditation and print tiles read the page's state, so edits show before they reach the
// lab, and typed texts are trimmed for display.
TEST(SettingsOverview, TilesFollowThePagesFieldsAndTheProfileItsUser) {
  const LabInfo lab = LabInfo::fromJson({{"id", 3}, {"name", "Lab"}, {"code", "L3"}, {"city", " "}});
  SettingsScreenState state = SettingsScreenState::seeded(&lab);
  state.nablCtrl = QStringLiteral("  NABL-1 ");
  state.gstCtrl = QStringLiteral(" 27AA ");
  state.printWithHeader = false;
  state.headerHeightPx = 30;
  const QList<SettingsTile> tiles = SettingsOverview::tiles(&lab, state);
  // The city is a single space and counts as missing, which leaves "India" alone; the absent phone
  // reads "N/A".
  EXPECT_EQ(tiles[0], (SettingsTile{"LABORATORY IDENTITY", "#L3", SettingsTone::blue, "Lab", "India • Phone N/A"}));
  EXPECT_EQ(tiles[2], (SettingsTile{"ACCREDITATION", "✓ NABL", SettingsTone::green, "NABL-1", "GSTIN: 27AA"}));
  // Only the header height was changed above; the footer's 80 is what seeding gave for a lab
  // without a height.
  EXPECT_EQ(tiles[3], (SettingsTile{"PRINT STATION MODE", "A4 Portrait", SettingsTone::violet, "Pre-Printed Letterhead",
                                    "Header: 30px • Footer: 80px"}));

  UserInfo user;
  user.name = QStringLiteral("Asha");
  user.email = QStringLiteral("asha@lab.test");
  // A user without roles is shown as "Administrator"; otherwise the first role in the list is
  // taken, whatever follows it.
  EXPECT_EQ(SettingsOverview::profile(&user).role, "Administrator");
  user.roles = {QStringLiteral("Pathologist"), QStringLiteral("Admin")};
  EXPECT_EQ(SettingsOverview::profile(&user), (SettingsProfile{"Asha", "asha@lab.test", "Pathologist"}));
  EXPECT_EQ(SettingsOverview::profile(nullptr).name, "Lab Administrator");
}
