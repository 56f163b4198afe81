// The branding, signatories and branches tabs' own rules: banner heights
// typed and held, the asset cards and A4 sheet values, the branch body and
// the branch rows and pills.
#include "pages/settings/branch_form.h"
#include "pages/settings/branches_tab_values.h"
#include "pages/settings/branding_asset_card.h"
#include "pages/settings/branding_dimension_rule.h"
#include "pages/settings/branding_sheet.h"

#include <gtest/gtest.h>

// Two limits act one after the other. The typed text must first be a whole number from 20 to 500,
// or nothing is held. A number that passes is then clamped to the field's own range, which starts
// at 30 for the header and ends at 400 for the footer. So "25" holds 30 in the header but 25 in
// the footer, and "450" holds 450 and 400.
TEST(BrandingDimensionRule, TypedValuesAreTakenFrom20To500AndHeldWithinEachFieldsRange) {
  struct Case {
    const char *typed;
    std::optional<int> header; // the held value after typing; none: unchanged
    std::optional<int> footer;
  };
  // Spaces around the digits are ignored, but a letter or a decimal point refuses the text even
  // when the value is in range, as with "180.0". "19" and "501" sit just outside the typed limits,
  // so they leave the value unchanged instead of being clamped.
  const Case cases[] = {
      {"19", std::nullopt, std::nullopt},
      {"20", 30, 20},
      {"25", 30, 25},
      {" 140 ", 140, 140},
      {"450", 450, 400},
      {"500", 500, 400},
      {"501", std::nullopt, std::nullopt},
      {"600", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"180.0", std::nullopt, std::nullopt},
      {"-30", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.typed);
    EXPECT_EQ(BrandingDimensionRule::header().heldAfterTyping(text), c.header) << c.typed;
    EXPECT_EQ(BrandingDimensionRule::footer().heldAfterTyping(text), c.footer) << c.typed;
  }
  // A held value read from the server outside the range is limited only when
  // the user sets one; the setter clamps at both ends.
  EXPECT_EQ(BrandingDimensionRule::header().held(10), 30);
  // As typed text 999 would be refused; the setter has no such gate and brings it down to the
  // footer's upper end.
  EXPECT_EQ(BrandingDimensionRule::footer().held(999), 400);
}

// highlightedPreset gives the position of the preset whose height equals the held value, or -1
// when none does. The match is exact: a value near a preset highlights nothing.
TEST(BrandingDimensionRule, TheHighlightedPresetFollowsTheHeldValue) {
  const BrandingDimensionRule &header = BrandingDimensionRule::header();
  const BrandingDimensionRule &footer = BrandingDimensionRule::footer();
  QStringList headerLabels, footerLabels;
  for (const auto &p : header.presets) headerLabels << p.label;
  for (const auto &p : footer.presets) footerLabels << p.label;
  // Order matters here as well as wording, because the indices checked below point into these
  // lists: 180 is the third header preset, so index 2.
  EXPECT_EQ(headerLabels, (QStringList{"Compact (90px)", "Standard (140px)", "Large (180px)", "X-Large (220px)"}));
  EXPECT_EQ(footerLabels, (QStringList{"Compact (60px)", "Standard (80px)", "Large (120px)"}));
  EXPECT_EQ(header.highlightedPreset(180), 2);
  EXPECT_EQ(header.highlightedPreset(30), -1); // 25 typed holds 30: no preset
  EXPECT_EQ(footer.highlightedPreset(80), 1);
  // 140 is a preset of the header only; each rule looks in its own list.
  EXPECT_EQ(footer.highlightedPreset(140), -1);
}

namespace {
LabInfo lab(const Json &fields) { return LabInfo::fromJson(fields); }
} // namespace

TEST(BrandingSheet, BannerAddressesComeFromTheUrlElseTheSettingsPathResolvedAgainstTheServer) {
  const QString base = QStringLiteral("http://10.0.0.5:8000");
  const LabInfo pathOnly = lab({{"id", 1}, {"settings", {{"report_header_path", "letterheads/h.png"}}}});
  // A bare path is placed under /storage/ on the server's address.
  EXPECT_EQ(BrandingSheet::headerImageUrlOf(pathOnly, base), "http://10.0.0.5:8000/storage/letterheads/h.png");
  EXPECT_EQ(BrandingSheet::footerImageUrlOf(pathOnly, base), std::nullopt);
  const LabInfo both = lab({{"id", 1},
                            {"report_footer_url", "http://localhost/storage/f.png"},
                            {"settings", {{"report_footer_path", "other.png"}}}});
  // The URL wins over the path in settings, and its localhost is replaced by the server's host and
  // port, so a banner address the server wrote for itself also loads from another workstation.
  EXPECT_EQ(BrandingSheet::footerImageUrlOf(both, base), "http://10.0.0.5:8000/storage/f.png");
  // Text of spaces only counts as unset for both the URL and the path, so the result is nullopt
  // and not an address ending in /storage/.
  const LabInfo blank = lab({{"id", 1}, {"report_header_url", "  "}, {"settings", {{"report_header_path", " "}}}});
  EXPECT_EQ(BrandingSheet::headerImageUrlOf(blank, base), std::nullopt);
  EXPECT_EQ(BrandingSheet::headerImageUrlOf(std::nullopt, base), std::nullopt);
}

