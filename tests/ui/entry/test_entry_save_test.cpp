// The test entry's billing panel and save against the real store and the
// loopback server: the paid box under changing tests, the discount prompt,
// the checks that send nothing, the exact bodies, printing and its failure,
// and an offline save replayed later.
#include "support/fake_handoff.h"
#include "support/catalog_builders.h"
#include "test_entry_fixture.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_multiline_field.h"
#include "ui/entry/entry_billing_panel.h"
#include "ui/whole_text.h"

#include <QComboBox>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QFile>
#include <QUrl>

namespace {

// The server's answer to a saved entry. Only the report id varies; the total stays 750.5 whatever
// was ticked, so a test that cares about amounts has to read the body that was sent, not this
// reply.
Json savedAnswer(qint64 id) {
  return {{"message", "Test entry created."},
          {"report",
           {{"id", id},
            {"report_number", "REP-0005"},
            {"created_at", "2026-12-14T10:00:00.000"},
            {"total_amount", 750.5},
            {"barcode", ""}}},
          {"patient", {{"id", 90}, {"name", "Ravi Kumar"}}}};
}
} // namespace

// Runs the real page against a catalogue of two tests and a server route that accepts entries. A
// test opens the page, fills it through clicks and key presses, presses a save and waits for
// `saved` to grow; then it reads what the server received through entries() and what the store
// reports through its last alert or its queue.
class TestEntrySaveTest : public TestEntryFixture {
protected:
  // The fixture's own SetUp goes first because the store and server used here come from it. A test
  // that needs another answer registers the same route again before it saves, as the refused,
  // delayed and offline cases do.
  void SetUp() override {
    TestEntryFixture::SetUp();
    // One price is whole and the other ends in half a rupee, so the sums show both forms of an
    // amount: 300 alone reads "300" in the paid box, while 300 + 450.5 reads "750.50".
    ErpStoreTestAccess::setTests(*store, {catalogbuild::test(3, "CBC", "Complete Blood Count", "Haematology", 300),
                                          catalogbuild::test(7, "LFT", "Liver Function Test", "Biochemistry", 450.5)});
    server.on("POST", "/api/v1/test-entry", TestServer::json(200, savedAnswer(5)));
  }
  // Looked up afresh on each call, so it follows whichever page is open; the tests call open()
  // before they use it.
  TestEntryBillingPanel *panel() const { return page->findChild<TestEntryBillingPanel *>(); }
  // Lines: 0 HAEMATOLOGY, 1 CBC, 2 BIOCHEMISTRY, 3 LFT.
  void tick(int line) {
    // The click goes to the list's viewport, the widget whose coordinates lineRect() is used in.
    // It toggles: a second tick of the same line takes the test off again.
    QTest::mouseClick(panel()->testList()->viewport(), Qt::LeftButton, {}, panel()->lineRect(line).center());
  }
  QString shown(const QString &name) const { return find<QLabel>(name)->text(); }
  // Entries received since the last clearRequests(). A refused or dropped request is one of them
  // too, so this counts attempts, not successes.
  std::vector<TestServer::Request> entries() const { return server.requests("POST", "/api/v1/test-entry"); }
  // Waits for the discount prompt to be on screen and returns it. The lookup is repeated inside
  // the wait, since the dialog need not exist yet when the save click returns. If no prompt is
  // ever made the result is null, so callers assert on it before using it.
  QDialog *waitForPrompt() {
    QDialog *d = nullptr;
    testenv::waitUntil([&] {
      d = page->window()->findChild<QDialog *>(QStringLiteral("discountPrompt"));
      return d && d->isVisible();
    });
    return d;
  }
  // A patient with one test and "50" typed as the approver's name, saved:
  // the discount prompt that asks whether 50 was meant as the discount.
  QDialog *saveWithApproverFifty() {
    // Leaves the discount untouched: the prompt depends on a number in the approver's box while
    // the discount is still 0. Nothing has been sent when this returns, as the save is waiting for
    // the answer.
    open();
    type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi"));
    tick(1);
    type(QStringLiteral("entryDiscountGivenBy"), QStringLiteral("50"));
    click(QStringLiteral("entrySave"));
    return waitForPrompt();
  }
};

