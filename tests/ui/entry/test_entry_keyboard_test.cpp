// The counter's keyboard road through Test Entry, with real key presses on
// whatever holds the focus: the patient, then the test search and the list
// (one Tab stop: arrows move, Space ticks, each line read by its name and
// price), the discount chips (one stop as well), then the bill in order,
// then the saves; Enter in the payment row saves only a form that can go.
// "Add" (a referral doctor), "Auto" and "Full" wait after the saves.
#include "test_entry_fixture.h"
#include "support/catalog_builders.h"
#include "theme/erp_dropdown.h"
#include "ui/entry/entry_billing_panel.h"

#include <QAccessible>
#include <QComboBox>
#include <iostream>

class TestEntryKeyboardTest : public TestEntryFixture {
protected:
  void SetUp() override {
    TestEntryFixture::SetUp();
    QList<TestCatalogItem> catalog{catalogbuild::test(3, "CBC", "Complete Blood Count", "Haematology", 300),
                                   catalogbuild::test(7, "LFT", "Liver Function Test", "Biochemistry", 450)};
    // The demo lab's size: the walk must not grow with the catalogue.
    for (int i = 0; i < 14; ++i)
      catalog << catalogbuild::test(20 + i, "T", "Panel Test", i % 2 ? "Serology" : "Hormones", 100 + i);
    ErpStoreTestAccess::setTests(*store, catalog);
    server.on("POST", "/api/v1/test-entry",
              TestServer::json(200, {{"message", "Test entry created."},
                                     {"report", {{"id", 5}, {"report_number", "REP-0005"}}},
                                     {"patient", {{"id", 90}, {"name", "Ravi"}}}}));
  }
  static QWidget *focused() { return QApplication::focusWidget(); }
  static QString focusName() {
    QWidget *w = focused();
    if (!w) return QStringLiteral("<none>");
    // A composite (a selector, a notes box) stands for the inner box it hands its focus to.
    while (w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
    return w->objectName();
  }
  static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget *w = focused();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(key), mods);
    QApplication::processEvents();
  }
  // Tabs on until the named widget holds the focus; the names passed on the
  // way are kept. Fails after `limit` presses.
  QStringList tabTo(const QString &name, int limit = 40) {
    QStringList passed;
    for (int i = 0; i < limit && focusName() != name; ++i) {
      press(Qt::Key_Tab);
      passed << focusName();
    }
    EXPECT_EQ(focusName(), name) << "passed: " << passed.join(QStringLiteral(", ")).toStdString();
    return passed;
  }
  static QString accessibleCurrentLine(QListView *list) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    if (!a || !a->tableInterface()) return {};
    const QModelIndex current = list->currentIndex();
    QAccessibleInterface *cell = a->tableInterface()->cellAt(current.row(), 0);
    return cell ? cell->text(QAccessible::Name) : QString();
  }
};

