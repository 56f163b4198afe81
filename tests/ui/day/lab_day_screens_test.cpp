// Every page and the main dialogs on the screens labs use: a 1366x768
// reception monitor, and a 1920x1080 laptop at 125 and 150 % (1536x864 and
// 1280x720 logical pixels), and the client areas a maximised window really
// gets on Windows 11, the taskbar and the title bar taken off: 1366x689 and
// 1280x640 logical (1920x1080 at 150 %). The lab is filled the way a busy
// one is: long patient, doctor, clinic and item names, five-digit amounts, a
// report with fourteen tests, a staff directory of several members (one
// suspended), rows with all their actions. Each screen is written to
// build/screenshots/screens_<nn>_<what>_<W>x<H>.png and must show whole:
// no text the user needs cut, nothing out of its parent or the window, no
// horizontal scroll bar with nothing to scroll, no table that needs a
// sideways scroll for its row actions. Pages whose work goes on below the
// fold (Test Entry, the findings, Reports) are shot and checked a second
// time scrolled to their end.
//
// QOR_SHOT_SIZE (with QT_SCALE_FACTOR) picks one size; by default the five
// logical sizes run one after the other in the same window. CTest runs the
// walk once more at QT_SCALE_FACTOR=1.5 and 1280x640 (1920x960 pixels), where
// fonts are measured at 150 %.
#include "ui/day/lab_day_fixture.h"

#include "pages/doctors/doctors_screen_state.h"
#include "support/layout_checks.h"
#include "ui/reports/report_row_widget.h"
#include "ui/shell_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <algorithm>
#include <iostream>

namespace {

const QString kLongPatient = QStringLiteral("Venkatalakshmi Subramaniam Raghunathan");
const QString kLongDoctor = QStringLiteral("Dr. Venkataraman Subrahmanyam Iyer");
const QString kLongClinic = QStringLiteral("Sri Venkateshwara Multispeciality Hospital & Research Centre");
const QString kLongItem = QStringLiteral("Sodium Citrate Vacutainer 3.2% (Light Blue Top)");

QList<QSize> sizesToShow() {
  if (!qEnvironmentVariableIsEmpty("QOR_SHOT_SIZE")) return {QSize()};
  return {QSize(1366, 768), QSize(1536, 864), QSize(1280, 720), QSize(1366, 689), QSize(1280, 640)};
}

} // namespace