// Follows the paid box through its two modes: it copies the net amount until someone types in it,
// then keeps the typed text until "Full" is pressed.
TEST_F(TestEntrySaveTest, PaidKeepsWhatWasTypedWhileTheTestsChange) {
  open();
  tick(1);
  tick(3);
  QLineEdit *paid = edit(QStringLiteral("entryPaid"));
  // Nothing has been typed yet, so the box shows the net amount: 300 + 450.5 = 750.50.
  EXPECT_EQ(paid->text(), QStringLiteral("750.50"));
  EXPECT_EQ(shown(QStringLiteral("entryGrossTotal")), QStringLiteral("₹750.50"));
  EXPECT_EQ(shown(QStringLiteral("entryPaymentStatusLabel")), QStringLiteral("FULLY PAID"));
  paid->setFocus();
  paid->selectAll();
  QTest::keyClicks(paid, QStringLiteral("500"));
  // With 500 typed against 750.50 the balance is 250.50.
  EXPECT_EQ(shown(QStringLiteral("entryPaymentStatusLabel")), QStringLiteral("BALANCE DUE"));
  EXPECT_EQ(shown(QStringLiteral("entryPaymentStatusAmount")), QStringLiteral("₹250.50"));
  tick(3); // LFT off: net 300, the box keeps 500
  EXPECT_EQ(paid->text(), QStringLiteral("500"));
  EXPECT_EQ(shown(QStringLiteral("entryNetPayable")), QStringLiteral("₹300.00"));
  EXPECT_EQ(shown(QStringLiteral("entryPaymentStatusLabel")), QStringLiteral("FULLY PAID"));
  // The box may hold more than is owed, but the billing counts no more than the net amount: 500
  // typed against a net of 300 gives a paid amount of 300.
  EXPECT_DOUBLE_EQ(page->state().billing(store->tests()).paidAmount, 300);
  // "Full" writes the net amount and also lets the box follow it again. The 10 % chip then takes
  // 30 off 300, and the box moves to 270 without being touched.
  click(QStringLiteral("entryPaidFull"));
  EXPECT_EQ(paid->text(), QStringLiteral("300"));
  click(QStringLiteral("entryQuickDiscount10"));
  EXPECT_EQ(paid->text(), QStringLiteral("270")); // follows again
  EXPECT_EQ(shown(QStringLiteral("entryDiscountDeducted")), QStringLiteral("- ₹ 30.00"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("entrySelectedChip3"))->text(),
            QStringLiteral("Complete Blood Count · ₹300"));
  // LFT was unticked above, so its chip must be gone; here a null result is the one wanted.
  EXPECT_EQ(find<QPushButton>(QStringLiteral("entrySelectedChip7")), nullptr);
}

// The row counts include the group's heading: one matching test gives two rows, heading at 0 and
// test at 1.
TEST_F(TestEntrySaveTest, CategoryChipSearchAndSelectAll) {
  open();
  click(QStringLiteral("entryCategory1")); // "Haematology"
  EXPECT_EQ(panel()->testList()->model()->rowCount(), 2);
  const QRect link = panel()->headerLinkRect(0);
  // The link on the heading ticks the tests of its group, which here is CBC alone.
  QTest::mouseClick(panel()->testList()->viewport(), Qt::LeftButton, {}, link.center());
  EXPECT_EQ(page->state().selectedTestIds, QList<qint64>{3});
  // The category filter has to be lifted first: LFT is not in Haematology, so the search below
  // would find nothing while that chip is chosen.
  click(QStringLiteral("entryCategory0"));
  // The search matches the test's code and ignores case: "lft" finds the test whose code is "LFT".
  type(QStringLiteral("entryTestSearch"), QStringLiteral("lft"));
  EXPECT_EQ(panel()->testList()->model()->rowCount(), 2);
  EXPECT_EQ(panel()->testList()->model()->index(1, 0).data().toString(), QStringLiteral("Liver Function Test (LFT)"));
  type(QStringLiteral("entryTestSearch"), QStringLiteral("zzz"));
  EXPECT_TRUE(find(QStringLiteral("entryTestListEmpty"))->isVisible());
}

