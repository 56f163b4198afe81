// The lab settings map: seeding, the reading rules, the map the save sends and
// the lock that keeps the user's print and regional edits from refreshes.
#include "config/build_settings.h"
#include "pages/settings/settings_screen_state.h"

#include <gtest/gtest.h>

namespace {
// Goes through LabInfo::fromJson, so each test lab is read the same way. The entries in fields are
// laid over the base object, so {"name", "Server name"} replaces "Meron Pathology". The settings
// are written last and would win over a "settings" key in fields.
LabInfo labWith(Json settings, Json fields = Json::object()) {
  Json j = {{"id", 7}, {"name", "Meron Pathology"}, {"code", "MRN"}};
  for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
  j["settings"] = std::move(settings);
  return LabInfo::fromJson(j);
}

// Keeps order and tells 140 from 140.0, which Json's own == does not.
std::string text(const Json &j) { return dumpJson(j).toStdString(); }
} // namespace

TEST(SettingsScreenState, DefaultMapOfALabWithEmptySettings) {
  const LabInfo lab = labWith(Json::object(), {{"phone", "022-555"}, {"city", "Pune"}, {"gst_number", "27AAA"}});
  const SettingsScreenState s = SettingsScreenState::seeded(&lab);
  // The signature of a freshly seeded state is the lab id, a colon and the number of stored
  // settings entries: lab 7 with an empty map gives "7:0". Defaults filled in by seeding are not
  // counted.
  EXPECT_EQ(s.settingsSignature, "7:0");
  EXPECT_EQ(s.activeTab, "identity");
  EXPECT_FALSE(s.hasUnsavedPrintEdits);
  EXPECT_EQ(s.headerHeightCtrl, "140");
  EXPECT_EQ(s.topMarginCtrl, "0");
  // The order of the entries counts as well as their values, because the comparison below is on
  // the written text. Heights are whole numbers and margins are written as 0.0, so a change of
  // number type in the map also fails the test.
  const Json expected = {
      {"name", "Meron Pathology"},
      {"phone", "022-555"},
      {"email", ""},
      {"address", ""},
      {"city", "Pune"},
      {"state", ""},
      {"pincode", ""},
      {"nabl_license_number", ""},
      {"gst_number", "27AAA"},
      {"currency", "₹"},
      {"timezone", "Asia/Kolkata"},
      {"date_format", "d/m/Y"},
      {"patient_id_prefix", "PID-"},
      {"invoice_prefix", "INV-"},
      {"sample_barcode_prefix", "BAR-"},
      {"letterhead_header", ""},
      {"letterhead_footer", ""},
      {"print_header_mode", "banner"},
      {"print_footer_mode", "banner"},
      {"print_with_header", true},
      {"print_with_footer", true},
      {"header_height_px", 140},
      {"footer_height_px", 80},
      {"report_top_margin_mm", 0.0},
      {"report_bottom_margin_mm", 0.0},
      {"sig1_enabled", false}, // absent: off, as the printed report reads it
      {"sig1_note", "Thanks for Reference"},
      {"sig1_signature", BuildSettings::sig1SignatureDefault().toStdString()},
      {"sig1_title", "Medical Lab Technician"},
      {"sig1_qualification", "(DMLT, BMLT)"},
      {"sig2_enabled", false},
      {"sig2_signature", BuildSettings::sig2SignatureDefault().toStdString()},
      {"sig2_title", BuildSettings::sig2TitleDefault().toStdString()},
      {"sig2_qualification", "(MD, Pathologist)"},
      {"sig3_enabled", false},
      {"sig3_signature", BuildSettings::sig3SignatureDefault().toStdString()},
      {"sig3_title", BuildSettings::sig3TitleDefault().toStdString()},
      {"sig3_qualification", "(MD, Pathologist)"},
      {"sig3_use_settings_name", true},
      {"report_instruments_enabled", false},
      {"report_instruments_text", ""},
      {"report_interpretation_enabled", false},
      {"report_interpretation_default", ""},
      {"report_conditions_enabled", false},
      {"report_conditions_text", ""},
  };
  // Guards the list above: an object holds a key once, so an entry repeated or lost while editing
  // the list shows up here, apart from the long text comparison. A field added to the map needs
  // both the list and this count changed.
  ASSERT_EQ(expected.size(), 45u);
  EXPECT_EQ(text(s.settingsMap()), text(expected));
}

