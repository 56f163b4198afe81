// The test entry page's left column against the real store and the loopback
// server: start-up defaults, typing through store notifications, the
// referral selector, the branch selector, the busy state and the picker.
#include "test_entry_fixture.h"
#include "theme/erp_dropdown.h"
#include "ui/entry/patient_picker_dialog.h"
#include "ui/entry/entry_billing_panel.h"

#include <QCheckBox>
#include <QListView>
#include <QPointer>
#include <set>

namespace {
// One doctor as the server lists it. The active flag decides whether the name is offered as a
// referral.
Json doctorJson(qint64 id, const char *name, bool active, double pct = 0) {
  return {{"id", id}, {"name", name}, {"is_active", active}, {"commission_percentage", pct}};
}
// A patient with just the fields the tests search or show. Leaving the phone out gives a patient
// that a search by digits cannot find by phone.
PatientModel patientNamed(qint64 id, const QString &name, const QString &uhid, std::optional<QString> phone = {}) {
  PatientModel p;
  p.id = id;
  p.name = name;
  p.patientId = uhid;
  p.phone = std::move(phone);
  return p;
}
// The stored values, not the labels: the value "Self" is shown as "Self (Direct Walk-In)", so
// tests compare the list and the shown text separately.
QStringList itemValues(const ErpDropdown<QString> *d) {
  QStringList out;
  for (const auto &item : d->items()) out << item.value;
  return out;
}
// Clicks the page's button and waits until the dialog is visible. The wait's own result is not
// used; the caller gets the last lookup and has to check it for null.
PatientPickerDialog *openPicker(TestEntryScreen &page) {
  QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("entrySelectExisting")), Qt::LeftButton);
  PatientPickerDialog *dialog = nullptr;
  testenv::waitUntil([&] {
    dialog = page.findChild<PatientPickerDialog *>();
    return dialog && dialog->isVisible();
  });
  return dialog;
}
} // namespace

// Two of the three reports fall on the local day 14 December, so the next number of the day is 3.
// Yesterday's report, one second before midnight, must not count.
TEST_F(TestEntryFixture, StartsWithTheDefaultsOfTheDayAndFetchesDoctorsOnce) {
  DiagnosticReportModel today, yesterday, nearMidnight;
  today.createdAt = QStringLiteral("2026-12-14T08:00:00.000");
  yesterday.createdAt = QStringLiteral("2026-12-13T23:59:59.000");
  // Stamped in UTC: the local day of the stamp decides.
  nearMidnight.createdAt = QDateTime(QDate(2026, 12, 14), QTime(0, 15)).toUTC().toString(Qt::ISODateWithMs);
  ErpStoreTestAccess::setReports(*store, {today, yesterday, nearMidnight});
  TestEntryScreen &p = open();
  EXPECT_EQ(edit(QStringLiteral("entryDaySr"))->text(), QStringLiteral("3"));
  EXPECT_EQ(edit(QStringLiteral("entryReportDate"))->text(), QStringLiteral("2026-12-14"));
  // The report time is not the current time: the fixed clock reads 10:00 AM.
  EXPECT_EQ(edit(QStringLiteral("entryReportTime"))->text(), QStringLiteral("05:00 PM"));
  EXPECT_EQ(edit(QStringLiteral("entryCollectedBy"))->text(), QStringLiteral("User 70"));
  EXPECT_EQ(edit(QStringLiteral("entryAgeYears"))->text(), QStringLiteral("30"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("entryUhidBox"))->text(), QStringLiteral("Auto-Generate"));
  EXPECT_FALSE(find(QStringLiteral("entryLinkedBanner"))->isVisible());
  EXPECT_FALSE(find(QStringLiteral("entryNameError"))->isVisible());
  // Once the commissions have been asked for, the doctors request must have been made exactly
  // once; a repeated fetch would make the next count 2.
  ASSERT_TRUE(testenv::waitUntil([this] { return server.requests("GET", "/api/v1/doctors/commissions").size() == 1; }));
  EXPECT_EQ(server.requests("GET", "/api/v1/doctors").size(), 1u);
  EXPECT_EQ(p.state().referredBy, QStringLiteral("Self"));
}

