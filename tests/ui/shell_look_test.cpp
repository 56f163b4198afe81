// What a user sees of the shell and the dashboard at the program's own window
// size and on a full-HD screen: nothing cut, nothing overlapping down to the
// minimum size, the alert dimming the window, and names for screen readers.
// Screenshots go to build/screenshots/. For the alert as the X server shows
// it (no compositor):
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/tests_ui --gtest_filter='ShellLook*'
#include "page_fixture.h"
#include "theme/erp_barrier_dialog.h"
#include "theme/erp_components.h"
#include "theme/erp_menu.h"
#include "theme/erp_wrapped_label.h"
#include "ui/dashboard_screen.h"
#include "ui/shell_screen.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// Measures the drawn shell: label widths, widget rectangles, pixel colours and accessible names.
// This function supplies a fixed dashboard answer, which the fixture parses and puts into the
// store before a window opens, so the layouts are tested with realistic text lengths and no server
// data. The two helpers after it find cut labels and bring widget rectangles into window
// coordinates, where widgets with different parents can be compared. Tests settle the window
// before they measure or grab it, since geometry and painting lag behind a change.
Json demoDashboard() {
  Json patients = Json::array();
  const char *names[] = {"Asha Verma", "Rahul Mehta", "Sunita Rao", "Imran Khan", "Priya Nair"};
  const char *statuses[] = {"verified", "in_progress", "sample_collected", "completed", "pending"};
  Json reports = Json::array();
  for (int i = 0; i < 5; ++i) {
    patients.push_back({{"id", i + 1},
                        {"patient_id", "UHID-10" + std::to_string(i)},
                        {"name", names[i]},
                        {"phone", "98200" + std::to_string(10000 + i)},
                        {"reports_count", i + 1}});
    if (i == 3) continue; // one patient without a report: "REGISTERED"
    // The report points at its patient by the numeric id, not by the "UHID" text. The last round,
    // i = 4, gives report 13 for patient 5 with status "pending". The number is joined and not
    // padded, so i = 0 gives R-2026-0009 and i = 1 gives the longer R-2026-00010.
    reports.push_back({{"id", 9 + i},
                       {"report_number", "R-2026-000" + std::to_string(9 + i)},
                       {"patient_id", i + 1},
                       {"status", statuses[i]},
                       {"items", Json::array({{{"id", 1}, {"test_name", "Complete Blood Count"}},
                                              {{"id", 2}, {"test_name", "Lipid Profile"}}})}});
  }
  return {{"kpis",
           {{"patient_count", 1284},
            {"today_patient_count", 18},
            {"report_count", 942},
            {"tests_performed_count", 3120},
            {"reports_ready_count", 876},
            {"pending_reports_count", 66},
            {"low_stock_count", 3},
            {"today_revenue", 18450},
            {"total_revenue", 1245000},
            {"total_due", 23400}}},
          {"recent_patients", patients},
          {"recent_reports", reports},
          {"announcements", Json::array({{{"title", "Maintenance"}, {"message", "Cloud sync pauses at 02:00."}}})},
          {"test_stats_chart",
           {{"labels", Json::array({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})},
            {"tests", Json::array({42, 55, 38, 61, 70, 48, 30})},
            {"reports", Json::array({35, 50, 30, 58, 66, 40, 22})}}},
          {"lab_overview_chart", Json::array({{{"label", "Haematology"}, {"pct", 40}},
                                              {{"label", "Biochemistry"}, {"pct", 35}},
                                              {{"label", "Serology"}, {"pct", 25}}})}};
}

