// The same working day with the network gone, driven only through the
// program's widgets: signed in online, the server stops; the receptionist
// registers a patient with three tests, the pathologist enters and verifies
// the findings, the rest of the bill is collected, a doctor is added and a
// commission paid out, an expense, a stock item with its movements and a
// staff member are recorded. The program is closed and started again, still
// offline; then the server comes back with the same lab and the queue goes
// out. The server's records must then be exactly what was done, each change
// applied once, and nothing may be left queued.
#include "ui/day/lab_day_fixture.h"

#include "models/number_text.h"
#include "pages/shell/shell_page.h"
#include "services/local_storage_service.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_text_field.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/reports_screen.h"
#include "ui/shell_screen.h"
#include "ui/entry/entry_billing_panel.h"
#include "ui/entry/entry_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <set>

using namespace std::chrono_literals;

namespace {

// The seeded catalogue: a CBC, a fasting sugar (70 - 110 mg/dL) and a TSH.
constexpr qint64 kCbc = 1, kSugar = 3, kTsh = 6;
constexpr double kBill = 350 + 100 + 400;
constexpr double kDiscount = 50, kPaidAtDesk = 300;
// The seeded referral doctor the patient comes from, and her older
// commission (10 % of the seeded first registration's 450).
constexpr qint64 kMeera = 1;

const QString kPatient = QStringLiteral("Sunita Offline");
const QString kDoctor = QStringLiteral("Dr. Offline Kulkarni");
const QString kExpense = QStringLiteral("Generator diesel");
const QString kItem = QStringLiteral("Urine Cups");
const QString kStaffName = QStringLiteral("Pooja Nair");
const QString kStaffEmail = QStringLiteral("pooja.offline@demo.lab");

std::set<qint64> idsOf(const Json &list) {
  std::set<qint64> ids;
  if (list.is_array())
    for (const Json &r : list) ids.insert(asInt(jsonAt(r, "id")));
  return ids;
}

// The records of `kind` in `after` that `before` did not hold.
QList<Json> added(const Json &before, const Json &after, const char *kind) {
  const std::set<qint64> old = idsOf(jsonAt(jsonAt(before, "lists"), kind));
  QList<Json> out;
  const Json &list = jsonAt(jsonAt(after, "lists"), kind);
  if (list.is_array())
    for (const Json &r : list)
      if (!old.count(asInt(jsonAt(r, "id")))) out << r;
  return out;
}

const Json *byId(const Json &state, const char *kind, qint64 id) {
  const Json &list = jsonAt(jsonAt(state, "lists"), kind);
  if (list.is_array())
    for (const Json &r : list)
      if (asInt(jsonAt(r, "id")) == id) return &r;
  return nullptr;
}

} // namespace