// Opens the page with a patient already chosen, edits the name, then lets the patient go. The
// link, name, title and referral return to their defaults, while the visit type, which belongs to
// the visit, stays.
TEST_F(TestEntryFixture, InitialPatientIsLinkedAndNewPatientUnlinksIt) {
  PatientModel asha =
      patientNamed(42, QStringLiteral("Asha Rao"), QStringLiteral("QOR-P00042"), QStringLiteral("98765"));
  asha.title = QStringLiteral("Mrs.");
  asha.gender = QStringLiteral("Female");
  // The fixture's server lists no doctors, so this name can come from the patient alone.
  asha.referredBy = QStringLiteral("Dr. Gone");
  TestEntryScreen &p = open(asha);
  EXPECT_TRUE(find(QStringLiteral("entryLinkedBanner"))->isVisible());
  EXPECT_EQ(find<QLabel>(QStringLiteral("entryLinkedText"))->text(),
            QStringLiteral("Existing Patient: Asha Rao (UHID: QOR-P00042)"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("entryUhidBox"))->text(), QStringLiteral("QOR-P00042"));
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QStringLiteral("Asha Rao"));
  EXPECT_EQ(find<ErpDropdown<QString>>(QStringLiteral("entryGender"))->shownText(), QStringLiteral("Female"));
  // A referral no doctor carries any more stays selectable.
  auto *referral = find<ErpDropdown<QString>>(QStringLiteral("entryReferredBy"));
  EXPECT_EQ(itemValues(referral), (QStringList{QStringLiteral("Self"), QStringLiteral("Dr. Gone")}));
  EXPECT_EQ(referral->shownText(), QStringLiteral("Dr. Gone"));

  // Typing the name updates the banner; "New Patient" clears the patient only.
  type(QStringLiteral("entryPatientName"), QStringLiteral(" K"));
  EXPECT_EQ(find<QLabel>(QStringLiteral("entryLinkedText"))->text(),
            QStringLiteral("Existing Patient: Asha Rao K (UHID: QOR-P00042)"));
  // Moves the visit type to IPD so that the check after "New Patient" can tell a kept value from a
  // reset one.
  find<ErpDropdown<QString>>(QStringLiteral("entryVisitType"))->activate(1);
  click(QStringLiteral("entryNewPatient"));
  EXPECT_FALSE(p.state().isLinked());
  EXPECT_FALSE(find(QStringLiteral("entryLinkedBanner"))->isVisible());
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QString());
  EXPECT_EQ(find<ErpDropdown<QString>>(QStringLiteral("entryTitle"))->shownText(), QStringLiteral("Mr."));
  EXPECT_EQ(p.state().visitType, QStringLiteral("IPD"));
  EXPECT_EQ(referral->shownText(), QStringLiteral("Self (Direct Walk-In)"));
}