class LabDayScreens : public LabDayFixture {
protected:
  // Fills the demo lab through its own interface, as a month of work would.
  void fillTheLab() {
    const Json doctor =
        serverPost(QStringLiteral("/doctors"), {{"name", kLongDoctor.toStdString()},
                                                {"clinic_hospital_name", kLongClinic.toStdString()},
                                                {"phone", "+91 98220 45671"},
                                                {"email", "venkataraman.iyer@srivenkateshwara-hospital.example"},
                                                {"specialization", "Consultant Endocrinologist"},
                                                {"commission_type", "percentage"},
                                                {"commission_percentage", 12.5},
                                                {"bank_upi_details", "venkataraman.iyer@okhdfcbank"}});
    ASSERT_FALSE(doctor.is_null()) << "the server took no doctor";
    struct Test {
      const char *code, *name, *category;
      double price;
    } tests[] = {
        {"CMP-EXT", "Comprehensive Metabolic Panel with Electrolytes", "Immunohaematology & Transfusion", 12500},
        {"HBA1C", "Glycated Haemoglobin (HbA1c) by HPLC", "Biochemistry", 1450},
        {"VITD3", "25-Hydroxy Vitamin D3 (Cholecalciferol)", "Hormones", 2850},
        {"FERR", "Serum Ferritin", "Biochemistry", 950},
        {"CRP", "C-Reactive Protein (Quantitative)", "Serology", 650},
        {"PTINR", "Prothrombin Time with INR", "Haematology", 550},
    };
    std::vector<qint64> allTests;
    for (qint64 id = 1; id <= 8; ++id) allTests.push_back(id);
    for (const Test &t : tests) {
      const Json saved = serverPost(QStringLiteral("/tests"), {{"code", t.code},
                                                               {"name", t.name},
                                                               {"category", t.category},
                                                               {"price", t.price},
                                                               {"sample_type", "Serum"},
                                                               {"method", "Chemiluminescence immunoassay"},
                                                               {"units", "mg/dL"},
                                                               {"normal_range", "10.0 - 100.0"}});
      ASSERT_FALSE(saved.is_null()) << t.code;
      allTests.push_back(asInt(jsonAt(jsonAt(saved, "test"), "id")));
    }
    ASSERT_FALSE(serverPost(QStringLiteral("/test-master"),
                            {{"name", "Immunohaematology & Transfusion"},
                             {"description", "Blood grouping, Coombs tests and cross-matching for transfusion"}})
                     .is_null());
    struct Entry {
      const char *title;
      QString name;
      int age;
      const char *gender;
      std::vector<qint64> tests;
      double discount, paid;
    } entries[] = {
        {"Mrs.", kLongPatient, 35, "Female", allTests, 1500, 12000},
        {"Mr.",
         QStringLiteral("Mohammed Abdul Rahman Siddiqui"),
         67,
         "Male",
         {allTests[8], allTests[9], allTests[10]},
         0,
         16800},
        {"Ms.", QStringLiteral("Anjali Krishnamurthy Deshpande"), 8, "Female", {1, 2, 3}, 50, 0},
    };
    for (const Entry &e : entries) {
      Json ids = Json::array();
      for (qint64 id : e.tests) ids.push_back(id);
      const Json saved = serverPost(QStringLiteral("/test-entry"),
                                    {{"title", e.title},
                                     {"patient_name", e.name.toStdString()},
                                     {"age", e.age},
                                     {"age_unit", "Years"},
                                     {"gender", e.gender},
                                     {"phone", "9876501234"},
                                     {"address", "Flat 1204, Tower B, Lodha Paradise, Majiwada, Thane West 400601"},
                                     {"referred_by", kLongDoctor.toStdString()},
                                     {"test_ids", ids},
                                     {"discount_amount", e.discount},
                                     {"paid_amount", e.paid},
                                     {"payment_mode", "Bank Transfer"}});
      ASSERT_FALSE(saved.is_null()) << e.name.toStdString();
    }
    const Json commissions = serverGet(QStringLiteral("/doctors/commissions"));
    for (const Json &c : jsonAt(commissions, "commissions")) {
      if (asStr(jsonAt(jsonAt(c, "doctor"), "name")) != kLongDoctor) continue;
      serverPost(QStringLiteral("/doctors/commissions/%1/disburse").arg(asInt(jsonAt(c, "id"))),
                 {{"paid_amount", asDouble(jsonAt(c, "commission_amount")) / 2},
                  {"payment_mode", "Bank Transfer"},
                  {"payment_reference", "NEFT-HDFC-N351260012345678"},
                  {"notes", "Part payment for December referrals"}});
      break;
    }
    ASSERT_FALSE(
        serverPost(QStringLiteral("/expenses"), {{"category", "Equipment Maintenance"},
                                                 {"title", "Annual maintenance contract - haematology analyser"},
                                                 {"amount", 48500},
                                                 {"payment_mode", "Bank Transfer"},
                                                 {"payee_name", "Sysmex India Private Limited"},
                                                 {"voucher_number", "EXP-2026-12-00017"}})
            .is_null());
    ASSERT_FALSE(serverPost(QStringLiteral("/incomes"), {{"category", "Corporate Health Camp"},
                                                         {"title", "Annual employee health check - Tata Motors Pimpri"},
                                                         {"amount", 86500},
                                                         {"payment_mode", "Bank Transfer"}})
                     .is_null());
    const Json item =
        serverPost(QStringLiteral("/inventory/items"), {{"name", kLongItem.toStdString()},
                                                        {"item_code", "INV-CIT-32-BLUE"},
                                                        {"category", "Blood Collection Consumables"},
                                                        {"unit", "pcs"},
                                                        {"pack_size", "100"},
                                                        {"current_stock", 12450},
                                                        {"min_alert_stock", 15000},
                                                        {"storage_temperature", "Room temperature (15-25 °C)"},
                                                        {"supplier_name", "Becton Dickinson India Pvt. Ltd."}});
    ASSERT_FALSE(item.is_null());
    serverPost(QStringLiteral("/inventory/stock-out"),
               {{"inventory_item_id", asInt(jsonAt(jsonAt(item, "item"), "id"))},
                {"quantity", 1250},
                {"reason_or_notes", "Issued to the Koregaon Park collection centre"}});
    struct Member {
      const char *name, *email, *phone, *role;
    } staff[] = {
        {"Venkatalakshmi Raghunathan Iyengar", "venkatalakshmi.raghunathan@demo.lab", "+91 98220 45672",
         "Lab Technician"},
        {"Dr. Subramanian Chandrasekharan", "subramanian.chandrasekharan@demo.lab", "+91 98220 45673", "Pathologist"},
        {"Mohammed Abdul Rahman Siddiqui", "abdul.rahman.siddiqui@demo.lab", "+91 98220 45674", "Phlebotomist"},
        {"Anjali Krishnamurthy Deshpande", "anjali.deshpande@demo.lab", "+91 98220 45675", "Receptionist"},
        {"Harpreet Kaur Sandhu", "harpreet.sandhu@demo.lab", "+91 98220 45676", "Accountant"},
    };
    for (const Member &m : staff) {
      const Json saved = serverPost(
          QStringLiteral("/staff"),
          {{"name", m.name}, {"email", m.email}, {"phone", m.phone}, {"role", m.role}, {"password", "demo1234"}});
      ASSERT_FALSE(saved.is_null()) << m.name;
      // One suspended member: the row offers "Activate" instead of "Suspend".
      if (QString::fromUtf8(m.role) == QStringLiteral("Accountant")) {
        ASSERT_FALSE(
            serverPut(QStringLiteral("/staff/%1/toggle-status").arg(asInt(jsonAt(jsonAt(saved, "staff"), "id"))),
                      Json::object())
                .is_null());
      }
    }
    ASSERT_FALSE(
        serverPost(QStringLiteral("/branches"), {{"name", "Koregaon Park Collection Centre"},
                                                 {"code", "KP-CC"},
                                                 {"phone", "+91 20 2615 4455"},
                                                 {"email", "koregaon.park@demo.lab"},
                                                 {"address", "Lane 6, North Main Road, Koregaon Park, Pune 411001"}})
            .is_null());
  }