// The list and the chips are refreshed in place: a tick redraws its own line
// and its group's "Select All" link, and a chip that stays shows its test's
// new name and price.
TEST_F(TestEntrySaveTest, ATickRedrawsItsLineAndItsGroupsLinkAndAChipFollowsItsTest) {
  open();
  QAbstractItemModel *model = panel()->testList()->model();
  // The rows the model has announced as changed. Comparing the whole set shows both that the right
  // lines are redrawn and that no others are.
  QSet<int> told;
  QObject::connect(model, &QAbstractItemModel::dataChanged, page.get(),
                   [&](const QModelIndex &from, const QModelIndex &to) {
                     // One signal can cover a range of rows, so each row from first to last is
                     // noted.
                     for (int row = from.row(); row <= to.row(); ++row) told.insert(row);
                   });
  tick(1); // CBC: the whole Haematology group is now ticked
  // Row 1 is the ticked test and row 0 its heading. The heading changes too because CBC is the
  // only test in its group, so one tick turns the link to "Unselect All".
  EXPECT_EQ(told, (QSet<int>{0, 1}));
  EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Haematology, Unselect All"));
  told.clear();
  // The same pair for the other group, this time from the link: heading 2 and test 3. It also
  // leaves LFT ticked, which the total further down counts on.
  QTest::mouseClick(panel()->testList()->viewport(), Qt::LeftButton, {}, panel()->headerLinkRect(2).center());
  EXPECT_EQ(told, (QSet<int>{2, 3}));
  QPushButton *cbc = find<QPushButton>(QStringLiteral("entrySelectedChip3"));
  ASSERT_NE(cbc, nullptr);

  // The catalogue arrives again with CBC renamed and repriced.
  ErpStoreTestAccess::setTests(*store, {catalogbuild::test(3, "CBC", "Full Blood Count", "Haematology", 320),
                                        catalogbuild::test(7, "LFT", "Liver Function Test", "Biochemistry", 450.5)});
  // The page is already open, so the new catalogue is announced to it; the result is waited for,
  // not read at once.
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return cbc->text() == QStringLiteral("Full Blood Count · ₹320"); }))
      << cbc->text().toStdString();
  // It must be the very same button, not a new one with the same name: a rebuilt chip would lose
  // the focus and leave `cbc` pointing at a deleted widget.
  EXPECT_EQ(find<QPushButton>(QStringLiteral("entrySelectedChip3")), cbc);
  EXPECT_EQ(cbc->accessibleName(), QStringLiteral("Remove Full Blood Count"));
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Full Blood Count (CBC)"));
  // The selection holds test ids, so both tests stay ticked and the new price counts: 320 + 450.50
  // = 770.50.
  EXPECT_EQ(shown(QStringLiteral("entryGrossTotal")), QStringLiteral("₹770.50"));

  click(QStringLiteral("entrySelectedChip7")); // LFT off: its line and its group's link again
  EXPECT_EQ(page->state().selectedTestIds, QList<qint64>{3});
  // Waited for, because the chip need not be gone the moment its own click returns.
  EXPECT_TRUE(testenv::waitUntil([&] { return !find<QPushButton>(QStringLiteral("entrySelectedChip7")); }));
  EXPECT_EQ(model->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  EXPECT_EQ(model->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Biochemistry, Select All"));
}

// A long name takes a second line where the list is narrow (the side
// column) and one line where it is wide (under the form), however often the
// page changes between the two, and a renamed test is measured again.
TEST_F(TestEntrySaveTest, ALongTestNameWrapsByTheWidthItIsShownAt) {
  // Only the LFT name varies. CBC stays short and one line high, which makes it the yardstick for
  // the other.
  const auto catalogue = [](const char *name) {
    return QList<TestCatalogItem>{catalogbuild::test(3, "CBC", "Complete Blood Count", "Haematology", 300),
                                  catalogbuild::test(7, "LFT", name, "Biochemistry", 450.5)};
  };
  const char *longName = "Liver Function Test with Enzymes, Proteins and Bilirubin Fractions";
  ErpStoreTestAccess::setTests(*store, catalogue(longName));
  open();
  const auto taller = [&] {
    QApplication::processEvents();
    return panel()->lineRect(3).height() > panel()->lineRect(1).height();
  };
  // The second pass matters: a height remembered from the other width would get through the first
  // round and fail when the page comes back to a width it has already been shown at.
  for (int pass = 0; pass < 2; ++pass) {
    page->resize(1366, 768);
    EXPECT_TRUE(taller()) << "side column, pass " << pass;
    page->resize(880, 768);
    EXPECT_FALSE(taller()) << "under the form, pass " << pass;
  }
  page->resize(1366, 768);
  // The width stays the same from here on, so only the changed name can cause the new measurement.
  ErpStoreTestAccess::setTests(*store, catalogue("Liver Function Test"));
  ErpStoreTestAccess::notify(*store);
  EXPECT_TRUE(testenv::waitUntil([&] { return !taller(); })) << "renamed short";
  ErpStoreTestAccess::setTests(*store, catalogue(longName));
  ErpStoreTestAccess::notify(*store);
  EXPECT_TRUE(testenv::waitUntil([&] { return taller(); })) << "renamed long again";
}

TEST_F(TestEntrySaveTest, ChecksThatSendNothing) {
  open();
  // The sequence is noted before the click, so the check below asks whether a new alert was
  // raised, whatever came before.
  const qint64 alerts = store->alertSequence();
  click(QStringLiteral("entrySave"));
  EXPECT_TRUE(find(QStringLiteral("entryNameError"))->isVisible());
  EXPECT_EQ(store->alertSequence(), alerts); // the name message only

  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi"));
  // The name is now there, so the save gets as far as the next check. A missing name shows beside
  // its field; missing tests raise an alert.
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(store->lastAlert().has_value());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Select Tests"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Please select at least one diagnostic test."));
  // Lets anything already queued run, so a request on its way would have a chance to show up
  // before the lists are checked for being empty.
  QApplication::processEvents();
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(saved.isEmpty());
}