// Doctors arriving and store notifications refresh the page while someone types. The editor must
// keep its text, cursor and focus, since setting the text again would move the cursor to the end
// and the next key would land in the wrong place.
TEST_F(TestEntryFixture, TypingSurvivesStoreNotificationsMidWord) {
  // The 100 ms delay lets the typing begin before the doctors are there.
  server.on("GET", "/api/v1/doctors",
            TestServer::json(200, {{"doctors", Json::array({doctorJson(1, "Dr. Rao", true)})}})
                .delayed(std::chrono::milliseconds(100)));
  open();
  QLineEdit *name = edit(QStringLiteral("entryPatientName"));
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ras"));
  // From here "Ras" has the cursor after the R. The x gives "Rxas" with the cursor at 2, and the y
  // typed after the refresh gives "Rxyas" with the cursor at 3. A cursor that jumped to the end
  // would give "Rxasy".
  name->setCursorPosition(1);
  QTest::keyClicks(name, QStringLiteral("x"));
  // The doctors arrive under the typist and the store notifies mid-word.
  ASSERT_TRUE(testenv::waitUntil(
      [this] { return find<ErpDropdown<QString>>(QStringLiteral("entryReferredBy"))->items().size() == 2u; }));
  // Adds a notification that carries no new data, besides the one from the fetch.
  ErpStoreTestAccess::notify(*store);
  QApplication::processEvents();
  QTest::keyClicks(name, QStringLiteral("y"));
  EXPECT_EQ(edit(QStringLiteral("entryPatientName")), name); // the same editor, never recreated
  EXPECT_EQ(name->text(), QStringLiteral("Rxyas"));
  EXPECT_EQ(name->cursorPosition(), 3);
  EXPECT_TRUE(name->hasFocus());
  EXPECT_EQ(page->state().patientName, QStringLiteral("Rxyas"));
}

// Choosing "Mrs." sets the gender, while "Dr." says nothing about it and must leave Female in
// place. In the age boxes, zero years and six months become the age "6" in the unit Months.
TEST_F(TestEntryFixture, TitleAndAgeBoxesFeedTheState) {
  TestEntryScreen &p = open();
  auto *title = find<ErpDropdown<QString>>(QStringLiteral("entryTitle"));
  title->activate(2); // "Mrs."
  EXPECT_EQ(p.state().gender, QStringLiteral("Female"));
  EXPECT_EQ(find<ErpDropdown<QString>>(QStringLiteral("entryGender"))->shownText(), QStringLiteral("Female"));
  title->activate(8); // "Dr."
  EXPECT_EQ(p.state().gender, QStringLiteral("Female"));
  // The box starts with the default 30, so it is emptied first; otherwise the zero would be added
  // to those digits.
  edit(QStringLiteral("entryAgeYears"))->clear();
  type(QStringLiteral("entryAgeYears"), QStringLiteral("0"));
  type(QStringLiteral("entryAgeMonths"), QStringLiteral("6"));
  EXPECT_EQ(p.state().age, QStringLiteral("6"));
  EXPECT_EQ(p.state().ageUnit, QStringLiteral("Months"));
}

// The list offers Self and then the active doctors by trimmed name. Four doctors give two names
// here: the two Mehta entries become one and the inactive Dr. Old is left out, which makes three
// items.
TEST_F(TestEntryFixture, ReferralChoicesFollowTheFetchedDoctors) {
  server.on("GET", "/api/v1/doctors",
            TestServer::json(
                200, {{"doctors", Json::array({doctorJson(1, " Dr. Mehta ", true, 15), doctorJson(2, "Dr. Mehta", true),
                                               doctorJson(3, "Dr. Old", false), doctorJson(4, "Dr. Rao", true)})}}));
  TestEntryScreen &p = open();
  auto *referral = find<ErpDropdown<QString>>(QStringLiteral("entryReferredBy"));
  ASSERT_TRUE(testenv::waitUntil([&] { return referral->items().size() == 3; }));
  EXPECT_EQ(itemValues(referral),
            (QStringList{QStringLiteral("Self"), QStringLiteral("Dr. Mehta"), QStringLiteral("Dr. Rao")}));
  referral->activate(2);
  EXPECT_EQ(p.state().referredBy, QStringLiteral("Dr. Rao"));
  EXPECT_EQ(p.state().referredByText, QStringLiteral("Dr. Rao"));
  EXPECT_EQ(referral->shownText(), QStringLiteral("Dr. Rao"));

  // Dr. Rao is deactivated on the server: the chosen name stays, last.
  server.on("GET", "/api/v1/doctors",
            TestServer::json(
                200, {{"doctors", Json::array({doctorJson(1, "Dr. Mehta", true), doctorJson(4, "Dr. Rao", false)})}}));
  // The fetch runs detached, so its end has to be seen from the store. The last doctor is Dr. Rao
  // in both answers, and his active flag turns false only with the second one. The empty check
  // protects last().
  Async::startDetached(store->fetchDoctors());
  ASSERT_TRUE(testenv::waitUntil([&] { return !store->doctors().isEmpty() && !store->doctors().last().isActive; }));
  QApplication::processEvents();
  // The same three values as before, but Dr. Rao is now there because he is the chosen referral,
  // not because he is active.
  EXPECT_EQ(itemValues(referral),
            (QStringList{QStringLiteral("Self"), QStringLiteral("Dr. Mehta"), QStringLiteral("Dr. Rao")}));
  EXPECT_EQ(referral->shownText(), QStringLiteral("Dr. Rao"));
}