TEST_F(TestEntryKeyboardTest, FromTheNameToASavedEntryWithADiscountAndAPartPayment) {
  open();
  QLineEdit *name = edit(QStringLiteral("entryPatientName"));
  name->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(focused(), QStringLiteral("Ravi Kumar"));

  // The patient, sample and notes fields, then the test search: no save
  // button and no bill field on the way.
  const QStringList patientPart = tabTo(QStringLiteral("entryTestSearch"));
  for (const QString &early :
       {QStringLiteral("entrySave"), QStringLiteral("entrySavePrintBill"), QStringLiteral("entryClear"),
        QStringLiteral("entryDiscount"), QStringLiteral("entryPaid")})
    EXPECT_FALSE(patientPart.contains(early)) << early.toStdString();
  EXPECT_TRUE(patientPart.contains(QStringLiteral("entryGender")));
  EXPECT_TRUE(patientPart.contains(QStringLiteral("entryClinicalNotes")) ||
              patientPart.contains(QStringLiteral("entryCaseHistory")));

  // The list is the next stop; it starts on the first test, read by name and price.
  press(Qt::Key_Tab);
  ASSERT_EQ(focusName(), QStringLiteral("entryTestList"));
  auto *list = find<QListView>(QStringLiteral("entryTestList"));
  const QString first = accessibleCurrentLine(list);
  EXPECT_TRUE(first.contains(QStringLiteral("Complete Blood Count")) || first.contains(QStringLiteral("Panel Test")) ||
              first.contains(QStringLiteral("Liver Function Test")))
      << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("₹"))) << first.toStdString();
  EXPECT_TRUE(first.endsWith(QStringLiteral("not selected"))) << first.toStdString();
  // Down to the CBC line (groups sort by name: Biochemistry, Haematology, ...).
  for (int i = 0; i < 12 && !accessibleCurrentLine(list).startsWith(QStringLiteral("Complete Blood Count")); ++i)
    press(Qt::Key_Down);
  ASSERT_TRUE(accessibleCurrentLine(list).startsWith(QStringLiteral("Complete Blood Count")));
  EXPECT_TRUE(accessibleCurrentLine(list).contains(QStringLiteral("₹300")));
  press(Qt::Key_Space);
  EXPECT_EQ(page->state().selectedTestIds, QList<qint64>{3});
  EXPECT_TRUE(accessibleCurrentLine(list).endsWith(QStringLiteral(", selected")));
  EXPECT_EQ(focusName(), QStringLiteral("entryTestList")) << "ticking keeps the place";

  // One Tab leaves the list, whatever its length; the bill's fields follow in order.
  const QStringList billPart = tabTo(QStringLiteral("entryDiscount"), 12);
  ASSERT_FALSE(billPart.isEmpty());
  EXPECT_NE(billPart.first(), QStringLiteral("entryTestList"));
  EXPECT_FALSE(billPart.contains(QStringLiteral("entrySave")));
  QTest::keyClicks(focused(), QStringLiteral("50"));
  press(Qt::Key_Tab);
  EXPECT_EQ(focusName(), QStringLiteral("entryDiscountReason"));
  press(Qt::Key_Tab);
  EXPECT_EQ(focusName(), QStringLiteral("entryDiscountGivenBy"));
  QTest::keyClicks(focused(), QStringLiteral("Dr Rao"));
  EXPECT_EQ(
      tabTo(QStringLiteral("entryPaid"), 6),
      (QStringList{QStringLiteral("entrySurcharge"), QStringLiteral("entryRoundOff"), QStringLiteral("entryPaid")}));
  static_cast<QLineEdit *>(focused())->selectAll(); // the paid box holds the net amount; it is typed over
  QTest::keyClicks(focused(), QStringLiteral("100"));
  EXPECT_EQ(tabTo(QStringLiteral("entryPaymentMode"), 3), (QStringList{QStringLiteral("entryPaymentMode")}));
  // After the bill: the saves.
  press(Qt::Key_Tab);
  EXPECT_EQ(focusName(), QStringLiteral("entrySave"));

  // Enter in the payment row saves what was typed, once.
  static_cast<QLineEdit *>(edit(QStringLiteral("entryPaid")))->setFocus(Qt::BacktabFocusReason);
  press(Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  const auto posted = server.requests("POST", "/api/v1/test-entry");
  ASSERT_EQ(posted.size(), 1u);
  const Json body = posted[0].json();
  EXPECT_EQ(body["patient_name"], "Ravi Kumar");
  EXPECT_EQ(body["test_ids"].dump(), "[3]");
  EXPECT_EQ(body["discount_amount"].dump(), "50.0");
  EXPECT_EQ(body["discount_given_by"], "Dr Rao");
  EXPECT_EQ(body["paid_amount"].dump(), "100.0");
}

