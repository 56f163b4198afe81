// What a screen reader finds on every page of the shell and in the main
// dialogs: every interactive control has an accessible name, selectors are
// combo boxes, the sidebar's entries switch the page through their press
// action and are reached by Tab, the focus comes back after an alert, and a
// manual sync shows on its pill while it runs.
#include "accessible_names.h"

#include <QHash>
#include "shell_fixture.h"
#include "support/findings_builders.h"
#include "services/api_client.h"
#include "theme/erp_dropdown.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Gives the pages rows to show before each test and counts the controls of a page or dialog. The
// counting helpers only append to the caller's list of unnamed controls, so one run over many
// pages can report all of them together.
class AccessibleNamesTest : public ShellFixture {
protected:
  void SetUp() override {
    ShellFixture::SetUp();
    PatientModel p;
    p.id = 11;
    p.patientId = QStringLiteral("QOR-P00011");
    p.name = QStringLiteral("Asha Verma");
    p.phone = QStringLiteral("9820012345");
    ErpStoreTestAccess::setPatients(*store, {p});
    // A balance is due on the report, so its row offers to collect it.
    DiagnosticReportModel report = findingsbuild::report(5, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
    report.paidAmount = 700;
    ErpStoreTestAccess::setReports(*store, {report});
    TestCatalogItem t;
    t.id = 3;
    t.code = QStringLiteral("CBC");
    t.name = QStringLiteral("Complete Blood Count");
    t.category = QStringLiteral("Haematology");
    t.price = 300;
    ErpStoreTestAccess::setTests(*store, {t});
    BranchModel a, b;
    a.id = 1;
    a.name = QStringLiteral("Main Lab");
    b.id = 2;
    b.name = QStringLiteral("City Centre");
    ErpStoreTestAccess::setBranches(*store, {a, b});
    // One stock item, so its row's stock in and out open their dialogs.
    server.on("GET", "/api/v1/inventory",
              TestServer::json(200, {{"items", Json::array({{{"id", 11},
                                                             {"name", "CBC Reagent"},
                                                             {"unit", "Kits"},
                                                             {"current_stock", 4},
                                                             {"min_alert_stock", 5}}})},
                                     {"stock_logs", Json::array()}}));
  }
  // Handling one event can post others, hence several passes. None of them waits when nothing is
  // pending, so an answer from the server needs waitUntil instead.
  static void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  // The text in `where` is both the prefix of each unnamed control and the key into `multiline`,
  // so a second count under the same text replaces the fields kept from the first.
  void count(QWidget *root, const QString &where, QStringList &unnamed) {
    const a11y::ControlCount c = a11y::countControls(root);
    // A walk that finds nothing also finds nothing unnamed, so without this check an empty page
    // would pass.
    EXPECT_GT(c.interactive, 0) << where.toStdString();
    for (const QString &u : c.unnamed) unnamed << where + QStringLiteral(": ") + u;
    multiline[where] = c.multiline;
  }
  // The multi-line fields walked on each page, by their names: the notes
  // boxes are counted like every other field.
  QHash<QString, QStringList> multiline;
  static QList<QDialog *> openDialogs() {
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) out << d;
    return out;
  }
  // Adds the visible dialogs that live as children inside the window, which Qt does not list among
  // the top-level widgets. A dialog found both ways is kept once.
  static QList<QDialog *> openDialogsIn(QWidget *window) {
    QList<QDialog *> out = openDialogs();
    for (QDialog *d : window->window()->findChildren<QDialog *>())
      if (d->isVisible() && !out.contains(d)) out << d;
    return out;
  }
  // Opens the dialog behind `button` on the current page, counts it, closes it.
  void countDialog(const QString &button, QStringList &unnamed) {
    auto *b = shell->findChild<QAbstractButton *>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    // Taken before the click, because the new dialog is recognised only by its absence from this
    // list.
    const QList<QDialog *> before = openDialogsIn(shell.get());
    b->click();
    QDialog *dialog = nullptr;
    // The result is not looked at here: on a timeout `dialog` is still null and the assertion
    // below names the button. That assertion leaves only this helper, so the calling test goes on
    // with its next dialog.
    testenv::waitUntil([&] {
      for (QDialog *d : openDialogsIn(shell.get()))
        if (!before.contains(d)) dialog = d;
      return dialog != nullptr;
    });
    ASSERT_NE(dialog, nullptr) << button.toStdString();
    settle();
    count(dialog, button + QStringLiteral(" dialog"), unnamed);
    // Closed before the next button is pressed, so that dialogs do not pile up over the page.
    dialog->reject();
    settle();
  }
};