// The reply to the POST holds nothing but the id 9; the name comes with the doctors list. The
// choice can therefore be made only after the list has been fetched again, and the test waits for
// the state, not for the POST.
TEST_F(TestEntryFixture, InlineAddSavesTheDoctorAndSelectsItOnceTheListHoldsIt) {
  TestEntryScreen &p = open();
  server.on("POST", "/api/v1/doctors", TestServer::json(201, {{"doctor", {{"id", 9}}}}));
  // Registered before the form is saved, so that the fetch following the save finds the new
  // doctor.
  server.on("GET", "/api/v1/doctors",
            TestServer::json(200, {{"doctors", Json::array({doctorJson(9, "Dr. Asha Rao", true)})}}));
  click(QStringLiteral("entryAddReferral"));
  QApplication::processEvents();
  auto *name = find<QLineEdit>(QStringLiteral("doctorNameEdit"));
  ASSERT_NE(name, nullptr) << "the doctor form opens over the page";
  QTest::keyClicks(name, QStringLiteral("  Dr. Asha Rao "));
  click(QStringLiteral("doctorSave"));
  ASSERT_TRUE(testenv::waitUntil([&] { return p.state().referredBy == QStringLiteral("Dr. Asha Rao"); }));
  EXPECT_EQ(server.requests("POST", "/api/v1/doctors").size(), 1u);
  auto *referral = find<ErpDropdown<QString>>(QStringLiteral("entryReferredBy"));
  EXPECT_EQ(itemValues(referral), (QStringList{QStringLiteral("Self"), QStringLiteral("Dr. Asha Rao")}));
  EXPECT_EQ(referral->shownText(), QStringLiteral("Dr. Asha Rao"));

  // A cancelled form changes nothing.
  click(QStringLiteral("entryAddReferral"));
  QApplication::processEvents();
  // Cleared after the form has opened, so requests made by opening it do not count against the
  // cancel.
  server.clearRequests();
  click(QStringLiteral("doctorCancel"));
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(QStringLiteral("doctorFormDialog")) == nullptr; }));
  QApplication::processEvents();
  EXPECT_EQ(p.state().referredBy, QStringLiteral("Dr. Asha Rao"));
  EXPECT_TRUE(server.requests().empty());
}