  // The window (and the open dialog) checked and written out.
  void check(int number, const QString &what) {
    QElapsedTimer took;
    took.start();
    // Row actions must be in view without a sideways scroll at every size.
    // The pages left behind go first, as the running program's event loop
    // deletes them: a walk of five sizes would otherwise check past
    // thousands of hidden widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    screenshot(number, what);
    const qint64 shot = took.elapsed();
    QStringList faults = testenv::layoutFaults(app(), options);
    for (QWidget *top : QApplication::topLevelWidgets())
      if (top != &app() && top->isVisible() && qobject_cast<QDialog *>(top))
        faults << testenv::layoutFaults(*top, options);
    faults << headerFaults() << sidebarFaults();
    EXPECT_EQ(faults, QStringList()) << what.toStdString() << " at " << app().width() << "x" << app().height();
    std::cout << "[ screens ] " << what.toStdString() << ": " << app().findChildren<QWidget *>().size()
              << " widgets, shot " << shot << " ms, checks " << took.elapsed() - shot << " ms" << std::endl;
  }

  // Whether the widget is shown whole (or, given `topHeight`, its top that
  // high): inside the window and inside every scroll area's viewport around it.
  bool wholeInView(QWidget *w, int topHeight = 0) const {
    if (!w || !w->isVisible()) return false;
    const QSize shown = topHeight > 0 ? QSize(w->width(), std::min(topHeight, w->height())) : w->size();
    const QRect onWindow(w->mapTo(&app(), QPoint(0, 0)), shown);
    if (!app().rect().contains(onWindow)) return false;
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
      auto *area = qobject_cast<QAbstractScrollArea *>(up);
      if (!area || !area->viewport()->isAncestorOf(w)) continue;
      const QRect inViewport(w->mapTo(area->viewport(), QPoint(0, 0)), shown);
      if (!area->viewport()->rect().contains(inViewport)) return false;
    }
    return true;
  }

  // The sidebar lists every page without a scroll: a lab's window is short,
  // and a cut last entry (Settings) reads as missing.
  QStringList sidebarFaults() const {
    QStringList faults;
    auto *pages = shell() ? shell()->findChild<QAbstractScrollArea *>(QStringLiteral("sidebarPages")) : nullptr;
    if (pages && pages->verticalScrollBar()->maximum() > 0)
      faults << QStringLiteral("the sidebar scrolls by %1 px").arg(pages->verticalScrollBar()->maximum());
    return faults;
  }

  // The page with its scrolling columns at their end (the form and the
  // bill of Test Entry each scroll), checked and shot there; then back.
  void checkAtEnd(int number, const QString &what) {
    QList<QScrollBar *> bars;
    if (QWidget *page = currentPage())
      for (auto *area : page->findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0) bars << area->verticalScrollBar();
    for (QScrollBar *bar : bars) bar->setValue(bar->maximum());
    check(number, what);
    for (QScrollBar *bar : bars) bar->setValue(0);
    settle();
  }

  // The page header's crumb and actions: 8 px apart on their line, and the
  // last one level with the cards' drawn edge, not past it.
  QStringList headerFaults() const {
    QStringList faults;
    QWidget *page = currentPage();
    auto *trail = page ? page->findChild<QWidget *>(QStringLiteral("pageHeaderTrail")) : nullptr;
    if (!trail || !trail->isVisible()) return faults;
    QList<QWidget *> items;
    for (QWidget *w : trail->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (w->isVisible()) items << w;
    std::sort(items.begin(), items.end(), [](QWidget *a, QWidget *b) {
      return a->y() != b->y() && std::abs(a->y() - b->y()) > a->height() / 2 ? a->y() < b->y() : a->x() < b->x();
    });
    for (int i = 1; i < items.size(); ++i) {
      const QRect a = items[i - 1]->geometry(), b = items[i]->geometry();
      if (std::abs(a.center().y() - b.center().y()) < a.height() / 2 && b.left() - a.right() - 1 < 8)
        faults
            << QStringLiteral("header items %1 and %2 are %3 px apart").arg(i - 1).arg(i).arg(b.left() - a.right() - 1);
    }
    for (QWidget *w : items)
      if (w->geometry().right() > trail->width() - 1 - 4)
        faults << QStringLiteral("a header item ends past the cards' edge");
    return faults;
  }

  // Opens a dialog with the button, checks it and closes it.
  void checkDialog(int number, const QString &what, QWidget *opener, const QString &dialogName,
                   const std::function<void(QDialog *)> &alsoCheck = {}) {
    ASSERT_NE(opener, nullptr) << what.toStdString();
    click(opener);
    QDialog *dialog = openDialogNamed(dialogName);
    ASSERT_NE(dialog, nullptr) << what.toStdString();
    check(number, what);
    if (alsoCheck) alsoCheck(dialog);
    QPointer<QDialog> guard(dialog);
    dialog->reject();
    waitFor([&] { return !guard || !guard->isVisible(); });
    settle();
  }

  testenv::LayoutCheckOptions options{.sidewaysScrollIsFault = true, .skip = {}};
};

