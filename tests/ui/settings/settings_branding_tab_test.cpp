// The report branding and signatories tabs on the settings page against the
// loopback server: banner heights typed and preset, with the held value, the
// text shown and the number saved; the preview following the print switches
// and the signatory switches; block 3's option row and checkbox.
#include "ui/page_fixture.h"
#include "services/async_util.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_network_image.h"
#include "theme/erp_text_label.h"
#include "theme/erp_toggle_switch.h"
#include "theme/status_pill.h"
#include "ui/settings/branding_a4_sheet.h"
#include "ui/settings/branding_asset_card_view.h"
#include "ui/settings/branding_dimension_field.h"
#include "ui/settings/settings_branding_tab.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_signatories_tab.h"
#include "support/print_test_access.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

std::string tabPngBytes() {
  QImage image(QSize(300, 50), QImage::Format_ARGB32);
  image.fill(QColor(20, 80, 180));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

Json labWith(Json settings) {
  return {{"id", 7},
          {"name", "Sunrise Diagnostics"},
          {"code", "QOR"},
          {"address", "4 Lake Road"},
          {"logo_url", nullptr},
          {"report_header_url", nullptr},
          {"report_footer_url", nullptr},
          {"settings", std::move(settings)}};
}

QList<int> blocks(const BrandingSheet &sheet) {
  QList<int> out;
  for (const auto &c : sheet.signatureColumns) out << c.block;
  return out;
}

} // namespace

class SettingsBrandingTabTest : public PageFixture {
protected:
  // The signed-in session's lab, as a sign-in or the last sync left it: the
  // page builds its fields from it.
  void signedInLab(const Json &lab) {
    LabSession s = *store->session();
    s.lab = LabInfo::fromJson(lab);
    ErpStoreTestAccess::setSession(*store, s);
  }
  SettingsScreen &open(const Json &lab, const QString &tab = QStringLiteral("letterhead")) {
    server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", lab}, {"branches", Json::array()}}));
    server.on("PUT", "/api/v1/settings", TestServer::json(200, {{"message", "Saved."}}));
    SettingsScreen &page = showPage(new SettingsScreen(*store, [] {}), QSize(1366, 768));
    // The answer is in and the page has taken it (its one reload of the print
    // fields is behind it).
    EXPECT_TRUE(testenv::waitUntil([&] {
      settle();
      return store->session()->lab.name == "Sunrise Diagnostics" &&
             page.state().settingsSignature == SettingsScreenState::refreshSignature(store->session()->lab);
    }));
    page.setActiveTab(tab);
    // Focus and its loss, which end a field's edit, need an active window.
    hostWindow().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&hostWindow()));
    settle();
    return page;
  }
  SettingsBrandingTab &branding() const { return *find<SettingsBrandingTab>("settingsBrandingTab"); }
  // Replaces the whole text at once, as a paste does, then leaves the field:
  // each call is an edit of its own.
  void replaceText(QLineEdit *edit, const QString &text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
      edit->del();
    else
      edit->insert(text);
    edit->clearFocus();
    settle();
  }
  Json savedBody(SettingsScreen &page) {
    server.clearRequests();
    Async::startDetached(page.saveSettings());
    EXPECT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/settings").empty(); }));
    return server.requests("PUT", "/api/v1/settings")[0].json();
  }
};

TEST_F(SettingsBrandingTabTest, HeightsTypedBelowInsideAndAboveTheRangeAndPresets) {
  server.on("GET", "/storage/letterhead/h.png",
            TestServer::text(200, tabPngBytes(), "image/png").withHeader("Connection", "close"));
  SettingsScreen &page = open(labWith({{"report_header_path", "storage/letterhead/h.png"}}));
  BrandingDimensionField *header = branding().headerHeightField();
  BrandingDimensionField *footer = branding().footerHeightField();
  StatusPill *headerPill = branding().assetCards()[1]->pill();
  struct Step {
    BrandingDimensionField *field;
    const char *typed;
    qint64 header, footer; // held afterwards
    int highlighted;       // preset of the typed field
  };
  const Step steps[] = {
      {header, "19", 140, 80, 1},   {header, "600", 140, 80, 1},  {header, "25", 30, 80, -1},
      {header, "20", 30, 80, -1},   {footer, "19", 30, 80, 1},    {footer, "20", 30, 20, -1},
      {footer, "450", 30, 400, -1}, {footer, "12x", 30, 400, -1},
  };
  for (const Step &s : steps) {
    replaceText(s.field->edit(), QString::fromUtf8(s.typed));
    EXPECT_EQ(page.state().headerHeightPx, s.header) << s.typed;
    EXPECT_EQ(page.state().footerHeightPx, s.footer) << s.typed;
    EXPECT_EQ(s.field->edit()->text(), QString::fromUtf8(s.typed)) << "the text stays as typed";
    EXPECT_EQ(s.field->highlightedPreset(), s.highlighted) << s.typed;
  }
  EXPECT_EQ(headerPill->text(), "Active (30px)");
  EXPECT_TRUE(page.state().hasUnsavedPrintEdits);

  // A preset writes its number into the field and holds it.
  QPushButton *large = header->findChild<QPushButton *>("dimensionPreset180");
  ASSERT_NE(large, nullptr);
  large->click();
  settle();
  EXPECT_EQ(header->edit()->text(), "180");
  EXPECT_EQ(page.state().headerHeightPx, 180);
  EXPECT_EQ(header->highlightedPreset(), 2);
  EXPECT_EQ(headerPill->text(), "Active (180px)");

  // Letters in a margin count as no margin and lock the print fields.
  replaceText(find<QLineEdit>("brandingTopMargin"), QStringLiteral("abc"));
  EXPECT_EQ(page.state().topMarginMm, 0.0);

  const Json body = savedBody(page);
  EXPECT_EQ(body.at("header_height_px"), Json(180));
  EXPECT_TRUE(body.at("header_height_px").is_number_integer());
  EXPECT_EQ(body.at("footer_height_px"), Json(400));
  EXPECT_EQ(body.at("report_top_margin_mm"), Json(0.0));
}