// With one branch the selector is hidden, yet the state already carries that branch's id 11. A
// second branch makes the selector appear without changing the choice, and activating item 1 moves
// the state to 12.
TEST_F(TestEntryFixture, CollectionCenterOnlyWithTwoBranchesAndBusyDisablesTheActions) {
  BranchModel main, east;
  main.id = 11;
  main.name = QStringLiteral("Main");
  east.id = 12;
  east.name = QStringLiteral("East");
  ErpStoreTestAccess::setBranches(*store, {main});
  TestEntryScreen &p = open();
  auto *branch = find<ErpDropdown<qint64>>(QStringLiteral("entryBranch"));
  EXPECT_FALSE(branch->isVisible());
  EXPECT_EQ(p.state().branchId, 11);

  // The branches are put in place directly, so the page hears of them through the explicit notify
  // and the event pass that follow. The busy flag below is handled the same way.
  ErpStoreTestAccess::setBranches(*store, {main, east});
  ErpStoreTestAccess::notify(*store);
  QApplication::processEvents();
  EXPECT_TRUE(branch->isVisible());
  EXPECT_EQ(branch->shownText(), QStringLiteral("Main"));
  branch->activate(1);
  EXPECT_EQ(p.state().branchId, 12);

  // The actions are checked in both directions: all four are disabled while the store is busy and
  // come back when it is free.
  const QStringList actions{QStringLiteral("entrySave"), QStringLiteral("entrySavePrintBill"),
                            QStringLiteral("entrySavePrintCaseSheet"), QStringLiteral("entryClear")};
  ErpStoreTestAccess::setBusy(*store, true);
  ErpStoreTestAccess::notify(*store);
  QApplication::processEvents();
  for (const QString &a : actions) EXPECT_FALSE(find<QPushButton>(a)->isEnabled()) << a.toStdString();
  ErpStoreTestAccess::setBusy(*store, false);
  ErpStoreTestAccess::notify(*store);
  QApplication::processEvents();
  for (const QString &a : actions) EXPECT_TRUE(find<QPushButton>(a)->isEnabled()) << a.toStdString();
}

// Typing asks the server, and patients it returns are shown. When it returns none, the cached
// patients are filtered by the same text, and an empty search shows the whole cache.
TEST_F(TestEntryFixture, PickerAsksTheServerFirstThenFiltersTheCache) {
  ErpStoreTestAccess::setPatients(
      *store, {patientNamed(1, QStringLiteral("Asha Rao"), QStringLiteral("P1"), QStringLiteral("98765")),
               patientNamed(2, QStringLiteral("Ravi"), QStringLiteral("P2"))});
  // The server knows one text, "srv"; for anything else it returns an empty list, which sends the
  // picker to the cache.
  server.on("GET", "/api/v1/patients/search", [](const TestServer::Request &r) {
    if (r.param("q") == "srv")
      return TestServer::json(
          200, {{"patients", Json::array({{{"id", 9}, {"name", "Server Side"}, {"patient_id", "S9"}}})}});
    return TestServer::json(200, {{"patients", Json::array()}});
  });
  TestEntryScreen &p = open();
  PatientPickerDialog *picker = openPicker(p);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->list()->model()->rowCount(), 2); // the cache before anything is typed

  auto *search = picker->findChild<QLineEdit *>(QStringLiteral("patientPickerSearch"));
  QTest::keyClicks(search, QStringLiteral("srv"));
  ASSERT_TRUE(
      testenv::waitUntil([&] { return picker->state().shown().size() == 1 && picker->state().shown()[0].id == 9; }));
  // A set drops order and repeats, so this compares which texts were asked for, not how many
  // requests were made.
  std::set<std::string> asked; // one request per keystroke, with the text as typed
  for (const auto &r : server.requests("GET", "/api/v1/patients/search")) asked.insert(r.param("q"));
  EXPECT_EQ(asked, (std::set<std::string>{"s", "sr", "srv"}));

  search->clear();
  // The digits 876 occur inside Asha's phone 98765; Ravi has no phone. The x added next makes
  // "876x", which matches neither patient, so the empty notice appears.
  QTest::keyClicks(search, QStringLiteral("876"));
  ASSERT_TRUE(
      testenv::waitUntil([&] { return picker->state().shown().size() == 1 && picker->state().shown()[0].id == 1; }));
  QTest::keyClicks(search, QStringLiteral("x"));
  ASSERT_TRUE(testenv::waitUntil([&] { return picker->state().shown().isEmpty(); }));
  EXPECT_TRUE(picker->findChild<QWidget *>(QStringLiteral("patientPickerEmpty"))->isVisible());

  search->clear();
  ASSERT_TRUE(testenv::waitUntil([&] { return picker->state().shown().size() == 2; }));
  // Row 1 is the second cached patient, Ravi with id 2. The button is a rectangle within the list,
  // so the click goes to the list's viewport at that place.
  const QRect select = picker->selectButtonRect(1);
  QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, select.center());
  ASSERT_TRUE(testenv::waitUntil([&] { return p.state().isLinked(); }));
  EXPECT_EQ(p.state().existingPatientId, 2);
  EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QStringLiteral("Ravi"));
}