// Seeds through the optional session instead of a lab pointer. The defaults differ in one place: a
// lab without a currency setting gives "₹", while no lab at all gives "INR".
TEST(SettingsScreenState, SignedOutEveryFieldTakesItsDefault) {
  const SettingsScreenState s = SettingsScreenState::seeded(std::optional<LabSession>());
  // With no lab the word null takes the place of the id, so this cannot equal the signature of a
  // lab that has a numeric id.
  EXPECT_EQ(s.settingsSignature, "null:0");
  const Json map = s.settingsMap();
  EXPECT_EQ(map.at("name"), "");
  EXPECT_EQ(map.at("currency"), "INR");
  EXPECT_EQ(map.at("patient_id_prefix"), "PID-");
  EXPECT_EQ(map.at("sig1_title"), "Medical Lab Technician");
}

// Identity and compliance come from the lab's own fields, not the map.
TEST(SettingsScreenState, IdentityIsSeededFromTheLabFields) {
  // The map's name must lose to the lab's own name, while currency and prefix do come from the
  // map. The empty prefix checks that only an absent prefix turns into "PID-".
  const LabInfo lab = labWith({{"name", "Old name in map"}, {"currency", "USD"}, {"patient_id_prefix", ""}},
                              {{"nabl_license", "NABL-9"}, {"pincode", "400001"}});
  const SettingsScreenState s = SettingsScreenState::seeded(&lab);
  EXPECT_EQ(s.nameCtrl, "Meron Pathology");
  EXPECT_EQ(s.nablCtrl, "NABL-9");
  EXPECT_EQ(s.pinCtrl, "400001");
  EXPECT_EQ(s.currencyCtrl, "USD");
  EXPECT_EQ(s.patientPrefixCtrl, "") << "an empty text stays empty";
  // Three entries are stored, and the count takes in the name although its value is not used.
  EXPECT_EQ(s.settingsSignature, "7:3");
}