// Typed key by key, a height passes through its prefixes ("60" on the way to
// 600, "45" to 450). What the save button sends is what the whole text says,
// limited to the field's range, or, while the whole text is outside 20 to 500
// or no number, the height held before that edit of the field began.
TEST_F(SettingsBrandingTabTest, HeightsTypedKeyByKeySaveWhatTheWholeTextSays) {
  open(labWith(Json::object()));
  QLineEdit *header = branding().headerHeightField()->edit();
  QLineEdit *footer = branding().footerHeightField()->edit();
  auto *save = find<QPushButton>("settingsSaveBarButton");
  ASSERT_NE(save, nullptr);
  struct Step {
    QLineEdit *field;
    const char *keys; // typed over the whole text; "" clears it
    int savedHeader, savedFooter;
  };
  const Step steps[] = {
      {header, "600", 140, 80},   // "60" passed on the way: back to 140
      {footer, "450", 140, 400},  // "45" passed: 450 is limited to 400
      {header, "150", 150, 400},  // in range: kept
      {header, "1500", 150, 400}, // "150" passed again: back to the 150 held before this edit
      {footer, "", 150, 400},     // cleared: no number, the footer stays
      {footer, "25", 150, 25},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.keys);
    QTest::mouseClick(step.field, Qt::LeftButton);
    ASSERT_TRUE(step.field->hasFocus());
    QTest::keyClick(step.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(step.field, Qt::Key_Backspace);
    QTest::keyClicks(step.field, QString::fromUtf8(step.keys));
    EXPECT_EQ(step.field->text(), QString::fromUtf8(step.keys)) << "the text stays as typed";
    server.clearRequests();
    QTest::mouseClick(save, Qt::LeftButton); // takes the focus: the edit is over
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/settings").empty(); }));
    const Json body = server.requests("PUT", "/api/v1/settings")[0].json();
    EXPECT_EQ(body.at("header_height_px"), Json(step.savedHeader));
    EXPECT_EQ(body.at("footer_height_px"), Json(step.savedFooter));
    ASSERT_TRUE(testenv::waitUntil([&] {
      settle();
      return !store->isBusy() && save->isEnabled();
    }));
  }
}

TEST_F(SettingsBrandingTabTest,
       TheBannerIsFetchedFromTheSettingsPathWithoutCredentialsAndA404FooterGivesTheDisclaimer) {
  server.on("GET", "/storage/letterhead/h.png",
            TestServer::text(200, tabPngBytes(), "image/png").withHeader("Connection", "close"));
  server.on("GET", "/storage/letterhead/f.png",
            TestServer::json(404, {{"message", "Not found"}}).withHeader("Connection", "close"));
  open(labWith({{"report_header_path", "storage/letterhead/h.png"}, {"report_footer_path", "letterhead/f.png"}}));
  BrandingA4Sheet *sheet = branding().sheet();
  ASSERT_TRUE(testenv::waitUntil([&] {
    return sheet->headerImage()->state() == ErpNetworkImage::State::loaded &&
           sheet->footerImage()->state() == ErpNetworkImage::State::failed;
  }));
  settle();
  EXPECT_FALSE(sheet->showsFallbackHeader());
  EXPECT_TRUE(sheet->showsFallbackFooter());
  EXPECT_EQ(find<QLabel>("sheetFooterText")->text(), BrandingSheet::defaultFooterText());
  const auto banner = server.requests("GET", "/storage/letterhead/h.png");
  ASSERT_FALSE(banner.empty());
  EXPECT_FALSE(banner[0].hasHeader("Authorization"));
  // The API requests of the same page do carry it: the banner fetch is not
  // the client's.
  EXPECT_FALSE(server.requests("GET", "/api/v1/settings")[0].header("Authorization").empty());

  // Printing without the header shows the text letterhead despite the banner.
  auto *withHeader = find<ErpDropdown<bool>>("brandingPrintWithHeader");
  ASSERT_NE(withHeader, nullptr);
  withHeader->activate(1);
  settle();
  EXPECT_TRUE(sheet->showsFallbackHeader());
  EXPECT_EQ(find<ErpTextLabel>("sheetLabName")->text(), "Sunrise Diagnostics");
  EXPECT_EQ(find<ErpTextLabel>("sheetLabAddress")->text(), "4 Lake Road");
}

