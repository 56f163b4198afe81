// The Settings page against the loopback server: the quiet fetch on opening
// and the one-time reload of the print and regional fields, the exact map the
// save buttons send, the outcome's alert and refetch, the offline save, the
// busy flag, the frame's tiles and their breakpoints, and screenshots.
#include "ui/page_fixture.h"
#include "theme/erp_components.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_tab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Checks the settings page through its widgets, its state and the requests a loopback server
// receives. Each test starts from a session lab with a header height of 120, registers the
// server's answers and then opens the page, which fetches the settings by itself. From there data
// runs from the answer into the store's session and on to the page's refresh, or from the fields
// through the settings map into a PUT or the offline queue. Answers have to be registered before
// the page opens, and the refresh has to settle before widgets are read.
Json screenLabJson(Json settings, Json fields = Json::object()) {
  Json lab = {{"id", 7},
              {"name", "Meron Pathology"},
              {"code", "QOR"},
              {"city", "Pune"},
              {"state", "Maharashtra"},
              {"phone", "020-5550101"},
              {"email", "desk@meron.test"}};
  // Entries in fields replace defaults of the same name or add new ones. The settings are assigned
  // last, so a "settings" entry in fields would be overwritten.
  for (auto it = fields.begin(); it != fields.end(); ++it) lab[it.key()] = it.value();
  lab["settings"] = std::move(settings);
  return lab;
}

// Comparing the dumped text also tells number types apart: 0 and 0.0 are equal as JSON values but
// differ as text.
std::string text(const Json &j) { return dumpJson(j).toStdString(); }
} // namespace

class SettingsScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // The signed-in lab as the page first sees it.
    LabSession s = *store->session();
    // The height of 120 differs from the 220 a test's server sends, so the state shows which lab
    // the page has read.
    s.lab = LabInfo::fromJson(screenLabJson({{"header_height_px", 120}}));
    ErpStoreTestAccess::setSession(*store, s);
  }

  SettingsScreen &open(QSize size = kWindowSize) {
    SettingsScreen &page = showPage(new SettingsScreen(*store, [this] { ++reportsOpened; }), size);
    // This only proves that the request arrived, not that the page has taken the answer. Tests
    // that need the answer go on to wait for a state value or call settleStore. Earlier requests
    // must be cleared before a second call, or the wait ends at once.
    EXPECT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/settings").empty(); }));
    return page;
  }
  // Lets the page's own refresh run after the store notified.
  void settleStore(SettingsScreen &page) {
    // The result of the wait is dropped, so a refresh that stays pending shows up only in the
    // checks that follow.
    testenv::waitUntil([&] { return !page.refreshGate()->isPending(); });
    settle();
  }
  // The field keeps the focus afterwards, which the refresh test relies on. A failed assertion
  // leaves only this helper, and the test itself carries on.
  void typeInto(const char *objectName, const QString &typed) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(objectName));
    ASSERT_NE(edit, nullptr) << objectName;
    edit->setFocus();
    edit->selectAll();
    // Typing an empty string sends no key at all, so clearing the selected text takes a Delete
    // key.
    if (typed.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, typed);
    settle();
  }
  // A part other than "tag" or "value" yields the caption. A missing tile yields a marker text, so
  // the comparison fails readably instead of dereferencing null.
  QString tile(const char *name, const char *part) const {
    auto *t = find<WebLeftBorderKpiCard>(QString::fromUtf8(name));
    if (!t) return QStringLiteral("<no tile>");
    if (QByteArray(part) == "tag") return t->tag();
    if (QByteArray(part) == "value") return t->value();
    return t->caption();
  }

  int reportsOpened = 0;
};