// Visits the pages in table order, counts each one, then opens and counts the dialogs behind its
// listed buttons. Names are checked only once at the very end, so a single failure lists the
// unnamed controls of all the places visited, each with its page or dialog in front.
TEST_F(AccessibleNamesTest, EveryControlOnEveryPageAndInTheMainDialogsHasAName) {
  ErpShellScreen &s = openShell();
  QStringList unnamed;
  const struct {
    ShellPage page;
    QStringList dialogs;
  } pages[] = {
      {ShellPage::dashboard, {}},
      {ShellPage::testEntry, {}},
      {ShellPage::patients, {QStringLiteral("patientsAdd")}},
      {ShellPage::reports,
       {QStringLiteral("reportsCreate"), QStringLiteral("reportWhatsApp"), QStringLiteral("reportNumber"),
        QStringLiteral("reportCollect")}},
      {ShellPage::incomeExpense, {QStringLiteral("expensesAddExpense"), QStringLiteral("expensesAddIncome")}},
      {ShellPage::referralDoctors, {QStringLiteral("doctorsAdd")}},
      {ShellPage::testMaster, {QStringLiteral("catalogAddCategory")}},
      {ShellPage::testCategory, {QStringLiteral("catalogAddTest")}},
      {ShellPage::testList, {QStringLiteral("catalogAddTest")}},
      {ShellPage::sampleTracking, {QStringLiteral("samplesCollect")}},
      {ShellPage::inventory,
       {QStringLiteral("inventoryAddItem"), QStringLiteral("inventoryRowStockIn"),
        QStringLiteral("inventoryRowStockOut")}},
      {ShellPage::usersPermission, {QStringLiteral("staffAdd")}},
      {ShellPage::settings, {}},
  };
  for (const auto &p : pages) {
    advance(1000);
    s.navigateTo(p.page);
    // Lets the page send its first requests. Without this pass the number in flight could still be
    // zero and the wait below would end before anything was asked.
    settle();
    // A timeout is no failure here: after three seconds the page is counted as it stands.
    testenv::waitUntil([&] { return std::as_const(*store).api().requestsInFlight() == 0; }, 3000);
    settle();
    const QString where = shellPageLabel(p.page);
    count(&s, where, unnamed);
    // The whole list is compared, so an additional notes field or a different walking order fails
    // as well as a missing name.
    if (p.page == ShellPage::testEntry) {
      EXPECT_EQ(multiline.value(where), (QStringList{QStringLiteral("Clinical Notes / Symptoms / Fasting Details"),
                                                     QStringLiteral("Case History")}));
    }
    for (const QString &dialog : p.dialogs) countDialog(dialog, unnamed);
    if (p.page == ShellPage::reports) {
      // The findings editor of the row's report.
      auto *findings = s.findChild<QAbstractButton *>(QStringLiteral("reportFindings"));
      // The editor is found and counted through the shell itself, not as a new dialog, which is
      // why countDialog is not used for it.
      ASSERT_NE(findings, nullptr);
      findings->click();
      // The button for the PDF being visible is the sign that the editor is up; the click alone
      // does not show that.
      ASSERT_TRUE(testenv::waitUntil([&] {
        auto *pdf = s.findChild<QWidget *>(QStringLiteral("findingsOpenPdf"));
        return pdf && pdf->isVisible();
      }));
      settle();
      count(&s, QStringLiteral("Findings editor"), unnamed);
      EXPECT_TRUE(multiline.value(QStringLiteral("Findings editor"))
                      .contains(QStringLiteral("Pathologist Clinical Notes / Interpretation")))
          << multiline.value(QStringLiteral("Findings editor")).join(QStringLiteral(", ")).toStdString();
    }
  }
  // Each tab of the settings page.
  for (QAbstractButton *tab : s.findChildren<QAbstractButton *>()) {
    // This relies on settings being the last page of the table and so still open. Hidden buttons
    // are skipped without a failure, so tabs of a page that is no longer shown would go uncounted.
    if (!tab->objectName().startsWith(QLatin1String("tab_")) || !tab->isVisible()) continue;
    tab->click();
    settle();
    count(&s, QStringLiteral("Settings ") + tab->objectName(), unnamed);
  }
  EXPECT_EQ(unnamed, QStringList());
}