// Labels shown cut with an ellipsis, by their full text.
QStringList cutLabels(const QWidget &root) {
  QStringList cut;
  for (ErpTextLabel *label : root.findChildren<ErpTextLabel *>()) {
    if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
    const QFontMetrics fm(label->font());
    // Compares the width the full text needs with the width inside the margins: a text of 120
    // pixels in 100 is reported as cut.
    if (fm.horizontalAdvance(label->text()) > label->contentsRect().width()) cut << label->text();
  }
  for (ErpWrappedLabel *label : root.findChildren<ErpWrappedLabel *>()) {
    if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
    const QStringList lines = label->shownLines(label->contentsRect().width());
    // Whole lines that fit the height. With a line spacing of 17, a height of 40 has room for 2,
    // so a label that wraps to 3 lines counts as cut even without an ellipsis.
    const int room = label->contentsRect().height() / QFontMetrics(label->font()).lineSpacing();
    if ((!lines.isEmpty() && lines.last().endsWith(QStringLiteral("…"))) || lines.size() > room) cut << label->text();
  }
  return cut;
}

// Maps through the window so that the result does not depend on the parent. The widget is
// dereferenced and must not be null.
QRect inWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

} // namespace

// Puts a named lab, a user with a role and the demo dashboard into the signed-in store of the page
// fixture, so that the sidebar, top bar and tiles have text to fit. openShell returns after the
// layout has settled, which the measurements in the tests rely on.
class ShellLook : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // Works on a copy that is written back below. The session is dereferenced without a check, so
    // the base SetUp must have signed in first.
    LabSession s = *store->session();
    s.lab.name = QStringLiteral("Sunrise Labs");
    s.user.name = QStringLiteral("Dr. Meera Krishnan");
    s.user.roles = {QStringLiteral("Lab Manager")};
    ErpStoreTestAccess::setSession(*store, s);
    ErpStoreTestAccess::setDashboard(*store, DashboardData::fromJson(demoDashboard()));
  }
  ErpShellScreen &openShell(QSize size) {
    auto &shell = showPage(new ErpShellScreen(*store), size);
    settle();
    return shell;
  }
};

