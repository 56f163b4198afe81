// The report branding tab in the shell against the development lab server,
// with the demo lab's letterhead banners served by it: the screenshots of
// the tab and of its A4 preview at 1366x768.
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "support/dev_lab_server.h"
#include "support/fake_secret_protector.h"
#include "support/test_env.h"
#include "theme/erp_network_image.h"
#include "ui/settings/branding_a4_sheet.h"
#include "ui/settings/settings_branding_tab.h"
#include "ui/settings/settings_screen.h"
#include "ui/shell_screen.h"
#include "ui/ui_theme_once.h"
#include "services/api_client.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

// Drives the whole shell against a running lab server process and saves PNG grabs of the settings
// page. The fixture starts the server, signs a real store in and leaves the shell for the test to
// create, since the shell is built on the signed-in store. The test first stores the banner paths,
// then opens the page, waits for both banners and scrolls to each view before grabbing it. The
// images are written, not compared with references, so only navigation, loading and saving can
// fail.
class SettingsBrandingScreenshot : public ::testing::Test {
protected:
  void SetUp() override {
    shelltest::ensureTheme();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ErpStoreLimits limits;
    limits.request = 5s;
    limits.shortRequest = 3s;
    limits.logout = 1s;
    limits.onlineLogin = 3s;
    limits.loginRetry = 300ms;
    store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
    store->storage().setPasswordIterations(50);
    store->api().configure(server.baseUrl());
    ASSERT_TRUE(testenv::run(store->login(server.baseUrl(), QString::fromUtf8(DevLabServerProcess::kEmail),
                                          QString::fromUtf8(DevLabServerProcess::kPassword),
                                          QStringLiteral("WIN11-FRONTDESK"))));
  }
  // The shell goes first because it was built on a reference to the store. GoogleTest runs this
  // even after a fatal failure in SetUp, so the store may still be null when the server did not
  // start.
  void TearDown() override {
    shell.reset();
    if (store) {
      testenv::run(store->logout());
      store->dispose();
    }
  }
  // Handling one event can post further ones, such as layout and paint, hence several passes. It
  // does not wait for time to pass, so network answers need waitUntil.
  static void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
  }

  DevLabServerProcess server;
  std::unique_ptr<ErpStore> store;
  std::unique_ptr<ErpShellScreen> shell;
};

TEST_F(SettingsBrandingScreenshot, BrandingTabWithTheA4PreviewAt1366x768) {
  // Point the demo lab's letterhead at the banners the server hosts.
  ASSERT_TRUE(testenv::run(store->updateLabSettings(
      {{"report_header_path", "/storage/letterhead/header.svg"},
       {"report_footer_path", "/storage/letterhead/footer.svg"},
       {"letterhead_footer", "Reports are electronically verified. Scan the QR code on the report to confirm it."}})));
  shell = std::make_unique<ErpShellScreen>(*store);
  shell->resize(1366, 768);
  shell->show();
  settle();
  shell->navigateTo(ShellPage::settings);
  settle();
  auto *page = shell->findChild<SettingsScreen *>();
  ASSERT_NE(page, nullptr);
  page->setActiveTab(QStringLiteral("letterhead"));
  settle();
  auto *tab = page->findChild<SettingsBrandingTab *>();
  ASSERT_NE(tab, nullptr);
  BrandingA4Sheet *sheet = tab->sheet();
  ASSERT_TRUE(testenv::waitUntil([&] {
    return sheet->headerImage()->state() == ErpNetworkImage::State::loaded &&
           sheet->footerImage()->state() == ErpNetworkImage::State::loaded;
  }));
  settle();

  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
  ASSERT_NE(scroll, nullptr);
  // Measured against the scrolled content, so the value holds at any scroll position and can be
  // used again for the neighbouring tabs. A top of 300 scrolls to 240, leaving 60 pixels above the
  // tab.
  const QPoint tabTop = tab->mapTo(scroll->widget(), QPoint(0, 0));
  scroll->verticalScrollBar()->setValue(tabTop.y() - 60);
  settle();
  EXPECT_TRUE(shell->grab().save(dir + QStringLiteral("/settings_branding_1366x768.png")));
  const QPoint sheetTop = sheet->mapTo(scroll->widget(), QPoint(0, 0));
  scroll->verticalScrollBar()->setValue(sheetTop.y() - 12);
  settle();
  EXPECT_TRUE(shell->grab().save(dir + QStringLiteral("/settings_branding_a4_1366x768.png")));
  // The neighbouring tabs, for a look at their layout.
  for (const char *key : {"signatories", "branches"}) {
    page->setActiveTab(QString::fromUtf8(key));
    settle();
    // The scroll bar was last set for the A4 sheet, further down the branding tab.
    scroll->verticalScrollBar()->setValue(tabTop.y() - 60);
    settle();
    EXPECT_TRUE(shell->grab().save(dir + QStringLiteral("/settings_%1_1366x768.png").arg(QString::fromUtf8(key))));
  }
}