class LabDayOffline : public LabDayFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(stateDir.isValid());
    // The server keeps its lab on disk, so it comes back after the stop with
    // the sign-in the program saved and the records it already had.
    server.setStateFile(stateDir.filePath(QStringLiteral("lab.json")));
    screenshotPrefix = QStringLiteral("day_offline");
    LabDayFixture::SetUp();
  }

  // Chooses the dropdown's entry whose text starts with `text`, as a click
  // on the open list would.
  void chooseStarting(QWidget *dropdown, const QString &text) {
    auto *box = qobject_cast<ErpDropdownBase *>(dropdown);
    ASSERT_NE(box, nullptr) << "not a dropdown";
    QComboBox *combo = box->comboBox();
    for (int i = 0; i < combo->count(); ++i)
      if (combo->itemText(i).startsWith(text)) {
        choose(combo, combo->itemText(i));
        return;
      }
    FAIL() << "no entry starting with \"" << text.toStdString() << "\"";
  }

  // Clicks the line of the test list that names the catalogue test, so the
  // page's selection grows by it.
  void pickTest(TestEntryScreen *page, const QString &name, qint64 id) {
    auto *panel = page->findChild<TestEntryBillingPanel *>();
    ASSERT_NE(panel, nullptr);
    auto *search = need<QLineEdit>(QStringLiteral("entryTestSearch"));
    typeInto(search, name, true);
    const QAbstractItemModel *model = panel->testList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (!model->index(row, 0).data().toString().contains(name)) continue;
      QTest::mouseClick(panel->testList()->viewport(), Qt::LeftButton, {}, panel->lineRect(row).center());
      settle();
      if (page->state().selectedTestIds.contains(id)) break;
    }
    ASSERT_TRUE(page->state().selectedTestIds.contains(id)) << name.toStdString();
    typeInto(search, QString(), true);
  }

  ReportsScreen *reportsPage() const { return qobject_cast<ReportsScreen *>(currentPage()); }

  // The shown row named `rowName` with a label or button `partName` whose
  // text holds `text`.
  QWidget *rowWithLabel(const QString &rowName, const QString &partName, const QString &text) const {
    for (QWidget *row : all<QWidget>(rowName))
      for (QWidget *part : row->findChildren<QWidget *>(partName)) {
        const auto *label = qobject_cast<QLabel *>(part);
        const auto *button = qobject_cast<QAbstractButton *>(part);
        if ((label && label->text().contains(text)) || (button && button->text().contains(text))) return row;
      }
    return nullptr;
  }

  // The ids (`idProperty`) of the shown rows named `rowName` that show `text`.
  QList<qint64> rowIdsShowing(const QString &rowName, const char *idProperty, const QString &text) const {
    QList<qint64> ids;
    for (QWidget *row : all<QWidget>(rowName))
      if (rowWithLabelIn(row, text)) ids << row->property(idProperty).toLongLong();
    return ids;
  }
  static bool rowWithLabelIn(QWidget *row, const QString &text) {
    for (auto *l : row->findChildren<QLabel *>())
      if (l->isVisible() && l->text() == text) return true;
    return false;
  }

  QTemporaryDir stateDir;
};