TEST_F(ShellLook, NothingIsCutAtTheProgramsOwnSizeOrOnAFullHdScreen) {
  for (const QSize size : {kWindowSize, QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    ErpShellScreen &shell = openShell(size);
    // Starts at the host window, so the sidebar and top bar are searched as well as the page.
    EXPECT_EQ(cutLabels(hostWindow()), QStringList()) << "cut at " << size.width();
    auto *dashboard = qobject_cast<DashboardScreen *>(shell.currentPage());
    ASSERT_NE(dashboard, nullptr);
    ErpDataTableScroll *recent = dashboard->recentScroller();
    ASSERT_NE(recent, nullptr);
    // The whole table, Action column included, inside its card.
    EXPECT_FALSE(recent->metrics().canScroll()) << "the recent table scrolls sideways";
    const QRect card = inWindow(shell.findChild<QWidget *>(QStringLiteral("recentPatientsCard")));
    // A table that fits its scroller could still reach past the card, so the buttons are compared
    // with the card's own rectangle.
    for (auto *action : dashboard->findChildren<WebSquareActionButton *>()) {
      EXPECT_TRUE(card.contains(inWindow(action))) << action->toolTip().toStdString();
    }
    for (auto *pill : dashboard->findChildren<StatusPill *>()) {
      // Pills are checked by their size hint: narrower than that, the layout has squeezed them
      // below the width they ask for.
      EXPECT_GE(pill->width(), pill->sizeHint().width()) << pill->text().toStdString();
    }
    screenshot(QStringLiteral("shell_%1x%2").arg(size.width()).arg(size.height()));
  }
}

TEST_F(ShellLook, AtItsMinimumSizeTheTopBarDoesNotOverlap) {
  ErpShellScreen &shell = openShell(kWindowSize);
  ErpStoreTestAccess::setOffline(*store, true); // the sync pill takes room too
  ErpStoreTestAccess::notify(*store);
  settle();
  // Takes the larger value in each direction. A hint of 1000x500 with a set minimum of 900x600
  // gives 1000x600.
  const QSize minimum = hostWindow().minimumSizeHint().expandedTo(hostWindow().minimumSize());
  ASSERT_GE(minimum.width(), 900);
  resizeHost(QSize(700, 600)); // asked for less: the window keeps its minimum
  resizeHost(minimum);
  QList<QWidget *> parts = {shell.searchField(),
                            shell.findChild<QWidget *>(QStringLiteral("syncPill")),
                            shell.findChild<QWidget *>(QStringLiteral("notificationsBell")),
                            shell.findChild<QWidget *>(QStringLiteral("dateChip")),
                            shell.findChild<QWidget *>(QStringLiteral("helpChip")),
                            shell.findChild<QWidget *>(QStringLiteral("userMenu"))};
  const QRect bar = inWindow(shell.findChild<QWidget *>(QStringLiteral("topBar")));
  for (int i = 0; i < parts.size(); ++i) {
    ASSERT_NE(parts[i], nullptr) << i;
    EXPECT_TRUE(bar.contains(inWindow(parts[i]))) << parts[i]->objectName().toStdString();
    // Starting at i + 1 compares each pair once, 15 pairs for the six parts, and never a part with
    // itself. Parts that merely touch do not intersect, so a layout without gaps still passes.
    for (int j = i + 1; j < parts.size(); ++j) {
      EXPECT_FALSE(inWindow(parts[i]).intersects(inWindow(parts[j])))
          << parts[i]->objectName().toStdString() << " / " << parts[j]->objectName().toStdString();
    }
  }
  EXPECT_EQ(cutLabels(*shell.findChild<QWidget *>(QStringLiteral("topBar"))), QStringList());
  screenshot(QStringLiteral("shell_minimum_%1x%2").arg(minimum.width()).arg(minimum.height()));
}

TEST_F(ShellLook, TheAlertDimsTheDashboardAroundItsCard) {
  openShell(kWindowSize);
  // Taken before the alert is raised, as the reference for how much the layer darkens the page.
  const QImage before = hostWindow().grab().toImage();
  ErpStoreTestAccess::emitAlert(*store, QStringLiteral("Report Saved"), QStringLiteral("R-2026-0009 was saved."));
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] {
    auto *alert = find<QWidget>(QStringLiteral("alertCard"));
    return alert && alert->isVisible();
  }));
  settle();
  // What the screen shows: the X server's picture under xcb, else the window's.
  QImage after;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    after = hostWindow().screen()->grabWindow(hostWindow().winId()).toImage();
  } else {
    after = hostWindow().grab().toImage();
  }
  after.save(
      (testenv::buildDir() + QStringLiteral("/screenshots/shell_alert_%1.png")).arg(QGuiApplication::platformName()));
  // A spot of the page away from the card: darker than before, never black.
  const QPoint spot(300, 200);
  const QColor was = before.pixelColor(spot);
  const QColor now = after.pixelColor(spot * after.devicePixelRatio());
  // Lightness runs from 0 to 255. A spot that was 245 has to fall below 185 to count as dimmed,
  // and the next check keeps it above 60, so a layer painted opaque fails.
  EXPECT_LT(now.lightness(), was.lightness() - 60);
  EXPECT_GT(now.lightness(), 60) << "the layer went black";
}

TEST_F(ShellLook, ScreenReadersGetANameForEveryControlTheCurrentPageAndTheBellsCount) {
  ErpShellScreen &shell = openShell(kWindowSize);
  QStringList unnamed;
  for (QWidget *w : hostWindow().findChildren<QWidget *>()) {
    // Only widgets that are shown and can take the keyboard focus need a name, since those are the
    // ones a screen reader user lands on.
    if (!w->isVisibleTo(&hostWindow()) || w->focusPolicy() == Qt::NoFocus) continue;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) {
      // Collected and compared at the end, so one failing run lists each nameless control by class
      // and object name.
      unnamed << QString::fromUtf8(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    }
  }
  EXPECT_EQ(unnamed, QStringList());

  auto *current = shell.findChild<QPushButton *>(QStringLiteral("sidebarEntry0"));
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(current)->state().checked);
  // The state is checked on another entry too, because a sidebar that reported every entry as
  // checked would pass the line above.
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(shell.findChild<QPushButton *>(QStringLiteral("sidebarEntry3")))
                   ->state()
                   .checked);

  // Pending reports and low stock: two alerts on the bell.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(shell.findChild<QToolButton *>(QStringLiteral("notificationsBell")))
                ->text(QAccessible::Name),
            QStringLiteral("Notifications, 2"));

  for (auto *tile : shell.findChildren<WebGradientKpiCard *>()) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile);
    // A tile is not a standard button, so offering a press action is what makes it usable without
    // a mouse.
    ASSERT_NE(a->actionInterface(), nullptr) << a->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  }
  // Pressing the first tile through the accessibility bus opens the patients.
  QAccessibleInterface *tile =
      QAccessible::queryAccessibleInterface(shell.findChildren<WebGradientKpiCard *>().value(0));
  // Runs the action through the accessible interface with no mouse or key event, so the tile has
  // to react to the action itself.
  tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(shell.selectedPage(), ShellPage::patients);
}