// Takes each stored value once round: into a one-entry settings map, through seeding, and out
// again in the map a save would send. What is checked is therefore what the server gets back when
// the user changes nothing.
TEST(SettingsScreenState, ReadingRulesOnAwkwardStoredValues) {
  struct Case {
    const char *key;
    // Kept as Json so that the stored type is part of the case: for a height, "180" and 180.0 are
    // read differently.
    Json stored;
    const char *field;
    Json expected; // what the map sends back for that field
  };
  // Print modes ignore case and outer blanks, but time zones must match in case: "asia/dubai"
  // falls back to Asia/Kolkata. An unknown word in a switch reads as false even where an absent
  // value means true, as "abc" against null shows. Heights take whole numbers or their text, so
  // 180.0 gives the default 140, while margins take either kind and go out as 12.0 for a stored
  // 12. Neither is held to a range: 10, 900 and -3 pass through.
  const Case cases[] = {
      {"print_header_mode", "CUSTOM_HTML ", "print_header_mode", "custom_text"},
      {"print_header_mode", " text", "print_header_mode", "custom_text"},
      {"print_header_mode", "preprinted", "print_header_mode", "none"},
      {"print_footer_mode", "Blank", "print_footer_mode", "none"},
      {"print_footer_mode", "letterhead", "print_footer_mode", "banner"},
      {"print_footer_mode", 3, "print_footer_mode", "banner"},
      {"print_header_mode", "", "print_header_mode", "banner"},
      {"timezone", "asia/dubai", "timezone", "Asia/Kolkata"},
      {"timezone", "Europe/Paris", "timezone", "Asia/Kolkata"},
      {"timezone", " Asia/Kathmandu ", "timezone", "Asia/Kathmandu"},
      {"timezone", "UTC", "timezone", "UTC"},
      {"date_format", "d M Y", "date_format", "d M Y"},
      {"date_format", "Y-m-d ", "date_format", "Y-m-d"},
      {"date_format", "m/d/Y", "date_format", "d/m/Y"},
      {"print_with_header", "yes", "print_with_header", true},
      {"print_with_header", " TRUE ", "print_with_header", true},
      {"print_with_header", "no", "print_with_header", false},
      {"print_with_header", "abc", "print_with_header", false},
      {"print_with_footer", 0, "print_with_footer", false},
      {"print_with_footer", 2, "print_with_footer", true},
      {"print_with_footer", nullptr, "print_with_footer", true},
      {"report_conditions_enabled", "1", "report_conditions_enabled", true},
      {"report_instruments_enabled", 0.5, "report_instruments_enabled", true},
      // As the printed report reads them (LabInfo::signatoryEnabled).
      {"sig1_enabled", "yes", "sig1_enabled", true},
      {"sig1_enabled", " True ", "sig1_enabled", true},
      {"sig1_enabled", nullptr, "sig1_enabled", false},
      {"sig1_enabled", "no", "sig1_enabled", false},
      {"sig1_enabled", 1, "sig1_enabled", true},
      {"sig1_enabled", "1", "sig1_enabled", true},
      {"sig2_enabled", 0, "sig2_enabled", false},
      {"sig2_enabled", 1.0, "sig2_enabled", true},
      {"sig3_enabled", false, "sig3_enabled", false},
      {"sig3_use_settings_name", nullptr, "sig3_use_settings_name", true},
      {"sig3_use_settings_name", "0", "sig3_use_settings_name", false},
      {"header_height_px", "180", "header_height_px", 180},
      {"header_height_px", " 180 ", "header_height_px", 180},
      {"header_height_px", 180.0, "header_height_px", 140},
      {"header_height_px", 10, "header_height_px", 10},
      {"header_height_px", "abc", "header_height_px", 140},
      {"footer_height_px", 95.0, "footer_height_px", 80},
      {"footer_height_px", 900, "footer_height_px", 900},
      {"footer_height_px", true, "footer_height_px", 80},
      {"report_top_margin_mm", 12.5, "report_top_margin_mm", 12.5},
      {"report_top_margin_mm", 12, "report_top_margin_mm", 12.0},
      {"report_top_margin_mm", "7.25", "report_top_margin_mm", 7.25},
      {"report_bottom_margin_mm", "abc", "report_bottom_margin_mm", 0.0},
      {"report_bottom_margin_mm", "nan", "report_bottom_margin_mm", 0.0},
      {"report_bottom_margin_mm", "inf", "report_bottom_margin_mm", 0.0},
      {"report_bottom_margin_mm", "-3", "report_bottom_margin_mm", -3.0},
      {"letterhead_footer", 42, "letterhead_footer", "42"},
      {"sig2_title", "", "sig2_title", ""},
      {"sig2_title", nullptr, "sig2_title", BuildSettings::sig2TitleDefault().toStdString()},
      {"invoice_prefix", "  INV/ ", "invoice_prefix", "INV/"},
  };
  for (const Case &c : cases) {
    // A new lab with this one setting for each case, so no case can lean on a value left by
    // another.
    const LabInfo lab = labWith({{c.key, c.stored}});
    const Json map = SettingsScreenState::seeded(&lab).settingsMap();
    // Compared as text because 12 and 12.0 are equal as Json values, and the margin rows would
    // then pass with the wrong number type.
    EXPECT_EQ(text(map.at(c.field)), text(c.expected)) << c.key << " stored as " << text(c.stored);
  }
}