TEST_F(TestEntrySaveTest, MinimalNewPatientBodyThenResetAndHandOff) {
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("  Ravi Kumar "));
  // Ticked in reverse order on purpose: test_ids must come out as [7, 3], the order of ticking,
  // not that of the list or the ids.
  tick(3);
  tick(1);
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  ASSERT_EQ(entries().size(), 1u);
  // The defaults of an untouched form. The spaces around the name are trimmed, the branch is null
  // as the store has none, and the paid amount is the full 750.5 because the box was left to
  // follow the net.
  const Json expected = Json::parse(R"({
    "day_sr_no": 1, "title": "Mr.", "patient_name": "Ravi Kumar", "phone": "", "age": 30, "age_unit": "Years",
    "age_years": 30, "age_months": 0, "age_days": 0, "gender": "Male", "visit_type": "OPD / Walk-In",
    "source": "Inside", "sample_collection_status": "Collected at Lab", "sample_type": "Whole Blood / EDTA",
    "sample_collected_by": "User 70", "report_date": "2026-12-14", "report_time": "05:00 PM", "address": "",
    "referred_by": "Self", "clinical_notes": "", "is_emergency": false, "branch_id": null, "test_ids": [7, 3],
    "discount_amount": 0.0, "discount_reason": "", "surcharge_amount": 0.0, "round_off_amount": 0.0,
    "paid_amount": 750.5, "payment_mode": "Cash"})");
  // The texts are compared, not the values: as Json values 0 and 0.0 are equal, but their dumps
  // differ, so this also pins which amounts go out as decimals.
  EXPECT_EQ(entries()[0].json().dump(), expected.dump());
  EXPECT_EQ(saved[0].id, 5);
  // The form is ready for the next patient; Day Sr. moved on by one.
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QString());
  EXPECT_TRUE(page->state().selectedTestIds.isEmpty());
  EXPECT_EQ(edit(QStringLiteral("entryDaySr"))->text(), QStringLiteral("2"));
  EXPECT_EQ(edit(QStringLiteral("entryPaid"))->text(), QString());
}