TEST_F(ShellLook, HelpAndNotificationsAreCardsWithAShadowOverTheDimmedWindow) {
  ErpShellScreen &shell = openShell(kWindowSize);
  for (const char *name : {"erp-help", "erp-notifications"}) {
    SCOPED_TRACE(name);
    if (QLatin1String(name) == QLatin1String("erp-help")) {
      shell.showHelpDialog();
    } else {
      shell.showNotificationsMenu();
    }
    settle();
    auto *dialog = qobject_cast<ErpBarrierDialog *>(find<QDialog>(QLatin1String(name)));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // boxRect is in the card's coordinates. Adding the card's position gives dialog coordinates,
    // which match the grabbed window because the dialog layer covers it from the corner.
    const QRect box = dialog->card()->boxRect().toRect().translated(dialog->card()->pos());
    const QImage image = hostWindow().grab().toImage();
    // White card, a shadow just below it, the dimmed page further out.
    EXPECT_EQ(image.pixelColor(box.center().x(), box.top() + 4), QColor(Qt::white));
    const QColor shadow = image.pixelColor(box.center().x(), box.bottom() + 4);
    // Keeps the sample inside the picture. With a height of 768 and a box ending at 720, 780 would
    // be outside, so row 766 is read.
    const QColor page = image.pixelColor(box.center().x(), qMin(image.height() - 2, box.bottom() + 60));
    // Both spots lie under the dimming layer, so the one near the card can be darker only through
    // the shadow.
    EXPECT_LT(shadow.lightness(), page.lightness());
    screenshot(QStringLiteral("shell_%1").arg(QLatin1String(name)));
    // The second dialog must be measured alone. Left open, the first would add its own dimming and
    // card to the next picture.
    dialog->dismiss();
    settle();
  }
}

TEST_F(ShellLook, SignOutInTheUserMenuIsDrawnRed) {
  ErpShellScreen &shell = openShell(kWindowSize);
  shell.findChild<QToolButton *>(QStringLiteral("userMenu"))->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return shell.findChild<ErpMenu *>(QStringLiteral("userMenuPopup")); }));
  auto *menu = shell.findChild<ErpMenu *>(QStringLiteral("userMenuPopup"));
  settle();
  QAction *signOut = menu->findChild<QAction *>(QStringLiteral("userMenuSignOut"));
  ASSERT_NE(signOut, nullptr);
  // Picked by position, so the check of its data below catches a menu whose order has changed.
  QAction *refresh = menu->actions().value(2);
  ASSERT_EQ(refresh->data().toString(), QStringLiteral("refresh"));
  const QImage image = menu->grab().toImage();
  // Text pixels: strongly red in the "Sign out" row, none in the row above.
  const auto redPixels = [&](QAction *action) {
    // actionGeometry is relative to the menu, as is the picture grabbed from it, so the row can be
    // read without mapping.
    const QRect row = menu->actionGeometry(action);
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = row.left() + 30; x <= row.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Red must be strong and the other two weak: 220,38,38 counts, while dark grey 51,51,51
        // fails on red and pale pink 254,226,226 fails on green.
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++red;
      }
    }
    return red;
  };
  // Asks for more than 20 pixels so that a few stray ones at the edges of letters do not pass for
  // red text. The row compared next must have none.
  EXPECT_GT(redPixels(signOut), 20);
  EXPECT_EQ(redPixels(refresh), 0);
  menu->close();
}