TEST(BrandingSheet, TheSheetFollowsThePrintSwitchesSignatoriesAndTexts) {
  BrandingSheet::Inputs in;
  in.lab = lab({{"id", 1}, {"name", "Sunrise Diagnostics"}, {"address", "4 Lake Road"}});
  in.headerImageUrl = QStringLiteral("http://h/head.png");
  in.footerImageUrl = QStringLiteral("http://h/foot.png");
  // The last field of a signatory is the title shown when the name before it is blank. Blocks 1
  // and 3 have blank names and so show their titles, while block 2 has a name and "Dr. Two" never
  // appears.
  in.signatories = {BrandingSheet::Signatory{true, "", "(DMLT)", BrandingSheet::defaultBlock1Title()},
                    BrandingSheet::Signatory{true, "Dr. A. Rao", "(MD, Pathologist)", "Dr. Two"},
                    BrandingSheet::Signatory{true, "  ", "", "Dr. Three"}};
  BrandingSheet sheet = BrandingSheet::build(in);
  EXPECT_EQ(sheet.headerImageUrl, "http://h/head.png");
  EXPECT_EQ(sheet.footerImageUrl, "http://h/foot.png");
  EXPECT_EQ(sheet.labName, "Sunrise Diagnostics");
  EXPECT_EQ(sheet.labAddress, "4 Lake Road");
  // No footer text was put into the inputs, so the default one is used.
  EXPECT_EQ(sheet.footerText, BrandingSheet::defaultFooterText());
  using A = BrandingSheet::Align;
  // The block number and the alignment come from the signatory's place in the input list: first
  // left, second centre, third right.
  EXPECT_EQ(sheet.signatureColumns,
            (QList<BrandingSheet::SignatureColumn>{{1, "Medical Lab Technician", "(DMLT)", A::left},
                                                   {2, "Dr. A. Rao", "(MD, Pathologist)", A::center},
                                                   {3, "Dr. Three", "", A::right}}));

  // Switches off: the text header and footer even though banners exist; the
  // centre block off leaves its column out, all three off leave none.
  in.printWithHeader = false;
  in.printWithFooter = false;
  in.signatories[1].enabled = false;
  in.footerText = QStringLiteral("Verify at the counter.");
  sheet = BrandingSheet::build(in);
  EXPECT_EQ(sheet.headerImageUrl, std::nullopt);
  EXPECT_EQ(sheet.footerImageUrl, std::nullopt);
  EXPECT_EQ(sheet.footerText, "Verify at the counter.");
  ASSERT_EQ(sheet.signatureColumns.size(), 2);
  // The remaining columns close up but keep their block numbers, so the column at index 1 is block
  // 3. Code that needs the signatory must go by block, not by index.
  EXPECT_EQ(sheet.signatureColumns[1].block, 3);
  // Block 2 is still off from the step above, so this turns off the last two.
  in.signatories[0].enabled = in.signatories[2].enabled = false;
  EXPECT_TRUE(BrandingSheet::build(in).signatureColumns.isEmpty());

  // Without a lab, or a lab without an address, the fallback texts.
  BrandingSheet::Inputs none;
  EXPECT_EQ(BrandingSheet::build(none).labName, "MERON PATHOLOGY");
  EXPECT_EQ(BrandingSheet::build(none).labAddress, "Central Processing Facility");
  // An empty address is treated like a missing one, even though the lab itself is present.
  none.lab = lab({{"id", 2}, {"name", "X"}, {"address", ""}});
  EXPECT_EQ(BrandingSheet::build(none).labAddress, "Central Processing Facility");
}