// Every optional field is filled, so keys that the minimal body leaves out, such as area, tpa and
// case_history, must appear here. The patient's id and number travel along, which marks the visit
// as one of an existing patient.
TEST_F(TestEntrySaveTest, ExistingPatientEmergencyVisitWithEveryField) {
  // With a single branch in the store the entry carries its id, 11, though no branch is picked in
  // the form.
  BranchModel main;
  main.id = 11;
  ErpStoreTestAccess::setBranches(*store, {main});
  PatientModel asha;
  asha.id = 42;
  asha.patientId = QStringLiteral("QOR-P00042");
  asha.title = QStringLiteral("Mrs.");
  asha.name = QStringLiteral("Asha Rao");
  asha.phone = QStringLiteral("98765");
  asha.ageYears = 1;
  asha.ageMonths = 6;
  asha.gender = QStringLiteral("Female");
  asha.referredBy = QStringLiteral("Dr. Rao");
  open(asha);
  find<ErpDropdown<QString>>(QStringLiteral("entryVisitType"))->activate(2);    // Emergency
  find<ErpDropdown<QString>>(QStringLiteral("entrySource"))->activate(3);       // Camp
  find<ErpDropdown<QString>>(QStringLiteral("entryIdProofType"))->activate(2);  // PAN
  find<ErpDropdown<QString>>(QStringLiteral("entrySpecimenType"))->activate(2); // Urine
  const std::pair<const char *, const char *> typed[] = {
      {"entryArea", "Hebbal"},
      {"entryTpa", "Star"},
      {"entryHospitalName", "City Clinic"},
      {"entryBroker", "Agent K"},
      {"entryIdNumber", "ABCDE1234F"},
      {"entryHusbandName", "Kiran"},
      {"entryAddress", "12 MG Road"},
      {"entryLmpDate", "2026-11-01"},
      {"entryPregnancyWeeks", "6 Wks"},
      {"entryDiscountReason", "Staff"},
      {"entryDiscountGivenBy", "Dr. Admin"},
      {"entrySurcharge", "9.5"},
  };
  for (const auto &[name, text] : typed) type(QString::fromUtf8(name), QString::fromUtf8(text));
  // The two notes boxes are composites, so the keys go to the inner editor and not through type().
  QTest::keyClicks(find<ErpMultilineField>(QStringLiteral("entryClinicalNotes"))->edit(), QStringLiteral("Fasting"));
  QTest::keyClicks(find<ErpMultilineField>(QStringLiteral("entryCaseHistory"))->edit(), QStringLiteral("Diabetic"));
  tick(1);
  click(QStringLiteral("entryQuickDiscount5"));
  // Pressed after the discount and the surcharge are in: 300 less 5 % is 285, plus 9.5 is 294.5,
  // and rounding adds 0.5 to reach 295, which is also the paid amount.
  click(QStringLiteral("entryRoundOffAuto"));
  find<ErpDropdown<QString>>(QStringLiteral("entryPaymentMode"))->activate(3); // "Bank"
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  // The labels and the values sent can differ: the payment mode shown as "Bank" goes out as "Bank
  // Transfer". The visit type "Emergency" also sets is_emergency.
  const Json expected = Json::parse(R"({
    "existing_patient_id": 42, "uhid": "QOR-P00042", "day_sr_no": 1, "title": "Mrs.", "patient_name": "Asha Rao",
    "phone": "98765", "age": 1, "age_unit": "Years", "age_years": 1, "age_months": 6, "age_days": 0,
    "gender": "Female", "visit_type": "Emergency", "source": "Camp", "sample_collection_status": "Collected at Lab",
    "sample_type": "Urine", "sample_collected_by": "User 70", "report_date": "2026-12-14", "report_time": "05:00 PM",
    "address": "12 MG Road", "area": "Hebbal", "tpa": "Star", "hospital_name": "City Clinic",
    "id_proof_type": "PAN", "id_proof_number": "ABCDE1234F", "broker_name": "Agent K", "husband_name": "Kiran",
    "lmp_date": "2026-11-01", "pregnancy_weeks": "6 Wks", "referred_by": "Dr. Rao", "clinical_notes": "Fasting",
    "case_history": "Diabetic", "is_emergency": true, "branch_id": 11, "test_ids": [3], "discount_amount": 15.0,
    "discount_reason": "Staff", "discount_given_by": "Dr. Admin", "surcharge_amount": 9.5,
    "round_off_amount": 0.5, "paid_amount": 295.0, "payment_mode": "Bank Transfer"})");
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].json().dump(), expected.dump());
}