// The text shown and the number sent are held apart. Were the map built from the shown text,
// opening and saving the page would turn 12.5 mm into 13 without any edit.
TEST(SettingsScreenState, MarginsShowWholeMillimetresButKeepTheirValue) {
  const LabInfo lab = labWith({{"report_top_margin_mm", 12.5}, {"report_bottom_margin_mm", "-0.4"}});
  const SettingsScreenState s = SettingsScreenState::seeded(&lab);
  EXPECT_EQ(s.topMarginCtrl, "13");
  // The stored -0.4 rounds to zero and must show as "0", without the minus sign that formatting a
  // negative zero can leave.
  EXPECT_EQ(s.bottomMarginCtrl, "0");
  EXPECT_EQ(text(s.settingsMap().at("report_top_margin_mm")), "12.5");
}

// Here the fields are changed after seeding, as typing would do, so this covers the rules on the
// way out, not those for reading stored values.
TEST(SettingsScreenState, BlankFieldsAsSent) {
  const LabInfo lab = labWith(Json::object());
  SettingsScreenState s = SettingsScreenState::seeded(&lab);
  s.currencyCtrl = QStringLiteral("   ");
  s.patientPrefixCtrl = QString();
  s.nameCtrl = QStringLiteral("  New Name  ");
  s.conditionsCtrl = QStringLiteral(" line one\nline two \n");
  const Json map = s.settingsMap();
  // A currency of blanks only is sent as "INR", but the cleared prefix on the next line stays
  // empty. A lab can thus do without a prefix, not without a currency.
  EXPECT_EQ(map.at("currency"), "INR");
  EXPECT_EQ(map.at("patient_id_prefix"), "");
  EXPECT_EQ(map.at("name"), "New Name");
  // Only the ends are trimmed: the line break between the two lines survives, the blank and the
  // break after the second do not.
  EXPECT_EQ(map.at("report_conditions_text"), "line one\nline two");
  // A value that is not a finite number never reaches the map.
  s.topMarginMm = std::numeric_limits<double>::infinity();
  EXPECT_EQ(text(s.settingsMap().at("report_top_margin_mm")), "0.0");
}

// A refresh may replace the print and regional fields, but not identity, signatory or prefix
// fields, which can hold typed text with no lock to protect them. The fetched lab therefore
// changes some of both kinds.
TEST(SettingsScreenState, FirstRefreshReloadsPrintFieldsOnlyAndOnce) {
  const LabInfo before = labWith({{"header_height_px", 100}});
  SettingsScreenState s = SettingsScreenState::seeded(&before);
  s.nameCtrl = QStringLiteral("typed name");
  s.sig1TitleCtrl = QStringLiteral("typed title");

  // The fetch brings the same entry count but other values.
  const LabInfo fetched = labWith({{"header_height_px", "220"},
                                   {"report_top_margin_mm", 35.4},
                                   {"timezone", "UTC"},
                                   {"patient_id_prefix", "P/"},
                                   {"sig1_title", "Server title"}},
                                  {{"name", "Server name"}});
  // Being refused here must not use up the reload: the same lab is passed again below with the
  // page visible and has to load then.
  EXPECT_FALSE(s.onStoreSettingsRefreshed(&fetched, false)) << "a hidden page reloads nothing";
  EXPECT_FALSE(s.onStoreSettingsRefreshed(nullptr, true));
  ASSERT_TRUE(s.onStoreSettingsRefreshed(&fetched, true));
  // The height arrived as the text "220"; the number and the field text must both follow it, or
  // the page would show one height and save another.
  EXPECT_EQ(s.headerHeightPx, 220);
  EXPECT_EQ(s.headerHeightCtrl, "220");
  // 35.4 is shown as whole millimetres, as after seeding.
  EXPECT_EQ(s.topMarginCtrl, "35");
  EXPECT_EQ(s.timezone, "UTC");
  EXPECT_EQ(s.nameCtrl, "typed name");
  EXPECT_EQ(s.sig1TitleCtrl, "typed title");
  EXPECT_EQ(s.patientPrefixCtrl, "PID-") << "prefixes are seeded once";
  // After a refresh the signature holds the id, the entry count and then eight stored values, with
  // null for each absent one. 220 is the header height and UTC the time zone. The seeded form has
  // only the first two parts, so the first visible refresh finds a difference even when the values
  // are the same.
  EXPECT_EQ(s.settingsSignature, "7:5:null:null:null:null:220:null:UTC:null");

  // Nothing in the signature changed: nothing reloads, also a margin the
  // signature does not carry.
  s.headerHeightPx = 300;
  // Five entries again, with the same height and time zone, so each part of the signature stays
  // equal. Only the margin, from 35.4 to 1, and the signatory title differ.
  const LabInfo marginOnly = labWith({{"header_height_px", "220"},
                                      {"report_top_margin_mm", 1},
                                      {"timezone", "UTC"},
                                      {"patient_id_prefix", "P/"},
                                      {"sig1_title", "x"}});
  EXPECT_FALSE(s.onStoreSettingsRefreshed(&marginOnly, true));
  // The 300 was set by hand as a marker: a reload would have put back 220.
  EXPECT_EQ(s.headerHeightPx, 300);
}