TEST_F(TestEntryKeyboardTest, EnterSavesNothingFromAFormThatCannotGoOrFromOtherFields) {
  open();
  // A name and no test: Enter in the paid box raises no check and sends nothing.
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi"));
  QTest::keyClick(edit(QStringLiteral("entryPatientName")), Qt::Key_Return);
  edit(QStringLiteral("entryPaid"))->setFocus();
  QTest::keyClick(edit(QStringLiteral("entryPaid")), Qt::Key_Return);
  auto *mode = find<ErpDropdownBase>(QStringLiteral("entryPaymentMode"));
  mode->comboBox()->setFocus();
  QTest::keyClick(mode->comboBox(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(store->lastAlert().has_value());
  // A test ticked: Enter in a patient field still sends nothing.
  page->findChild<TestEntryBillingPanel *>()->clickLine(1, false); // line 1: CBC under HAEMATOLOGY
  ASSERT_EQ(page->state().selectedTestIds, QList<qint64>{3});
  QTest::keyClick(edit(QStringLiteral("entryMobile")), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(server.requests("POST", "/api/v1/test-entry").empty());
  EXPECT_TRUE(saved.isEmpty());
}

// The whole road as the counter walks it, every key a real press on the
// focused widget: the name typed, Tab on to the list, three tests ticked,
// a 10 % chip chosen with the arrows, a part payment typed, Enter. "Paid
// Amount" is at most 35 Tab presses from the name, the lab's collection
// centre selector included, and every stop on the way says what it is.
TEST_F(TestEntryKeyboardTest, ThreeTestsADiscountChipAndAPartPaymentWithinThirtyFiveTabs) {
  ErpStoreTestAccess::setBranches(*store, {BranchModel::fromJson({{"id", 1}, {"name", "Main Branch"}}),
                                           BranchModel::fromJson({{"id", 2}, {"name", "Koregaon Park"}})});
  open(std::nullopt, QSize(1280, 640));
  ASSERT_TRUE(find<QWidget>(QStringLiteral("entryBranch"))->isVisible());
  edit(QStringLiteral("entryPatientName"))->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(focused(), QStringLiteral("Lakshmi Narayanan"));

  int presses = 0;
  QStringList unnamed;
  const auto tabOn = [&](const QString &to, int limit) {
    for (int i = 0; i < limit && focusName() != to; ++i) {
      press(Qt::Key_Tab);
      ++presses;
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focused());
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) unnamed << focusName();
    }
    ASSERT_EQ(focusName(), to) << "after " << presses << " presses";
  };
  tabOn(QStringLiteral("entryTestList"), 40);
  // Three tests: CBC, LFT and the first panel test, by arrows and Space.
  auto *list = find<QListView>(QStringLiteral("entryTestList"));
  for (const QString &name :
       {QStringLiteral("Liver Function Test"), QStringLiteral("Complete Blood Count"), QStringLiteral("Panel Test")}) {
    press(Qt::Key_Home);
    for (int i = 0; i < 24 && !accessibleCurrentLine(list).startsWith(name); ++i) press(Qt::Key_Down);
    ASSERT_TRUE(accessibleCurrentLine(list).startsWith(name)) << name.toStdString();
    press(Qt::Key_Space);
  }
  ASSERT_EQ(page->state().selectedTestIds.size(), 3);

  // The chips are one stop: Tab lands on one, the arrows reach "10%".
  press(Qt::Key_Tab);
  ++presses;
  EXPECT_EQ(focusName(), QStringLiteral("entryDiscountFlat"));
  for (int i = 0; i < 8 && focusName() != QStringLiteral("entryQuickDiscount10"); ++i) press(Qt::Key_Right);
  ASSERT_EQ(focusName(), QStringLiteral("entryQuickDiscount10"));
  press(Qt::Key_Space);
  EXPECT_TRUE(page->state().isPercentDiscount);
  EXPECT_EQ(page->state().discount, QStringLiteral("10"));
  // One Tab leaves the chips, whichever holds the focus.
  press(Qt::Key_Tab);
  ++presses;
  EXPECT_EQ(focusName(), QStringLiteral("entryDiscount"));
  tabOn(QStringLiteral("entryPaid"), 10);
  EXPECT_LE(presses, 35) << "Tab presses from the name to the paid amount";
  EXPECT_EQ(unnamed, QStringList()) << "stops a screen reader says nothing at";
  std::cout << "[ keys ] Tab presses from the name to the paid amount: " << presses << std::endl;

  // A part payment, typed over the net amount, and Enter saves.
  static_cast<QLineEdit *>(focused())->selectAll();
  QTest::keyClicks(focused(), QStringLiteral("500"));
  press(Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  const Json body = server.requests("POST", "/api/v1/test-entry").at(0).json();
  EXPECT_EQ(body["patient_name"], "Lakshmi Narayanan");
  EXPECT_EQ(body["test_ids"].size(), 3u);
  // 300 + 450 + 100 less 10 %.
  EXPECT_EQ(body["discount_amount"].get<double>(), 85.0);
  EXPECT_EQ(body["paid_amount"].get<double>(), 500.0);
  EXPECT_EQ(body["branch_id"], 1);
}