TEST_F(TestEntrySaveTest, DiscountPromptAppliesOrKeepsTheName) {
  QDialog *prompt = saveWithApproverFifty();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->findChild<QLabel *>(QStringLiteral("discountPromptMessage"))->text(),
            QStringLiteral("You entered \"50\" in \"Approved By (Name)\" while Discount Amount is 0.\n\n"
                           "Did you mean to apply ₹50 as the Discount Amount?"));
  auto *apply = prompt->findChild<QPushButton *>(QStringLiteral("discountPromptApply"));
  EXPECT_EQ(apply->text(), QStringLiteral("Apply ₹50 Discount"));
  // Applying moves the number from one box to the other: the discount becomes a flat 50, the
  // approver is emptied, and the paid box follows the net down to 300 - 50 = 250.
  QTest::mouseClick(apply, Qt::LeftButton);
  ASSERT_TRUE(
      testenv::waitUntil([this] { return edit(QStringLiteral("entryDiscount"))->text() == QStringLiteral("50"); }));
  EXPECT_EQ(edit(QStringLiteral("entryDiscountGivenBy"))->text(), QString());
  EXPECT_EQ(edit(QStringLiteral("entryPaid"))->text(), QStringLiteral("250"));
  EXPECT_FALSE(page->state().isPercentDiscount);
  QApplication::processEvents();
  EXPECT_TRUE(entries().empty()); // reviewed, then saved again

  // With the discount set no prompt; a fresh approver of 50 with no discount can be kept.
  edit(QStringLiteral("entryDiscount"))->selectAll();
  // The text was selected first, so this 0 replaces the 50. With the discount back at 0 and a
  // number as approver, the prompt is due again.
  type(QStringLiteral("entryDiscount"), QStringLiteral("0"));
  type(QStringLiteral("entryDiscountGivenBy"), QStringLiteral("50"));
  click(QStringLiteral("entrySave"));
  prompt = waitForPrompt();
  ASSERT_NE(prompt, nullptr);
  // Keeping the name goes straight on with the save; unlike applying, it needs no second press of
  // "Save Entry".
  QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("discountPromptKeep")), Qt::LeftButton);
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  const Json body = entries()[0].json();
  EXPECT_EQ(body["discount_amount"].dump(), "0.0");
  EXPECT_EQ(body["discount_given_by"], "50");
}