TEST_F(SettingsBrandingTabTest, ThePreviewsSignatureColumnsFollowTheSwitchesAndTitles) {
  const Json lab = labWith({{"sig1_enabled", true}, {"sig2_enabled", true}, {"sig3_enabled", true}});
  signedInLab(lab);
  SettingsScreen &page = open(lab, QStringLiteral("signatories"));
  find<ErpToggleSwitch>("sig2Enabled")->click();
  settle();
  EXPECT_FALSE(page.state().sig2Enabled);
  replaceText(find<QLineEdit>("sig1Title"), QString());
  page.setActiveTab(QStringLiteral("letterhead"));
  settle();
  const BrandingSheet &sheet = branding().sheet()->sheet();
  EXPECT_EQ(blocks(sheet), (QList<int>{1, 3}));
  EXPECT_EQ(sheet.signatureColumns[0].title, "Medical Lab Technician");
  EXPECT_EQ(find<QWidget>("sheetSignature2"), nullptr);
  ASSERT_NE(find<QWidget>("sheetSignature3"), nullptr);

  page.setActiveTab(QStringLiteral("signatories"));
  settle();
  find<ErpToggleSwitch>("sig1Enabled")->click();
  find<ErpToggleSwitch>("sig3Enabled")->click();
  settle();
  EXPECT_TRUE(branding().sheet()->sheet().signatureColumns.isEmpty());
  EXPECT_EQ(find<QWidget>("sheetSignature1"), nullptr);
  // None of this locks the print fields; the cleared title is saved empty.
  EXPECT_FALSE(page.state().hasUnsavedPrintEdits);
  const Json body = savedBody(page);
  EXPECT_EQ(body.at("sig1_title"), Json(""));
  EXPECT_EQ(body.at("sig2_enabled"), Json(false));
}

// Mend: a lab whose settings hold no signatory switch saw all three switched
// on in Settings, while the printed report read them as off and printed
// none. Each switch now shows what the report prints, by one reading.
TEST_F(SettingsBrandingTabTest, EachSignatorySwitchShowsWhatTheReportPrints) {
  struct Case {
    const char *name;
    Json settings;
    std::array<bool, 3> on;
  };
  const Case cases[] = {
      {"no switches", Json::object(), {false, false, false}},
      {"texts and numbers", {{"sig1_enabled", "yes"}, {"sig2_enabled", "0"}, {"sig3_enabled", 1}}, {true, false, true}},
      {"booleans", {{"sig1_enabled", false}, {"sig2_enabled", true}, {"sig3_enabled", nullptr}}, {false, true, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = c.settings;
    for (int n = 1; n <= 3; ++n) settings["sig" + std::to_string(n) + "_signature"] = "Signer " + std::to_string(n);
    signedInLab(labWith(settings));
    open(labWith(settings), QStringLiteral("signatories"));
    const QString printed = DesktopPrintServiceTestAccess::buildSignatoriesHtml(
        DiagnosticReportModel::fromJson({{"id", 1}}), store->session()->lab.settings, server.baseUrl(), {});
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      auto *toggle = find<ErpToggleSwitch>(QStringLiteral("sig%1Enabled").arg(n));
      ASSERT_NE(toggle, nullptr);
      EXPECT_EQ(toggle->isOn(), c.on[size_t(n - 1)]);
      EXPECT_EQ(printed.contains(QStringLiteral("Signer %1").arg(n)), c.on[size_t(n - 1)]) << printed.toStdString();
    }
  }
}

TEST_F(SettingsBrandingTabTest, BlockThreesRowInvertsAndItsCheckboxSets) {
  SettingsScreen &page = open(labWith({{"sig3_use_settings_name", nullptr}}), QStringLiteral("signatories"));
  auto *check = find<QCheckBox>("sig3UseSettingsName");
  auto *text = find<QWidget>("sig3UseSettingsNameText");
  ASSERT_NE(check, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(check->isChecked()); // null counts as true
  QTest::mouseClick(text, Qt::LeftButton);
  settle();
  EXPECT_FALSE(page.state().sig3UseSettingsName);
  EXPECT_FALSE(check->isChecked());
  QTest::mouseClick(text, Qt::LeftButton);
  settle();
  EXPECT_TRUE(page.state().sig3UseSettingsName); // twice: as it started
  QTest::mouseClick(check, Qt::LeftButton);
  settle();
  EXPECT_FALSE(page.state().sig3UseSettingsName);
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(savedBody(page).at("sig3_use_settings_name"), Json(false));
}