// Follows one page through opening, a refresh, an edit, a refetch, a save and a later change on
// the server. Once the user has chosen a value, no refresh may touch the print and regional
// fields, and the save does not lift that.
TEST(SettingsScreenState, EditLockHoldsAcrossRefetchSaveAndSecondRefetch) {
  const LabInfo opened = labWith(Json::object());
  SettingsScreenState s = SettingsScreenState::seeded(&opened);
  const LabInfo first = labWith({{"header_height_px", 160}, {"date_format", "Y-m-d"}});
  ASSERT_TRUE(s.onStoreSettingsRefreshed(&first, true));
  // Before any edit the refresh does load, which shows that the later refusals come from the lock.
  EXPECT_EQ(s.headerHeightPx, 160);

  EXPECT_FALSE(s.chooseTimezone(QString())) << "a choice of no value is ignored";
  // The ignored choice must leave the lock open too, or the page would stop following the server
  // without an edit.
  EXPECT_FALSE(s.hasUnsavedPrintEdits);
  ASSERT_TRUE(s.chooseTimezone(QStringLiteral("Asia/Dubai")));
  EXPECT_TRUE(s.hasUnsavedPrintEdits);

  // Differs from the loaded values in height and date format, so without the lock this refresh
  // would load 240 and "d M Y".
  const LabInfo refetched = labWith({{"header_height_px", 240}, {"date_format", "d M Y"}});
  EXPECT_FALSE(s.onStoreSettingsRefreshed(&refetched, true));
  Json sent = s.settingsMap();
  // The lock covers the whole group, not just the edited field: the height of 160 and the date
  // format come from the first refresh, the time zone from the user.
  EXPECT_EQ(sent.at("header_height_px"), 160);
  EXPECT_EQ(sent.at("timezone"), "Asia/Dubai");
  EXPECT_EQ(sent.at("date_format"), "Y-m-d");

  // The save's own refetch, then another change on the server.
  const LabInfo afterSave = labWith(sent);
  EXPECT_FALSE(s.onStoreSettingsRefreshed(&afterSave, true));
  const LabInfo second = labWith({{"header_height_px", 90}, {"timezone", "UTC"}});
  EXPECT_FALSE(s.onStoreSettingsRefreshed(&second, true));
  // Still set after the save's refetch, although the server then held just what was sent. If that
  // match cleared the lock, the next refresh would bring in 90 and UTC.
  EXPECT_TRUE(s.hasUnsavedPrintEdits);
  EXPECT_EQ(s.settingsMap().at("header_height_px"), 160);
  EXPECT_EQ(s.settingsMap().at("timezone"), "Asia/Dubai");

  // A date format choice locks the same way.
  SettingsScreenState other = SettingsScreenState::seeded(&opened);
  ASSERT_TRUE(other.chooseDateFormat(QStringLiteral("d M Y")));
  EXPECT_FALSE(other.onStoreSettingsRefreshed(&first, true));
  // This state was locked before it had taken any refresh, so it keeps the default 140 and not the
  // 160 of the first fetch.
  EXPECT_EQ(other.headerHeightPx, 140);
}