// The prompt's question is drawn whole over as many lines as it needs, not
// cut after its first words.
TEST_F(TestEntrySaveTest, TheDiscountPromptShowsItsWholeQuestion) {
  QDialog *prompt = saveWithApproverFifty();
  ASSERT_NE(prompt, nullptr);
  // The prompt must be laid out at its final width before its lines can be counted.
  QApplication::processEvents();
  auto *message = prompt->findChild<QLabel *>(QStringLiteral("discountPromptMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_GE(testenv::wrappedLineCount(*message), 4); // two paragraphs, the first over two lines
  EXPECT_TRUE(testenv::showsWholeText(message));
  saveScreenshot(*page->window(), QStringLiteral("test_entry_discount_prompt_1366x768"));
}

// The save buttons send one entry at a time: a double click on "Save Entry"
// and a press of "Save & Print Bill" while that save waits for the server
// give one entry, and the buttons are back once it is saved.
TEST_F(TestEntrySaveTest, ASecondPressOfAnySaveWhileOneRunsSendsNothing) {
  using namespace std::chrono_literals;
  // The delay keeps the first save under way while the further presses are made. With an instant
  // answer they might come after it and count as saves of their own.
  server.on("POST", "/api/v1/test-entry", TestServer::json(200, savedAnswer(5)).delayed(150ms));
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  auto *save = find<QPushButton>(QStringLiteral("entrySave"));
  auto *bill = find<QPushButton>(QStringLiteral("entrySavePrintBill"));
  QTest::mouseClick(save, Qt::LeftButton);
  QTest::mouseDClick(save, Qt::LeftButton); // the second press of a double click
  QTest::mouseRelease(save, Qt::LeftButton);
  // Read straight after the press: one running save locks the other save buttons too, not only the
  // one pressed.
  EXPECT_FALSE(bill->isEnabled());
  QTest::mouseClick(bill, Qt::LeftButton);
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  // The buttons may come back a little after the entry is reported as saved, so they are waited
  // for separately. The count of entries is taken only after that.
  ASSERT_TRUE(testenv::waitUntil([&] {
    QApplication::processEvents();
    return save->isEnabled() && bill->isEnabled();
  }));
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_EQ(saved.size(), 1);
}

// Scrolling the form with the pointer over its selectors ("Referred By",
// Title, Visit Type, the payment mode, ...) scrolls the page and changes
// none of them: the entry saved is the one entered.
TEST_F(TestEntrySaveTest, TheWheelOverItsSelectorsScrollsTheFormAndChangesNothing) {
  // Gives "Referred By" doctors to choose from; with no other choice a wheel turn could not change
  // it and the check would prove nothing.
  server.on("GET", "/api/v1/doctors",
            TestServer::json(200, {{"doctors", Json::array({{{"id", 1}, {"name", "Dr. Rao"}, {"is_active", true}},
                                                            {{"id", 2}, {"name", "Dr. Sen"}, {"is_active", true}}})}}));
  open();
  ASSERT_TRUE(testenv::waitUntil([this] { return store->doctors().size() == 2; }));
  QApplication::processEvents();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  // The form has to be taller than its view, or there would be nothing to scroll.
  ASSERT_GT(find<QScrollArea>(QStringLiteral("testEntryScroll"))->verticalScrollBar()->maximum(), 0);
  int wheeled = 0;
  for (ErpDropdownBase *selector : page->findChildren<ErpDropdownBase *>()) {
    // Selectors that are not on screen are passed over; the count after the loop makes sure enough
    // were really tried.
    if (!selector->isVisible()) continue;
    QComboBox *box = selector->comboBox();
    // The form and the bill scroll in columns of their own: the one around the selector.
    QScrollArea *area = nullptr;
    for (QWidget *up = selector->parentWidget(); up && !area; up = up->parentWidget())
      area = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(area, nullptr) << selector->objectName().toStdString();
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << selector->objectName().toStdString();
    // Back to the top for each selector, since an earlier one may have left the same column
    // scrolled to its end, where a further turn moves nothing.
    bar->setValue(0);
    for (int notch = 0; notch < 2; ++notch) {
      const QPointF pos(box->width() / 2.0, box->height() / 2.0);
      // An angle of -120 is one notch towards the user, which scrolls down. The event is sent to
      // the combo box itself; Qt hands a wheel event that its receiver ignores on to the parents,
      // and so to the scroll area.
      QWheelEvent wheel(pos, box->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(box, &wheel);
    }
    EXPECT_GT(bar->value(), 0) << selector->objectName().toStdString() << ": the form scrolls on";
    ++wheeled;
  }
  EXPECT_GE(wheeled, 6);
  click(QStringLiteral("entrySave"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  const Json body = entries()[0].json();
  // These are the values a fresh form starts with, so any selector that took a notch would show up
  // here.
  EXPECT_EQ(body["title"], "Mr.");
  EXPECT_EQ(body["gender"], "Male");
  EXPECT_EQ(body["visit_type"], "OPD / Walk-In");
  EXPECT_EQ(body["is_emergency"], false);
  EXPECT_EQ(body["referred_by"], "Self");
  EXPECT_EQ(body["source"], "Inside");
  EXPECT_EQ(body["sample_type"], "Whole Blood / EDTA");
  EXPECT_EQ(body["payment_mode"], "Cash");
}

TEST_F(TestEntrySaveTest, BillAndCaseSheetReachThePrintService) {
  ScopedFakeHandoff handoff;
  SampleTrackingModel sample;
  sample.id = 1;
  sample.barcode = QStringLiteral(" SMP-777 ");
  // Tied to the entry by the report id: the server answers with report 5, so this sample's barcode
  // is the one the bill should carry.
  sample.diagnosticReportId = 5;
  ErpStoreTestAccess::setSamples(*store, {sample});
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  click(QStringLiteral("entrySavePrintBill"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  // Read as soon as the save is reported, so the page must be handed to the system before that
  // report is made.
  QList<FakeHandoffCall> opened = handoff->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opened.size(), 1);
  const QString bill = opened[0].arguments.value(0);
  EXPECT_TRUE(bill.contains(QStringLiteral("/Bills/"))) << bill.toStdString();
  // The opener may be given a file URL or a plain path; both are turned into a path that can be
  // read.
  QFile billFile(bill.startsWith(QStringLiteral("file:")) ? QUrl(bill).toLocalFile() : bill);
  ASSERT_TRUE(billFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(billFile.readAll().contains("SMP-777")); // the report has none: its sample's

  type(QStringLiteral("entryPatientName"), QStringLiteral("Asha"));
  tick(3);
  click(QStringLiteral("entrySavePrintCaseSheet"));
  // Neither list is cleared after the first entry, so the second save brings both `saved` and the
  // opened pages to two.
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 2; }));
  opened = handoff->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[1].arguments.value(0).contains(QStringLiteral("/Reports/")))
      << opened[1].arguments.value(0).toStdString();
}

TEST_F(TestEntrySaveTest, AFailedPrintoutStillEndsTheSave) {
  ScopedFakeHandoff handoff;
  // A file where the documents folder should be: the bill cannot be written.
  QFile blocker(testenv::userProfileDir() + QStringLiteral("/Documents"));
  // Opening for writing is what creates the file. As long as a plain file has that name, no folder
  // can be made there, so writing the bill fails after the entry has been accepted.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  click(QStringLiteral("entrySavePrintBill"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  ASSERT_TRUE(store->lastAlert().has_value());
  // The last alert is about the printout, not the save: the entry is on the server, so the form
  // resets and `saved` still gets its report.
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Print Failed"));
  EXPECT_TRUE(store->lastAlert()->isWarning);
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QString()); // no invitation to save twice
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_TRUE(handoff->callsOf(QStringLiteral("openTarget")).isEmpty());
}

TEST_F(TestEntrySaveTest, RefusedEntryKeepsTheForm) {
  server.on("POST", "/api/v1/test-entry", TestServer::json(422, {{"message", "Duplicate entry"}}));
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  click(QStringLiteral("entrySave"));
  // A refused entry never reaches `saved`, so the end is recognised another way: the request has
  // arrived and the store is idle again. Being idle alone would also be true before the request
  // went out.
  ASSERT_TRUE(testenv::waitUntil([this] { return !entries().empty() && !store->isBusy(); }));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QStringLiteral("Ravi Kumar"));
  EXPECT_EQ(page->state().selectedTestIds, QList<qint64>{3});
  // A refusal is an answer from the server, so the entry is not queued for another try; only the
  // user can correct it. A lost connection is queued, as the next test shows.
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

TEST_F(TestEntrySaveTest, OfflineSavePrintsTheLocalBillAndReplaysOnce) {
  ScopedFakeHandoff handoff;
  // The connection is closed without an answer, which the store treats as being offline.
  server.on("POST", "/api/v1/test-entry", TestServer::dropped());
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
  tick(1);
  click(QStringLiteral("entrySavePrintBill"));
  ASSERT_TRUE(testenv::waitUntil([this] { return saved.size() == 1; }));
  // An entry that the server has not numbered gets a negative id, so it cannot be taken for a real
  // report; the bill is printed from it all the same.
  EXPECT_LT(saved[0].id, 0);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Saved Offline (Queued)"));
  EXPECT_EQ(handoff->callsOf(QStringLiteral("openTarget")).size(), 1);
  ASSERT_EQ(store->pendingQueueCount(), 1);
  // Copied before the sync, because a successful replay removes the item from the queue.
  const Json sent = store->pendingQueue()[0].payload;

  // The failed first attempt was recorded too; clearing it leaves only the replay to be counted.
  server.clearRequests();
  server.on("POST", "/api/v1/test-entry", TestServer::json(200, savedAnswer(5)));
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, Json::object()));
  testenv::run(store->syncPendingQueue());
  EXPECT_EQ(store->pendingQueueCount(), 0);
  ASSERT_EQ(entries().size(), 1u);
  // The replay must send the queued body unchanged, and the patient goes inside it, so no separate
  // patient is created.
  EXPECT_EQ(entries()[0].json().dump(), sent.dump());
  EXPECT_TRUE(server.requests("POST", "/api/v1/patients").empty());
}