// Two keystrokes send "a" and "ab". The answer for "a" is held back 300 ms and so arrives after
// the one for "ab"; the list must stay with id 8 and never fall back to id 7.
TEST_F(TestEntryFixture, PickerNeverShowsALateAnswerOverANewerOne) {
  ErpStoreTestAccess::setPatients(*store, {patientNamed(1, QStringLiteral("Asha"), QStringLiteral("P1"))});
  server.on("GET", "/api/v1/patients/search", [](const TestServer::Request &r) {
    if (r.param("q") == "a") // the first keystroke's answer comes last
      return TestServer::json(200, {{"patients", Json::array({{{"id", 7}, {"name", "Old Answer"}}})}})
          .delayed(std::chrono::milliseconds(300));
    return TestServer::json(200, {{"patients", Json::array({{{"id", 8}, {"name", "New Answer"}}})}});
  });
  TestEntryScreen &p = open();
  PatientPickerDialog *picker = openPicker(p);
  ASSERT_NE(picker, nullptr);
  QTest::keyClicks(picker->findChild<QLineEdit *>(QStringLiteral("patientPickerSearch")), QStringLiteral("ab"));
  // Waits until the newer answer is on screen, so the check further down is about keeping it, not
  // about receiving it.
  ASSERT_TRUE(testenv::waitUntil([&] {
    return server.requestCount() >= 2 && !picker->state().shown().isEmpty() && picker->state().shown()[0].id == 8;
  }));
  // Let the older answer arrive: the list keeps the newer one.
  ASSERT_TRUE(testenv::waitUntil([&] {
    for (const auto &r : server.requests("GET", "/api/v1/patients/search"))
      if (r.param("q") == "a") return true;
    return false;
  }));
  QElapsedTimer late;
  late.start();
  // The recorded request shows that "a" was received, not that it was answered. Waiting 500 ms
  // outlasts the 300 ms delay, so the old answer has had time to reach the picker before the list
  // is read again.
  testenv::waitUntil([&] { return late.elapsed() > 500; }, 2000);
  EXPECT_EQ(picker->state().shown()[0].id, 8);

  // "Close" leaves the form as it was.
  QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("patientPickerClose")), Qt::LeftButton);
  ASSERT_TRUE(testenv::waitUntil([&] { return p.findChild<PatientPickerDialog *>() == nullptr; }));
  EXPECT_FALSE(p.state().isLinked());
}

// Destroys the page between the request and its answer. The save still completes in the store,
// which ends with one report and is no longer busy, but the callback of the destroyed page must
// not run.
TEST_F(TestEntryFixture, LeavingThePageWithARequestInFlightCrashesNothing) {
  TestCatalogItem cbc;
  cbc.id = 3;
  cbc.name = QStringLiteral("CBC");
  cbc.price = 300;
  ErpStoreTestAccess::setTests(*store, {cbc});
  server.on("POST", "/api/v1/test-entry",
            TestServer::json(200, {{"report", {{"id", 5}}}}).delayed(std::chrono::milliseconds(300)));
  open();
  type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi"));
  page->findChild<TestEntryBillingPanel *>()->clickLine(1, false);
  click(QStringLiteral("entrySave"));
  // The request has to be on the server before the page goes; the 300 ms delay then leaves its
  // answer outstanding.
  ASSERT_TRUE(testenv::waitUntil([this] { return !server.requests("POST", "/api/v1/test-entry").empty(); }));
  page.reset(); // the shell switched away
  // The store turning idle marks the end of the save, so the two checks below see the final
  // result.
  ASSERT_TRUE(testenv::waitUntil([this] { return !store->isBusy(); }));
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(store->reports().size(), 1);
}
