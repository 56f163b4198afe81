// A working day at the lab with the server answering, driven only through the
// program's widgets: the receptionist signs in and finds the lab's figures on
// the dashboard, and the rest of the day follows.
#include "ui/day/lab_day_fixture.h"

#include "models/number_text.h"
#include "theme/web_kpi_cards.h"
#include "ui/dashboard_screen.h"
#include "ui/shell_screen.h"

#include <QElapsedTimer>
#include <QLabel>
#include <iostream>

namespace {

QString whole(const Json &v) { return QString::number(asInt(v)); }

QStringList tileValues(QWidget *page) {
  QStringList out;
  for (auto *tile : page->findChildren<WebGradientKpiCard *>()) out << tile->value();
  return out;
}

} // namespace

class LabDayOnline : public LabDayFixture {};

TEST_F(LabDayOnline, AWorkingDayThroughThePages) {
  QElapsedTimer run;
  run.start();

  // 1. Sign in; the dashboard shows the lab's own figures.
  startApp();
  ASSERT_EQ(app().viewKind(), QorLabErpApp::ViewKind::signIn);
  screenshot(1, QStringLiteral("sign_in"));
  signIn();
  ASSERT_TRUE(store().session());
  const Json kpis = jsonAt(serverGet(QStringLiteral("/dashboard")), "kpis");
  ASSERT_GT(asInt(jsonAt(kpis, "patient_count")), 0) << "the demo lab is seeded";
  const QStringList expectedTiles{whole(jsonAt(kpis, "patient_count")), whole(jsonAt(kpis, "tests_performed_count")),
                                  whole(jsonAt(kpis, "reports_ready_count")),
                                  QStringLiteral("₹") + NumberText::fixed(asDouble(jsonAt(kpis, "today_revenue")), 0)};
  ASSERT_NE(qobject_cast<DashboardScreen *>(currentPage()), nullptr) << "the shell opens on the dashboard";
  EXPECT_TRUE(waitFor([&] { return tileValues(currentPage()) == expectedTiles; }))
      << tileValues(currentPage()).join(QStringLiteral(", ")).toStdString() << " vs "
      << expectedTiles.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(shell()->findChild<QLabel *>(QStringLiteral("tenantText"))->text(),
            QStringLiteral("Tenant: #1 • Code: DEMO"));
  screenshot(1, QStringLiteral("dashboard"));

  std::cout << "[ day ] online run took " << run.elapsed() << " ms" << std::endl;
}
