// Signed in through the store against the development lab server program, the
// shell opens on the dashboard with the demo lab's own figures. Also renders
// the shell into build/screenshots/ at the two common desk resolutions.
#include "models/number_text.h"
#include "services/store/erp_store.h"
#include "support/dev_lab_server.h"
#include "support/fake_secret_protector.h"
#include "support/test_env.h"
#include "theme/erp_components.h"
#include "ui/dashboard_screen.h"
#include "ui/shell_screen.h"
#include "ui_theme_once.h"
#include "services/api_client.h"
#include "services/local_storage_service.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Runs the shell against a real server process over HTTP. SetUp starts the server and signs a
// store in with it. A fatal failure there skips the test body but still runs TearDown, which is
// why that checks the store for null. openShell builds the window on the store, and texts reads
// labels off its current page. The figures test fetches the dashboard answer a second time through
// the store's own client and compares the widgets with it. The other test saves pictures of the
// window.
class ShellDevServer : public ::testing::Test {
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
    ASSERT_TRUE(
        testenv::run(store->login(server.baseUrl(), QString::fromUtf8(DevLabServerProcess::kEmail),
                                  QString::fromUtf8(DevLabServerProcess::kPassword), QStringLiteral("WIN11-TEST"))));
  }
  void TearDown() override {
    // The shell was built on a reference to the store, so it goes first. Logging out or disposing
    // with the window still alive would leave it working on a store that is being shut down.
    shell.reset();
    if (store) {
      testenv::run(store->logout());
      store->dispose();
    }
  }
  ErpShellScreen &openShell(QSize size) {
    shell = std::make_unique<ErpShellScreen>(*store);
    shell->resize(size);
    shell->show();
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    return *shell;
  }
  QStringList texts(const QString &name) const {
    QStringList out;
    for (QLabel *l : shell->currentPage()->findChildren<QLabel *>(name)) out << l->text();
    return out;
  }

  DevLabServerProcess server;
  std::unique_ptr<ErpStore> store;
  std::unique_ptr<ErpShellScreen> shell;
};

// Digits without group separators, as QString::number gives them: 1284 becomes "1284", so a tile
// that grouped its digits would fail the comparison.
QString whole(const Json &v) { return QString::number(asInt(v)); }

} // namespace

TEST_F(ShellDevServer, DashboardShowsTheDemoLabsOwnFigures) {
  ASSERT_TRUE(store->session());
  // The server's own answer, asked for separately.
  const Json answer = testenv::run(store->api().get(QStringLiteral("/dashboard")));
  const Json kpis = jsonAt(answer, "kpis");
  // Stops here if the server has no patients, since a dashboard full of zeros would otherwise
  // match an answer full of zeros and prove nothing.
  ASSERT_GT(asInt(jsonAt(kpis, "patient_count")), 0) << "the demo lab is seeded";

  ErpShellScreen &s = openShell(QSize(1366, 768));
  auto *dashboard = qobject_cast<DashboardScreen *>(s.currentPage());
  ASSERT_NE(dashboard, nullptr);
  QStringList tiles;
  for (auto *tile : dashboard->findChildren<WebGradientKpiCard *>()) tiles << tile->value();
  EXPECT_EQ(tiles, (QStringList{whole(jsonAt(kpis, "patient_count")), whole(jsonAt(kpis, "tests_performed_count")),
                                whole(jsonAt(kpis, "reports_ready_count")),
                                QStringLiteral("₹") + NumberText::fixed(asDouble(jsonAt(kpis, "today_revenue")), 0)}));

  const Json announcements = jsonAt(answer, "announcements");
  ASSERT_TRUE(announcements.is_array() && !announcements.empty());
  const Json first = announcements.at(0);
  EXPECT_EQ(texts(QStringLiteral("announcementText")),
            QStringList{asStr(jsonAt(first, "title")) + QStringLiteral(": ") + asStr(jsonAt(first, "message"))});
  // The page lists at most seven recent patients: an answer with ten expects seven labels, one
  // with three expects three.
  const auto recent = jsonAt(answer, "recent_patients").size();
  EXPECT_EQ(texts(QStringLiteral("recentTests")).size(), qsizetype(std::min<std::size_t>(7, recent)));

  auto *chart = dashboard->findChild<DashboardBarChart *>(QStringLiteral("testChart"));
  ASSERT_NE(chart, nullptr);
  const Json labels = jsonAt(jsonAt(answer, "test_stats_chart"), "labels");
  ASSERT_EQ(chart->columns().size(), qsizetype(labels.size()));
  EXPECT_EQ(chart->columns().last().label, asStr(labels.back()));

  QStringList overview;
  for (const Json &entry : jsonAt(answer, "lab_overview_chart")) overview << asStr(jsonAt(entry, "label"));
  EXPECT_FALSE(overview.isEmpty()) << "the demo lab's test distribution";
  EXPECT_EQ(texts(QStringLiteral("overviewLabel")), overview);

  // The badge counts kinds of alert, not items. Five pending reports and two low stock items give
  // 2, and five pending reports with no low stock give 1.
  const int expectedBadge =
      (asInt(jsonAt(kpis, "pending_reports_count")) > 0 ? 1 : 0) + (asInt(jsonAt(kpis, "low_stock_count")) > 0 ? 1 : 0);
  EXPECT_EQ(s.notificationBadge(), expectedBadge);
  auto *tenant = s.findChild<QLabel *>(QStringLiteral("tenantText"));
  ASSERT_NE(tenant, nullptr);
  EXPECT_EQ(tenant->text(), QStringLiteral("Tenant: #1 • Code: DEMO"));
}

TEST_F(ShellDevServer, Screenshots) {
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  // QImage::save does not create directories, so without this the save below fails on a fresh
  // build tree.
  QDir().mkpath(dir);
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
    ErpShellScreen &s = openShell(size);
    const QImage img = s.grab().toImage();
    EXPECT_TRUE(img.save(dir + QStringLiteral("/shell_devserver_%1x%2.png").arg(size.width()).arg(size.height())));
    // Assigning a new shell in openShell would build it before the old one is destroyed. The reset
    // keeps two windows from living on the same store at once.
    shell.reset();
  }
}