TEST_F(LabDayOffline, TheDayWorkedOfflineReachesTheServerOnceAfterARestart) {
  QElapsedTimer run;
  run.start();

  // Signed in while the server answers; what the lab held before the day.
  startApp();
  signIn();
  // The shell shows while the sign-in still loads the lab's lists; the day
  // starts once it is done.
  ASSERT_TRUE(waitFor([&] { return !store().isBusy() && !store().doctors().isEmpty() && !store().tests().isEmpty(); }));
  const Json before = server.savedState();
  ASSERT_TRUE(before.is_object());
  const Json *oldCommission = nullptr;
  for (const Json &c : jsonAt(jsonAt(before, "lists"), "commissions"))
    if (asInt(jsonAt(c, "referral_doctor_id")) == kMeera) oldCommission = &c;
  ASSERT_NE(oldCommission, nullptr) << "the seeded lab has a commission for the doctor";
  const qint64 oldCommissionId = asInt(jsonAt(*oldCommission, "id"));
  const double oldCommissionAmount = asDouble(jsonAt(*oldCommission, "commission_amount"));
  qint64 dueReportId = 0; // the seeded registration with a balance of 200
  for (const Json &r : jsonAt(jsonAt(before, "lists"), "reports"))
    if (asDouble(jsonAt(r, "balance_due")) == 200) dueReportId = asInt(jsonAt(r, "id"));
  ASSERT_GT(dueReportId, 0);

  // The network goes.
  stopServer();

  // 2. Test Entry: a new patient with three tests, a discount and a part payment.
  goTo(ShellPage::testEntry);
  auto *entry = qobject_cast<TestEntryScreen *>(currentPage());
  ASSERT_NE(entry, nullptr);
  typeInto(need(QStringLiteral("entryPatientName")), kPatient);
  typeInto(need(QStringLiteral("entryMobile")), QStringLiteral("9811122233"));
  chooseStarting(need(QStringLiteral("entryReferredBy")), QStringLiteral("Dr. Meera Sharma"));
  pickTest(entry, QStringLiteral("Complete Blood Count"), kCbc);
  pickTest(entry, QStringLiteral("Blood Sugar Fasting"), kSugar);
  pickTest(entry, QStringLiteral("Thyroid Stimulating Hormone"), kTsh);
  typeInto(need(QStringLiteral("entryDiscount")), QStringLiteral("50"), true);
  typeInto(need(QStringLiteral("entryPaid")), QStringLiteral("300"), true);
  screenshot(2, QStringLiteral("test_entry"));
  click(QStringLiteral("entrySave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Saved Offline (Queued)"));

  // The Reports page opens the local report in the findings editor.
  ASSERT_TRUE(waitFor([&] { return reportsPage() && reportsPage()->editorReport().has_value(); }));
  const DiagnosticReportModel local = *reportsPage()->editorReport();
  EXPECT_LT(local.id, 0);
  EXPECT_TRUE(local.reportNumber.contains(QStringLiteral("-OFF-"))) << local.reportNumber.toStdString();
  EXPECT_EQ(local.items.size(), 3);

  // 3. Findings typed key by key; saved as completed, then verified.
  FindingsEditorView *editor = reportsPage()->findingsEditor();
  const QList<std::pair<qint64, QString>> values{
      {kCbc, QStringLiteral("13.2")}, {kSugar, QStringLiteral("136")}, {kTsh, QStringLiteral("2.1")}};
  for (const auto &[line, value] : values) {
    QLineEdit *field = editor->resultField(line);
    ASSERT_NE(field, nullptr) << "line " << line;
    typeInto(field, value, true);
  }
  chooseStarting(editor->findChild<QWidget *>(QStringLiteral("reportStage")), QStringLiteral("Completed"));
  screenshot(3, QStringLiteral("findings"));
  click(editor->saveButton());
  EXPECT_EQ(dismissAlert(), QStringLiteral("Findings Saved (Offline)"));
  chooseStarting(editor->findChild<QWidget *>(QStringLiteral("reportStage")), QStringLiteral("Verified"));
  typeInto(editor->findChild<QLineEdit *>(QStringLiteral("signatoryField")), QStringLiteral("Dr. Kavita Iyer"), true);
  click(editor->saveButton());
  EXPECT_EQ(dismissAlert(), QStringLiteral("Findings Saved (Offline)"));

  // 5. A balance collected from the directory. A report made offline offers
  // no collection until the server has it (its row and the editor hide the
  // action), so the desk collects another patient's due now and this
  // patient's after the sync.
  click(QStringLiteral("reportsDirectoryButton"));
  QWidget *row = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (row = rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportNumber"), local.reportNumber));
  }));
  EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("reportCollect")), nullptr);
  ASSERT_TRUE(waitFor([&] {
    return (row = rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportPatient"),
                               QStringLiteral("Anita Desai")));
  }));
  click(row->findChild<QWidget *>(QStringLiteral("reportCollect")));
  ASSERT_NE(openDialogNamed(QStringLiteral("collectPaymentDialog")), nullptr);
  EXPECT_EQ(need<ErpTextField>(QStringLiteral("collectPaymentAmount"))->text(), QStringLiteral("200"));
  click(QStringLiteral("collectPaymentRecord"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Payment Recorded (Offline)"));
  screenshot(5, QStringLiteral("reports"));

  // 6. A new referral doctor; the older commission of the patient's doctor paid out.
  goTo(ShellPage::referralDoctors);
  click(QStringLiteral("doctorsAdd"));
  ASSERT_NE(openDialogNamed(QStringLiteral("doctorFormDialog")), nullptr);
  typeInto(need(QStringLiteral("doctorNameEdit")), kDoctor);
  typeInto(need(QStringLiteral("doctorPctEdit")), QStringLiteral("12"), true);
  click(QStringLiteral("doctorSave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Doctor Added (Offline)"));
  QWidget *meera = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget *r : all<QWidget>(QStringLiteral("doctorRow")))
      if (r->property("doctorId").toLongLong() == kMeera) meera = r;
    return meera != nullptr;
  }));
  click(meera->findChild<QWidget *>(QStringLiteral("doctorPay")));
  ASSERT_NE(openDialogNamed(QStringLiteral("disburseDialog")), nullptr);
  typeInto(need(QStringLiteral("disburseAmountEdit")), NumberText::fixed(oldCommissionAmount, 2), true);
  click(QStringLiteral("disburseSubmit"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Commission Payout Saved (Offline)"));
  screenshot(6, QStringLiteral("doctors"));

  // 7. An expense; a stock item received and used; a staff member.
  goTo(ShellPage::incomeExpense);
  click(QStringLiteral("expensesAddExpense"));
  ASSERT_NE(openDialogNamed(QStringLiteral("expenseDialog")), nullptr);
  typeInto(need(QStringLiteral("expenseTitleEdit")), kExpense);
  typeInto(need(QStringLiteral("expenseAmountEdit")), QStringLiteral("1250.75"), true);
  click(QStringLiteral("expenseSave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Expense Recorded (Offline)"));
  screenshot(7, QStringLiteral("expenses"));

  goTo(ShellPage::inventory);
  click(QStringLiteral("inventoryAddItem"));
  ASSERT_NE(openDialogNamed(QStringLiteral("inventoryItemDialog")), nullptr);
  typeInto(need(QStringLiteral("inventoryItemNameEdit")), kItem);
  typeInto(need(QStringLiteral("inventoryItemStockEdit")), QStringLiteral("40"), true);
  click(QStringLiteral("inventoryItemSave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Inventory Item Saved (Offline)"));
  click(QStringLiteral("inventoryStockIn")); // the new item heads the list
  ASSERT_NE(openDialogNamed(QStringLiteral("stockMoveDialog")), nullptr);
  typeInto(need(QStringLiteral("stockMoveQuantityEdit")), QStringLiteral("25"), true);
  click(QStringLiteral("stockMoveRecord"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Stock Updated (Offline)"));
  click(QStringLiteral("inventoryStockOut"));
  ASSERT_NE(openDialogNamed(QStringLiteral("stockMoveDialog")), nullptr);
  typeInto(need(QStringLiteral("stockMoveQuantityEdit")), QStringLiteral("6"), true);
  click(QStringLiteral("stockMoveRecord"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Stock Updated (Offline)"));
  screenshot(8, QStringLiteral("inventory"));

  goTo(ShellPage::usersPermission);
  click(QStringLiteral("staffAdd"));
  ASSERT_NE(openDialogNamed(QStringLiteral("staffDialog")), nullptr);
  typeInto(need(QStringLiteral("staffFormNameEdit")), kStaffName);
  typeInto(need(QStringLiteral("staffFormEmailEdit")), kStaffEmail);
  typeInto(need(QStringLiteral("staffFormPhoneEdit")), QStringLiteral("9822000111"));
  typeInto(need(QStringLiteral("staffFormPasswordEdit")), QStringLiteral("Temp#2026"));
  click(QStringLiteral("staffCreate"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Staff Member Saved (Offline)"));
  screenshot(9, QStringLiteral("staff"));

  // Eleven changes wait: the entry, two findings, a payment, a doctor, a
  // payout, an expense, an item, two movements and a staff member.
  EXPECT_EQ(store().pendingQueueCount(), 11);
  QStringList queued;
  for (const OfflineQueueAction &a : store().pendingQueue()) queued << a.type;
  std::cout << "[ day ] queued: " << queued.join(QStringLiteral(", ")).toStdString() << std::endl;

  // The program is closed and started again on the same folder, still
  // offline; its heartbeat comes often now, so the server's return is
  // noticed at once.
  limits.heartbeatInterval = 300ms;
  restartApp();
  ASSERT_EQ(app().viewKind(), QorLabErpApp::ViewKind::main) << "the saved sign-in restores";
  EXPECT_TRUE(store().isOffline());
  EXPECT_EQ(store().pendingQueueCount(), 11);
  goTo(ShellPage::reports);
  EXPECT_TRUE(waitFor([&] {
    return rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportNumber"), local.reportNumber);
  })) << "the offline report is still listed after the restart";
  EXPECT_NE(findText(QStringLiteral("Sync 11 Queued")), nullptr) << "the shell's chip counts the queue";
  screenshot(10, QStringLiteral("restarted_offline"));

  // The pathologist has the local report open again when the server comes
  // back with the same lab; the next heartbeat sends the queue.
  row = rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportNumber"), local.reportNumber);
  ASSERT_NE(row, nullptr);
  click(row->findChild<QWidget *>(QStringLiteral("reportFindings")));
  ASSERT_TRUE(waitFor([&] { return reportsPage()->editorReport() && reportsPage()->editorReport()->id == local.id; }));
  ASSERT_TRUE(startServer()) << server.error().toStdString();
  EXPECT_EQ(dismissAlert(30000), QStringLiteral("Cloud Sync Complete"));
  ASSERT_TRUE(waitFor([&] { return store().pendingQueueCount() == 0 && !store().isReplaying(); }));
  EXPECT_FALSE(store().isOffline());
  EXPECT_TRUE(waitFor([&] { return !findText(QStringLiteral("Sync 11 Queued")); }));

  // The open editor moves to the server's report: its lines are the
  // server's and what is typed now is saved there.
  EXPECT_TRUE(waitFor([&] { return reportsPage()->editorReport() && reportsPage()->editorReport()->id > 0; }))
      << "the editor still shows report " << reportsPage()->editorReport()->id;
  EXPECT_GT(reportsPage()->editorReport()->items.size(), 3) << "the server's CBC comes as its parameters";
  screenshot(11, QStringLiteral("synced_editor"));
  click(QStringLiteral("reportsDirectoryButton"));

  // The directory shown all along now lists the server's report in place of
  // the local one, and its balance can be collected.
  const QList<Json> synced = added(before, server.savedState(), "reports");
  ASSERT_EQ(synced.size(), 1);
  const QString serverNumber = asStr(jsonAt(synced[0], "report_number"));
  ASSERT_TRUE(waitFor([&] {
    return (row = rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportNumber"), serverNumber));
  })) << serverNumber.toStdString();
  EXPECT_FALSE(rowWithLabel(QStringLiteral("reportRow"), QStringLiteral("reportNumber"), local.reportNumber))
      << "the local copy is gone";
  click(row->findChild<QWidget *>(QStringLiteral("reportCollect")));
  ASSERT_NE(openDialogNamed(QStringLiteral("collectPaymentDialog")), nullptr);
  EXPECT_EQ(need<ErpTextField>(QStringLiteral("collectPaymentAmount"))->text(), QStringLiteral("500"));
  click(QStringLiteral("collectPaymentRecord"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Payment Recorded"));
  screenshot(12, QStringLiteral("collected_after_sync"));

  // Each page shows the day's record once, under the server's id.
  const Json now = server.savedState();
  struct Shown {
    ShellPage page;
    const char *row, *idProperty, *kind, *field;
    QString text;
  };
  const Shown shownPages[] = {
      {ShellPage::referralDoctors, "doctorRow", "doctorId", "doctors", "name", kDoctor},
      {ShellPage::incomeExpense, "entryRow", "entryId", "expenses", "title", kExpense},
      {ShellPage::inventory, "inventoryItemRow", "itemId", "inventory", "name", kItem},
      {ShellPage::usersPermission, "staffRow", "staffId", "staff", "name", kStaffName},
  };
  for (const Shown &shown : shownPages) {
    QList<qint64> serverIds;
    for (const Json &r : added(before, now, shown.kind))
      if (asStr(jsonAt(r, shown.field)) == shown.text) serverIds << asInt(jsonAt(r, "id"));
    ASSERT_EQ(serverIds.size(), 1) << shown.kind;
    goTo(shown.page);
    EXPECT_TRUE(waitFor([&] {
      return rowIdsShowing(QString::fromLatin1(shown.row), shown.idProperty, shown.text) == serverIds;
    })) << shown.kind
        << ": shown under " << rowIdsShowing(QString::fromLatin1(shown.row), shown.idProperty, shown.text).size()
        << " row(s), first id " << rowIdsShowing(QString::fromLatin1(shown.row), shown.idProperty, shown.text).value(0)
        << ", server id " << serverIds[0];
  }

  // No record made offline is left in the program's lists.
  auto localIds = [](const auto &list) {
    int n = 0;
    for (const auto &r : list) n += r.id < 0;
    return n;
  };
  EXPECT_EQ(localIds(store().patients()) + localIds(store().reports()) + localIds(store().doctors()) +
                localIds(store().commissions()) + localIds(store().inventoryItems()) + localIds(store().stockLogs()) +
                localIds(store().expenses()) + localIds(store().allStaff()),
            0);

  // ---- The server's records equal what was done ----------------------------
  const Json after = server.savedState();

  const QList<Json> patients = added(before, after, "patients");
  ASSERT_EQ(patients.size(), 1);
  const Json &patient = patients[0];
  EXPECT_EQ(asStr(jsonAt(patient, "name")), kPatient);
  EXPECT_EQ(asStr(jsonAt(patient, "phone")), QStringLiteral("9811122233"));

  const QList<Json> reports = added(before, after, "reports");
  ASSERT_EQ(reports.size(), 1);
  const Json &report = reports[0];
  EXPECT_EQ(asInt(jsonAt(report, "patient_id")), asInt(jsonAt(patient, "id")));
  EXPECT_EQ(asStr(jsonAt(report, "referred_by")), QStringLiteral("Dr. Meera Sharma"));
  EXPECT_EQ(asStr(jsonAt(report, "status")), QStringLiteral("verified"));
  EXPECT_EQ(asStr(jsonAt(report, "verified_by_name")), QStringLiteral("Dr. Kavita Iyer"));
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(report, "total_amount")), kBill);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(report, "discount_amount")), kDiscount);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(report, "paid_amount")), kBill - kDiscount);
  EXPECT_EQ(asStr(jsonAt(report, "payment_status")), QStringLiteral("paid"));
  // The server reports the CBC as its parameters; offline the panel was one
  // line, and what was typed there lands on the panel's first parameter.
  // Every other line is still to be entered.
  std::map<QString, std::pair<QString, bool>> results;
  for (const Json &item : jsonAt(report, "items")) {
    const QString value = asStr(jsonAt(item, "result_value"));
    if (!value.isEmpty() || asBool(jsonAt(item, "is_abnormal")))
      results[asStr(jsonAt(item, "test_name"))] = {value, asBool(jsonAt(item, "is_abnormal"))};
  }
  const std::map<QString, std::pair<QString, bool>> expectedResults{
      {QStringLiteral("Hemoglobin (Hb)"), {QStringLiteral("13.2"), false}},
      {QStringLiteral("Blood Sugar Fasting"), {QStringLiteral("136"), true}},
      {QStringLiteral("Thyroid Stimulating Hormone"), {QStringLiteral("2.1"), false}}};
  EXPECT_EQ(results, expectedResults);

  // The payout settled the older commission; the new report earned its own.
  const Json *paidCommission = byId(after, "commissions", oldCommissionId);
  ASSERT_NE(paidCommission, nullptr);
  EXPECT_EQ(asStr(jsonAt(*paidCommission, "status")), QStringLiteral("paid"));
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(*paidCommission, "paid_amount")), oldCommissionAmount);
  const QList<Json> commissions = added(before, after, "commissions");
  ASSERT_EQ(commissions.size(), 1);
  EXPECT_EQ(asInt(jsonAt(commissions[0], "diagnostic_report_id")), asInt(jsonAt(report, "id")));
  EXPECT_EQ(asStr(jsonAt(commissions[0], "status")), QStringLiteral("pending"));
  const Json &payouts = jsonAt(jsonAt(after, "lists"), "transactions");
  const auto beforePayouts = jsonAt(jsonAt(before, "lists"), "transactions").size();
  ASSERT_EQ(payouts.size(), beforePayouts + 1);
  EXPECT_EQ(asInt(jsonAt(payouts.at(0), "commission_id")), oldCommissionId);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(payouts.at(0), "amount")), oldCommissionAmount);

  const QList<Json> doctors = added(before, after, "doctors");
  ASSERT_EQ(doctors.size(), 1);
  EXPECT_EQ(asStr(jsonAt(doctors[0], "name")), kDoctor);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(doctors[0], "commission_percentage")), 12);

  const QList<Json> expenses = added(before, after, "expenses");
  ASSERT_EQ(expenses.size(), 1);
  EXPECT_EQ(asStr(jsonAt(expenses[0], "title")), kExpense);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(expenses[0], "amount")), 1250.75);

  const QList<Json> items = added(before, after, "inventory");
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(asStr(jsonAt(items[0], "name")), kItem);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(items[0], "current_stock")), 40 + 25 - 6);
  const QList<Json> movements = added(before, after, "stock_logs");
  ASSERT_EQ(movements.size(), 2);
  QStringList moves;
  for (const Json &m : movements) {
    EXPECT_EQ(asInt(jsonAt(m, "inventory_item_id")), asInt(jsonAt(items[0], "id")));
    moves << asStr(jsonAt(m, "type")) + QLatin1Char(' ') + QString::number(asDouble(jsonAt(m, "quantity")));
  }
  EXPECT_EQ(moves, (QStringList{QStringLiteral("stock_out 6"), QStringLiteral("stock_in 25")}));

  const QList<Json> staff = added(before, after, "staff");
  ASSERT_EQ(staff.size(), 1);
  EXPECT_EQ(asStr(jsonAt(staff[0], "name")), kStaffName);
  EXPECT_EQ(asStr(jsonAt(staff[0], "email")), kStaffEmail);

  // Each change was applied once and arrived once.
  std::set<std::string> oldKeys;
  for (const Json &k : jsonAt(before, "answered_keys")) oldKeys.insert(asStr(jsonAt(k, "key")).toStdString());
  QStringList requests;
  for (const Json &k : jsonAt(after, "answered_keys")) {
    if (oldKeys.count(asStr(jsonAt(k, "key")).toStdString())) continue;
    const QString request = asStr(jsonAt(k, "request"));
    if (request.startsWith(QStringLiteral("POST /desktop/"))) continue; // sign-in and beats
    requests << request;
    EXPECT_EQ(asInt(jsonAt(k, "hits")), 1) << request.toStdString() << " arrived more than once";
  }
  const QString reportPath = QStringLiteral("/reports/%1").arg(asInt(jsonAt(report, "id")));
  EXPECT_EQ(
      requests,
      (QStringList{QStringLiteral("POST /test-entry"), QStringLiteral("PUT ") + reportPath + QStringLiteral("/results"),
                   QStringLiteral("PUT ") + reportPath + QStringLiteral("/results"),
                   QStringLiteral("PUT /reports/%1/payment").arg(dueReportId), QStringLiteral("POST /doctors"),
                   QStringLiteral("POST /doctors/%1/disburse").arg(kMeera), QStringLiteral("POST /expenses"),
                   QStringLiteral("POST /inventory/items"), QStringLiteral("POST /inventory/stock-in"),
                   QStringLiteral("POST /inventory/stock-out"), QStringLiteral("POST /staff"),
                   // collected online after the sync
                   QStringLiteral("PUT ") + reportPath + QStringLiteral("/payment")}));
  const Json *collected = byId(after, "reports", dueReportId);
  ASSERT_NE(collected, nullptr);
  EXPECT_EQ(asStr(jsonAt(*collected, "payment_status")), QStringLiteral("paid"));

  // Nothing is left queued, on disk either.
  EXPECT_EQ(store().pendingQueueCount(), 0);
  QFile queueFile(dataFolder() + QStringLiteral("/offline_queue.json"));
  if (queueFile.open(QIODevice::ReadOnly)) {
    EXPECT_EQ(parseJson(queueFile.readAll()), Json::array());
  }

  std::cout << "[ day ] offline run took " << run.elapsed() << " ms" << std::endl;
}