TEST_F(SettingsScreenTest, OpeningFetchesQuietlyOnceAndReloadsOnlyPrintAndRegionalFields) {
  server.on("GET", "/api/v1/settings",
            TestServer::json(200, {{"lab", screenLabJson({{"header_height_px", "220"},
                                                          {"timezone", "Asia/Dubai"},
                                                          {"date_format", "d M Y"},
                                                          {"patient_id_prefix", "SRV-"}},
                                                         {{"name", "Renamed On Server"}})},
                                   {"branches", Json::array()}}));
  SettingsScreen &page = open();
  // The page opened with 120, so 220 proves the answer was applied. The server sends the height as
  // text, which must be read as a number.
  ASSERT_TRUE(testenv::waitUntil([&] { return page.state().headerHeightPx == 220; }));
  settleStore(page);
  EXPECT_EQ(server.requests("GET", "/api/v1/settings").size(), 1u);

  page.setActiveTab(QStringLiteral("regional"));
  settle();
  EXPECT_EQ(find<ErpDropdown<QString>>("settingsTimezone")->shownText(), "Asia/Dubai (GST +04:00)");
  EXPECT_EQ(find<ErpDropdown<QString>>("settingsDateFormat")->shownText(), "DD Mon YYYY (20 Oct 2026)");
  // Seeded once: the identity and the prefixes keep what the page opened with.
  EXPECT_EQ(find<QLineEdit>("settingsName")->text(), "Meron Pathology");
  // The opening lab holds no patient prefix, so the field was seeded with the default; the "SRV-"
  // sent later must not replace it.
  EXPECT_EQ(find<QLineEdit>("settingsPatientPrefix")->text(), "PID-");
  // The tiles read the stored lab, which the fetch replaced.
  EXPECT_EQ(tile("settingsTileIdentity", "value"), "Renamed On Server");
  // The header comes from the fetched lab, while the footer is the default, as neither lab sets
  // one.
  EXPECT_EQ(tile("settingsTilePrint", "caption"), "Header: 220px • Footer: 80px");
}

TEST_F(SettingsScreenTest, SaveSendsTheExactMapThenShowsTheAlertAndRefetches) {
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", screenLabJson({{"header_height_px", 120}})}}));
  server.on("PUT", "/api/v1/settings", TestServer::json(200, {{"message", "Profile stored."}}));
  SettingsScreen &page = open();
  // The opening fetch and its reload have to be over before the edits below.
  settleStore(page);
  typeInto("settingsName", QStringLiteral("  Meron Labs  "));
  page.setActiveTab(QStringLiteral("regional"));
  settle();
  typeInto("settingsCurrency", QString());
  typeInto("settingsInvoicePrefix", QString());
  find<ErpDropdown<QString>>("settingsTimezone")->activate(8); // UTC
  settle();
  EXPECT_TRUE(page.state().hasUnsavedPrintEdits);
  // A copy, not a reference, because the save and its refetch can replace the session's lab while
  // the expected map still has to come from the one the page opened with.
  const LabInfo opened = store->session()->lab;

  // Also forgets the opening GET, so the later wait for a GET can only be met by the refetch after
  // the save.
  server.clearRequests();
  click("settingsSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/settings").empty(); }));
  // Starts from what an untouched page would send and changes just the four edited entries. The
  // name is trimmed, and the emptied currency falls back to INR, while the emptied invoice prefix
  // is sent empty.
  Json expected = SettingsScreenState::seeded(&opened).settingsMap();
  expected["name"] = "Meron Labs";
  expected["currency"] = "INR";
  expected["invoice_prefix"] = "";
  expected["timezone"] = "UTC";
  const Json sent = server.requests("PUT", "/api/v1/settings")[0].json();
  // The expected map comes from the same settingsMap code, so an entry lost there would be missing
  // on both sides; the fixed count catches that.
  EXPECT_EQ(sent.size(), 45u);
  EXPECT_EQ(text(sent), text(expected));
  EXPECT_EQ(text(sent.at("header_height_px")), "120");
  EXPECT_EQ(text(sent.at("report_top_margin_mm")), "0.0");

  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/settings").empty(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert().has_value(); }));
  EXPECT_EQ(store->lastAlert()->title, "Settings Saved");
  EXPECT_EQ(store->lastAlert()->message, "Profile stored.");
  // The page keeps what it sends.
  EXPECT_EQ(page.state().nameCtrl, "  Meron Labs  ");
  EXPECT_EQ(page.state().timezone, "UTC");
}

TEST_F(SettingsScreenTest, OfflineSaveAppliesTheMapLocallyAndQueuesIt) {
  // This test registers no settings answer of its own, so the opening fetch is dropped and the
  // store goes offline before the save.
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  SettingsScreen &page = open();
  ASSERT_TRUE(testenv::waitUntil([&] { return store->isOffline(); }));
  settleStore(page);
  page.setActiveTab(QStringLiteral("compliance"));
  settle();
  typeInto("settingsNabl", QStringLiteral("NABL-MC-77"));
  click("settingsSaveBarButton");
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert().has_value(); }));
  EXPECT_EQ(store->lastAlert()->title, "Settings Saved (Offline)");
  ASSERT_EQ(store->pendingQueueCount(), 1);
  const LabInfo &lab = store->session()->lab;
  // The offline save has to reach both the lab's own field and its settings map, since readers use
  // either.
  EXPECT_EQ(lab.nablLicenseNumber, "NABL-MC-77");
  EXPECT_EQ(asStr(jsonAt(lab.settings, "nabl_license_number")), "NABL-MC-77");
  EXPECT_EQ(text(jsonAt(lab.settings, "header_height_px")), "120");
  EXPECT_EQ(text(store->pendingQueue()[0].payload), text(page.state().settingsMap()));

  // The accreditation tile follows the page's fields at the next rebuild.
  settleStore(page);
  EXPECT_EQ(tile("settingsTileAccreditation", "tag"), "✓ NABL");
  EXPECT_EQ(tile("settingsTileAccreditation", "value"), "NABL-MC-77");
}