// The cards come in a fixed order: logo, header banner, footer banner. The last two arguments are
// the header and footer heights, which appear in the badge of a card that is set; the logo has no
// height to show.
TEST(BrandingAssetCard, CardsAreActiveWithTheirBadgesOnlyWhenSet) {
  const LabInfo relativeLogo = lab({{"id", 1}, {"logo_url", "storage/logo.png"}});
  QList<BrandingAssetCard> cards =
      BrandingAssetCard::cards(relativeLogo, QStringLiteral("http://h/head.png"), std::nullopt, 30, 80);
  // This must stop the test on failure, since the lines below index the list.
  ASSERT_EQ(cards.size(), 3);
  EXPECT_TRUE(cards[0].isSet);
  EXPECT_EQ(cards[0].imageUrl, "storage/logo.png"); // shown as given, never resolved
  EXPECT_EQ(cards[0].pillText, "Active");
  EXPECT_EQ(cards[1].pillText, "Active (30px)");
  EXPECT_EQ(cards[1].imageUrl, "http://h/head.png");
  // The footer's height of 80 is passed in, yet without an image the card has neither badge nor
  // address.
  EXPECT_FALSE(cards[2].isSet);
  EXPECT_EQ(cards[2].pillText, "");
  EXPECT_EQ(cards[2].imageUrl, "");
  cards = BrandingAssetCard::cards(std::nullopt, std::nullopt, QStringLiteral("http://h/f.png"), 140, 120);
  EXPECT_FALSE(cards[0].isSet);
  EXPECT_EQ(cards[2].pillText, "Active (120px)");
}

TEST(BranchForm, TheBodyTrimsItsFieldsAndABlankCodeTakesTheClocksLastThreeDigits) {
  BranchForm form{"  Andheri Hub ", "  ", " 98200 11111 ", " Shop 4, Link Road "};
  const Json expected{
      {"name", "Andheri Hub"}, {"code", "BR-7"}, {"phone", "98200 11111"}, {"address", "Shop 4, Link Road"}};
  // The generated code is the clock value modulo 1000 without leading zeros: 1765707000007 leaves
  // 7, hence "BR-7" and not "BR-007".
  EXPECT_EQ(form.body(1765707000007), expected);
  EXPECT_EQ(BranchForm::generatedCode(1765707000999), "BR-999");
  EXPECT_EQ(BranchForm::generatedCode(1765707000000), "BR-0");
  form.code = QStringLiteral(" AND-01 ");
  form.phone.clear();
  form.address.clear();
  // A code that was typed is trimmed and kept, so the clock value 7 plays no part. Blank phone and
  // address are still sent, as empty strings.
  EXPECT_EQ(form.body(7), (Json{{"name", "Andheri Hub"}, {"code", "AND-01"}, {"phone", ""}, {"address", ""}}));
  form.name = QStringLiteral("   ");
  // The name is the one field that must be filled: when it is blank after trimming there is no
  // body to send.
  EXPECT_EQ(form.body(7), std::nullopt);
}

TEST(BranchesTabValues, TitleUploadLabelPillsAndRows) {
  EXPECT_EQ(BranchesTabValues::title(0), "Workstation Sync & Registered Branches (0)");
  // An empty queue gives no label at all, not "Upload Queue (0)".
  EXPECT_EQ(BranchesTabValues::uploadLabel(0), std::nullopt);
  EXPECT_EQ(BranchesTabValues::uploadLabel(3), "Upload Queue (3)");

  using P = BranchesTabValues::Pill;
  using T = BranchesTabValues::Tone;
  // Without a session the workstation and server pills stay in place and show a dash, so their
  // positions do not shift.
  EXPECT_EQ(BranchesTabValues::pills(std::nullopt),
            (QList<P>{{"OS: Windows 11 Workstation", T::blue}, {"Workstation: -", T::slate}, {"Server: -", T::green}}));
  LabSession session;
  session.workstationName = QStringLiteral("FRONT-DESK-2");
  session.baseUrl = QStringLiteral("https://lab.example.org");
  EXPECT_EQ(BranchesTabValues::pills(session)[1].text, "Workstation: FRONT-DESK-2");
  EXPECT_EQ(BranchesTabValues::pills(session)[2].text, "Server: https://lab.example.org");

  const QList<BranchModel> branches{
      BranchModel::fromJson(
          {{"id", 1}, {"name", "Main"}, {"code", "MAIN"}, {"address", "12 Road"}, {"phone", "111"}, {"is_main", true}}),
      BranchModel::fromJson({{"id", 2}, {"name", "Hub"}, {"code", "H2"}, {"address", ""}, {"phone", "222"}}),
      BranchModel::fromJson({{"id", 3}})};
  using R = BranchesTabValues::Row;
  // The second line of a row is the address, then the phone, then "Active Location". The badge
  // follows is_main alone: branch 3 falls back to the name "Main Branch (MAIN)" and is still a
  // "HUB".
  EXPECT_EQ(BranchesTabValues::rows(branches), (QList<R>{{1, true, "Main (MAIN)", "12 Road", "MAIN LAB"},
                                                         {2, false, "Hub (H2)", "222", "HUB"},
                                                         {3, false, "Main Branch (MAIN)", "Active Location", "HUB"}}));
}