TEST_F(AccessibleNamesTest, SelectorsAreComboBoxesAndTheSidebarSwitchesPagesFromTheBus) {
  ErpShellScreen &s = openShell();
  advance(1000);
  s.navigateTo(ShellPage::testEntry);
  settle();
  for (const char *name : {"entryGender", "entryVisitType", "entrySource", "entryIdProofType", "entryCollectionStatus",
                           "entrySpecimenType", "entryReferredBy"}) {
    SCOPED_TRACE(name);
    auto *selector = s.findChild<ErpDropdownBase *>(QString::fromLatin1(name));
    ASSERT_NE(selector, nullptr);
    // The selector and the combo box inside it are separate accessible objects, so a name on one
    // does not prove a name on the other. Both are asked.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(selector);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(selector->comboBox())->text(QAccessible::Name).isEmpty());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(s.findChild<ErpDropdownBase *>(QStringLiteral("entryReferredBy")))
                ->text(QAccessible::Name),
            QStringLiteral("Referred By"));

  // The entries are Tab stops, right after the frame.
  s.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&s, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sidebarEntry0"));
  // Pressing one through the bus switches as a click does, and keeps the
  // focus on the sidebar, on the new page's entry.
  advance(1000);
  // Entries are numbered from zero in page order: 0 is the dashboard, 1 test entry, 2 patients and
  // 3 reports.
  auto *reports = s.findChild<QPushButton *>(QStringLiteral("sidebarEntry3"));
  QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(reports);
  // Must stop the test when null, since the next lines call through this pointer.
  ASSERT_NE(entry->actionInterface(), nullptr);
  EXPECT_TRUE(entry->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(s.selectedPage(), ShellPage::reports);
  // The entry is looked up again by name, so the check holds even if switching the page rebuilt
  // the sidebar and the earlier pointers no longer apply.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(s.findChild<QPushButton *>(QStringLiteral("sidebarEntry3")))
                  ->state()
                  .checked);
  // A keyboard press (Space on the focused entry) does the same.
  advance(1000);
  auto *patients = s.findChild<QPushButton *>(QStringLiteral("sidebarEntry2"));
  patients->setFocus(Qt::TabFocusReason);
  QTest::keyClick(patients, Qt::Key_Space);
  settle();
  EXPECT_EQ(s.selectedPage(), ShellPage::patients);
  // Guards the dereference below. The focus is compared by object name, so it does not matter
  // whether the entry is still the same widget.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sidebarEntry2"));
}

TEST_F(AccessibleNamesTest, AfterAnAlertTheFocusIsBackInTheFieldItWasIn) {
  ErpShellScreen &s = openShell();
  advance(1000);
  s.navigateTo(ShellPage::testEntry);
  settle();
  auto *mobile = s.findChild<QLineEdit *>(QStringLiteral("entryMobile"));
  ASSERT_NE(mobile, nullptr);
  mobile->setFocus(Qt::TabFocusReason);
  // The starting point has to be certain: if the field never took the focus, the end of the test
  // would say nothing about giving it back.
  ASSERT_TRUE(mobile->hasFocus());
  store->triggerAlert(QStringLiteral("Select Tests"), QStringLiteral("Please select at least one diagnostic test."));
  QPushButton *ok = nullptr;
  // Each turn searches again from the top window, as the alert may appear only after some events.
  // Waiting for the focus as well makes sure that Return goes to a button ready to take it.
  ASSERT_TRUE(testenv::waitUntil([&] {
    ok = s.window()->findChild<QPushButton *>(QStringLiteral("alertOk"));
    return ok && ok->isVisible() && ok->hasFocus();
  }));
  QTest::keyClick(ok, Qt::Key_Return);
  // The focus may come back only after further events, so it is waited for. On failure the message
  // names the widget that has it instead, or "none".
  ASSERT_TRUE(testenv::waitUntil([&] { return QApplication::focusWidget() == mobile; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
}

TEST_F(AccessibleNamesTest, TheSyncPillSaysItIsSyncingUntilTheSyncEnds) {
  ErpStoreTestAccess::setOffline(*store, true);
  // The delay of 400 ms keeps the sync open long enough to look at the pill, and the 503 makes it
  // end in failure, so the pill must recover from that too.
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(503, {{"message", "Later"}}).delayed(400ms));
  ErpShellScreen &s = openShell();
  auto *pill = s.findChild<QPushButton *>(QStringLiteral("syncPill"));
  ASSERT_NE(pill, nullptr);
  ASSERT_TRUE(pill->isVisible());
  QTest::mouseClick(pill, Qt::LeftButton);
  // The server records a request before it answers, so this wait ends while the answer is still
  // held back and the checks below see a running sync.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/sync/bootstrap").empty(); }));
  EXPECT_TRUE(s.isSyncing());
  EXPECT_EQ(pill->text(), QStringLiteral("Syncing..."));
  EXPECT_FALSE(pill->isEnabled()) << "a second press starts no second sync";
  ASSERT_TRUE(testenv::waitUntil([&] { return !s.isSyncing(); }, 5000));
  EXPECT_TRUE(pill->isEnabled());
  // Only the busy text is ruled out; what the pill says after a failed sync is left open.
  EXPECT_NE(pill->text(), QStringLiteral("Syncing..."));
  // Counts over the whole test, so opening the shell must not have asked for the bootstrap on its
  // own either.
  EXPECT_EQ(server.requests("GET", "/api/v1/sync/bootstrap").size(), 1u);
}

} // namespace