TEST_F(SettingsScreenTest, BusyStoreDisablesBothSaveButtonsOnly) {
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", screenLabJson(Json::object())}}));
  SettingsScreen &page = open();
  settleStore(page);
  // Setting the flag and notifying are separate steps here; the page then takes the flag up in its
  // refresh.
  ErpStoreTestAccess::setBusy(*store, true);
  ErpStoreTestAccess::notify(*store);
  settleStore(page);
  EXPECT_FALSE(find<QPushButton>("settingsSave")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("settingsSaveBarButton")->isEnabled());
  click("settingsReportsDirectory");
  EXPECT_EQ(reportsOpened, 1);
  ErpStoreTestAccess::setBusy(*store, false);
  ErpStoreTestAccess::notify(*store);
  settleStore(page);
  EXPECT_TRUE(find<QPushButton>("settingsSave")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("settingsSaveBarButton")->isEnabled());
  // Pressing the profile picture does nothing at all.
  server.clearRequests();
  click("settingsProfilePicture");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SettingsScreenTest, TilesTabLabelAndGridBreakpoints) {
  server.on("GET", "/api/v1/settings",
            TestServer::json(200, {{"lab", screenLabJson({{"report_header_path", "/storage/h.png"}})}}));
  SettingsScreen &page = open(QSize(1360, 700));
  ASSERT_TRUE(testenv::waitUntil([&] { return page.state().settingsSignature.startsWith("7:1:"); }));
  settleStore(page);
  EXPECT_EQ(tile("settingsTileIdentity", "tag"), "#QOR");
  EXPECT_EQ(tile("settingsTileIdentity", "caption"), "Pune, Maharashtra • 020-5550101");
  EXPECT_EQ(tile("settingsTileBranding", "tag"), "34% Complete");
  EXPECT_EQ(find<WebLeftBorderKpiCard>("settingsTileBranding")->tagColor(), erpColor(ErpColor::warning));
  EXPECT_EQ(tile("settingsTileBranding", "value"), "Full A4 Banner");
  EXPECT_EQ(tile("settingsTileBranding", "caption"), "Logo: ✗ • Header: ✓ • Footer: ✗");
  // The bar uses the rounded 34 percent shown in the tag, not an exact third, although one of
  // three assets is set.
  EXPECT_DOUBLE_EQ(*find<WebLeftBorderKpiCard>("settingsTileBranding")->progressFraction(), 0.34);
  EXPECT_EQ(tile("settingsTileAccreditation", "value"), "Not Configured");
  EXPECT_EQ(tile("settingsTileAccreditation", "caption"), "GSTIN: Unregistered");
  EXPECT_EQ(tile("settingsTilePrint", "value"), "Plain A4 Paper");
  EXPECT_EQ(find<WebTabStrip>("settingsTabs")->tab("letterhead")->item().label, "2. Report Branding (34%)");
  EXPECT_EQ(find<QWidget>("settingsTenantCode")->property("text").toString(), "#QOR");

  auto *grid = find<WebResponsiveGrid>("settingsTiles");
  // The breakpoints apply to the grid's width, not the window's. With an offset of 300, a window
  // of 1259 gives a grid of 959; the assertion in the loop confirms that the offset still holds at
  // each size.
  const int offset = hostWindow().width() - grid->width();
  // Each pair sits on both sides of a breakpoint: 959 gives two columns and 960 four, 559 gives
  // one and 560 two.
  for (const auto &[width, columns] : {std::pair{959, 2}, {960, 4}, {559, 1}, {560, 2}}) {
    resizeHost(QSize(width + offset, 700));
    ASSERT_EQ(grid->width(), width);
    EXPECT_EQ(grid->columns(), columns) << width;
  }
}