TEST_F(LabDayScreens, EveryPageAndDialogShowsWhole) {
  screenshotPrefix = QStringLiteral("screens");
  fillTheLab();
  startApp();
  signIn();
  QElapsedTimer run;
  run.start();
  for (const QSize size : sizesToShow()) {
    if (size.isValid()) app().resize(size);
    settle();
    std::cout << "[ screens ] " << app().width() << "x" << app().height() << " at " << run.elapsed() << " ms"
              << std::endl;
    int n = 0;
    goTo(ShellPage::dashboard);
    check(++n, QStringLiteral("dashboard"));
    goTo(ShellPage::testEntry);
    check(++n, QStringLiteral("test_entry"));
    checkAtEnd(++n, QStringLiteral("test_entry_end"));
    // The counter's work stays in view beside the form: the test search, the
    // list and the saves, with the form at its top and at its end.
    // Both columns are as tall as their lines need at their width.
    for (const char *name : {"testEntryContent", "entryBillingPanel"}) {
      QWidget *column = find(QString::fromLatin1(name));
      ASSERT_TRUE(column && column->layout()) << name;
      EXPECT_GE(column->height(), column->layout()->heightForWidth(column->width()))
          << name << " squeezed at " << app().width() << "x" << app().height();
    }
    for (const bool formAtEnd : {false, true}) {
      auto *form = find<QScrollArea>(QStringLiteral("testEntryScroll"));
      ASSERT_NE(form, nullptr);
      form->verticalScrollBar()->setValue(formAtEnd ? form->verticalScrollBar()->maximum() : 0);
      settle();
      for (const char *name : {"entryTestSearch", "entrySave", "entrySavePrintBill", "entryClear"})
        EXPECT_TRUE(wholeInView(find(QString::fromLatin1(name))))
            << name << " out of view at " << app().width() << "x" << app().height()
            << (formAtEnd ? ", form at its end" : "");
      // The list scrolls in its column; its first three tests or so are in view.
      EXPECT_TRUE(wholeInView(find(QStringLiteral("entryTestList")), 96))
          << "the test list is out of view at " << app().width() << "x" << app().height();
      form->verticalScrollBar()->setValue(0);
    }
    goTo(ShellPage::patients);
    waitFor([&] { return findText(kLongPatient) != nullptr; });
    check(++n, QStringLiteral("patients"));
    checkDialog(++n, QStringLiteral("patient_dialog"), find(QStringLiteral("patientsAdd")),
                QStringLiteral("patientDialog"));
    goTo(ShellPage::reports);
    check(++n, QStringLiteral("reports"));
    checkAtEnd(++n, QStringLiteral("reports_end"));
    if (QWidget *directory = find(QStringLiteral("reportsDirectoryButton"))) {
      click(directory);
      waitFor([&] { return findText(kLongPatient) != nullptr; });
      check(++n, QStringLiteral("reports_directory"));
    }
    // The findings of the report with every test, and its WhatsApp dispatch
    // with the long patient name on its strip.
    QWidget *findings = nullptr;
    for (ReportRowWidget *row : all<ReportRowWidget>(QStringLiteral("reportRow")))
      if (row->row().patientName.contains(kLongPatient))
        findings = row->findChild<QWidget *>(QStringLiteral("reportFindings"));
    EXPECT_NE(findings, nullptr) << "no report row of " << kLongPatient.toStdString();
    if (findings) {
      click(findings);
      need(QStringLiteral("findingsEditor"));
      waitFor([&] { return find(QStringLiteral("resultField")) != nullptr; });
      check(++n, QStringLiteral("findings"));
      checkAtEnd(++n, QStringLiteral("findings_end"));
      checkDialog(++n, QStringLiteral("dispatch"), find(QStringLiteral("findingsWhatsApp")),
                  QStringLiteral("messagingDispatchDialog"));
      click(QStringLiteral("reportsDirectoryButton"));
      waitFor([&] { return find(QStringLiteral("findingsEditor")) == nullptr; });
    }
    goTo(ShellPage::incomeExpense);
    waitFor([&] { return findText(QStringLiteral("Annual maintenance contract - haematology analyser")) != nullptr; });
    check(++n, QStringLiteral("income_expense"));
    checkDialog(++n, QStringLiteral("expense_dialog"), find(QStringLiteral("expensesAddExpense")),
                QStringLiteral("expenseDialog"));
    goTo(ShellPage::referralDoctors);
    waitFor([&] { return findText(kLongDoctor) != nullptr; });
    check(++n, QStringLiteral("doctors"));
    checkDialog(++n, QStringLiteral("doctor_form"), find(QStringLiteral("doctorsAdd")),
                QStringLiteral("doctorFormDialog"));
    if (QWidget *tab = find(QStringLiteral("tab_") + DoctorsScreenState::kCommissionsTab)) {
      click(tab);
      waitFor([&] { return find(QStringLiteral("commissionRow")) != nullptr; });
      check(++n, QStringLiteral("ledger"));
      checkDialog(++n, QStringLiteral("payout"), need(QStringLiteral("commissionPay")),
                  QStringLiteral("disburseDialog"));
    }
    goTo(ShellPage::testMaster);
    check(++n, QStringLiteral("test_master"));
    goTo(ShellPage::testCategory);
    check(++n, QStringLiteral("test_category"));
    goTo(ShellPage::testList);
    check(++n, QStringLiteral("test_list"));
    goTo(ShellPage::sampleTracking);
    check(++n, QStringLiteral("samples"));
    goTo(ShellPage::inventory);
    waitFor([&] { return findText(kLongItem) != nullptr; });
    check(++n, QStringLiteral("inventory"));
    checkDialog(++n, QStringLiteral("inventory_item"), find(QStringLiteral("inventoryAddItem")),
                QStringLiteral("inventoryItemDialog"));
    checkDialog(++n, QStringLiteral("stock_out"), find(QStringLiteral("inventoryStockOut")),
                QStringLiteral("stockMoveDialog"), [&](QDialog *dialog) {
                  // A long item name in the title does not widen the dialog past its fields.
                  auto *title = dialog->findChild<QWidget *>(QStringLiteral("recordDialogTitleBar"));
                  auto *body = dialog->findChild<QWidget *>(QStringLiteral("recordDialogBody"));
                  ASSERT_TRUE(title && body);
                  EXPECT_LE(title->width(), body->width() + 2)
                      << "title bar " << title->width() << " px, body " << body->width() << " px";
                });
    goTo(ShellPage::usersPermission);
    waitFor([&] { return findText(QStringLiteral("Harpreet Kaur Sandhu")) != nullptr; });
    check(++n, QStringLiteral("staff"));
    checkDialog(++n, QStringLiteral("staff_dialog"), find(QStringLiteral("staffAdd")), QStringLiteral("staffDialog"));
    goTo(ShellPage::settings);
    check(++n, QStringLiteral("settings"));
  }
}