TEST_F(SettingsScreenTest, ARefreshNeverTouchesTheFieldBeingTyped) {
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", screenLabJson({{"header_height_px", 120}})}}));
  SettingsScreen &page = open();
  settleStore(page);
  typeInto("settingsName", QStringLiteral("Meron Lab"));
  auto *name = find<QLineEdit>("settingsName");
  // Away from the end on purpose: QLineEdit's setText moves the cursor to the end, so writing even
  // the same text again would show.
  name->setCursorPosition(3);

  // The server's timezone changes: the regional fields reload, the typed
  // name stays as typed with its cursor where it was.
  LabSession s = *store->session();
  // This lab still carries the name "Meron Pathology", so a refresh that reseeded the identity
  // fields would overwrite the typed one.
  s.lab = LabInfo::fromJson(screenLabJson({{"header_height_px", 120}, {"timezone", "Asia/Dhaka"}}));
  ErpStoreTestAccess::setSession(*store, s);
  ErpStoreTestAccess::notify(*store);
  settleStore(page);
  EXPECT_EQ(page.state().timezone, "Asia/Dhaka");
  EXPECT_EQ(find<ErpDropdown<QString>>("settingsTimezone")->shownText(), "Asia/Dhaka (BST +06:00)");
  // The same pointer means the field was kept, not rebuilt; a new widget would have lost focus and
  // cursor.
  EXPECT_EQ(find<QLineEdit>("settingsName"), name);
  EXPECT_EQ(name->text(), "Meron Lab");
  EXPECT_EQ(name->cursorPosition(), 3);
  EXPECT_TRUE(name->hasFocus());
  EXPECT_EQ(page.state().nameCtrl, "Meron Lab");
}

TEST_F(SettingsScreenTest, LeavingThePageWhileSavingCrashesNothing) {
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", screenLabJson(Json::object())}}));
  server.on("PUT", "/api/v1/settings",
            TestServer::json(200, {{"message", "Stored."}}).delayed(std::chrono::milliseconds(150)));
  SettingsScreen &page = open();
  settleStore(page);
  click("settingsSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/settings").empty(); }));
  // The delayed answer is still on its way here. The page reference dangles from now on, so the
  // remaining checks read only the store, which must finish the save without the page.
  showWidget(new QWidget); // the shell shows another page; this one is deleted
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert().has_value(); }));
  EXPECT_EQ(store->lastAlert()->title, "Settings Saved");
}

TEST_F(SettingsScreenTest, SignedOutFrameShowsTheFallbacks) {
  ErpStoreTestAccess::setSession(*store, std::nullopt);
  // Shown directly because open() expects a settings request, and with an empty callback, which
  // building the page has to accept.
  showPage(new SettingsScreen(*store, {}));
  EXPECT_TRUE(find<WebPageHeader>("settingsHeader")->subtitle().endsWith(" for Laboratory."));
  EXPECT_EQ(tile("settingsTileIdentity", "tag"), "#TORVA");
  EXPECT_EQ(tile("settingsTileIdentity", "caption"), "India • Phone N/A");
  EXPECT_EQ(tile("settingsTileBranding", "value"), "Text Fallback");
  EXPECT_EQ(find<QWidget>("settingsTenantCode")->property("text").toString(), "#TORVA");
}

TEST_F(SettingsScreenTest, IdentityTabScreenshots) {
  const Json lab = screenLabJson({{"report_header_path", "/h.png"}}, {{"logo_url", "/l.png"},
                                                                      {"address", "Plot 4, FC Road, Shivajinagar"},
                                                                      {"pincode", "411004"},
                                                                      {"nabl_license_number", "NABL-MC-2026-9001"}});
  LabSession s = *store->session();
  s.lab = LabInfo::fromJson(lab);
  s.user.roles = {QStringLiteral("Lab Admin")};
  // Session and server hold the same lab, so the opening fetch brings no different values into the
  // pictures.
  ErpStoreTestAccess::setSession(*store, s);
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", lab}}));
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
    SettingsScreen &page = open(size);
    settleStore(page);
    screenshot(QStringLiteral("settings_identity_%1x%2").arg(size.width()).arg(size.height()));
    if (size.width() == 1366) {
      page.setActiveTab(QStringLiteral("compliance"));
      screenshot(QStringLiteral("settings_compliance_1366x768"));
      // Labels with "&" and a buddy are measured whole, not cut short.
      for (auto *label : page.tab(QStringLiteral("compliance"))->findChildren<ErpTextLabel *>("fieldLabel"))
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
      page.setActiveTab(QStringLiteral("regional"));
      screenshot(QStringLiteral("settings_regional_1366x768"));
    }
    // Without this, the next open() would find the previous page's request and return before its
    // own was sent.
    server.clearRequests();
  }
}
