// The Patients page against the loopback server: the fetches on opening, on
// Enter, "Search", "Refresh" and a new top-bar search; the local filter; the
// rows; the patient dialog's bodies; delete at once; the inline doctor; and
// "New Report" reaching test entry with the patient.
#include "theme/erp_components.h"
#include "theme/erp_virtual_rows.h"
#include "ui/page_fixture.h"
#include "ui/patients/patient_dialog.h"
#include "ui/patients/patient_row_widget.h"
#include "ui/patients/patients_screen.h"
#include "ui/shell_fixture.h"
#include "ui/entry/entry_screen.h"
#include "services/aside_run.h"
#include "support/pool_hold.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// The three records differ on purpose. The first has each field the rows show, the second has no
// gender or referral and carries markup in its name, and the third has no phone or referral and
// counts its age in months. The first leaves out "age_unit", so its "42 Years" rests on the
// default. The phones of the first two both contain "1234", which the filter test uses.
Json patientsAnswer() {
  return {
      {"patients",
       Json::array(
           {{{"id", 1},
             {"patient_id", "QOR-P0001"},
             {"name", "Asha Rao"},
             {"age", 42},
             {"gender", "Female"},
             {"phone", "9845012345"},
             {"referred_by", "Dr. Mehta"},
             {"reports_count", 2}},
            {{"id", 2}, {"patient_id", "QOR-P0002"}, {"name", "<b>Vikram</b>"}, {"age", 30}, {"phone", "9123401234"}},
            {{"id", 3},
             {"patient_id", "QOR-P0003"},
             {"name", "Meera Iyer"},
             {"age", 8},
             {"age_unit", "Months"},
             {"gender", "Female"}}})}};
}

// The first doctor's name equals the referral of patient 1, so the edit dialog can preselect it.
// The second is inactive and must stay out of the referral list.
Json doctorsAnswer() {
  return {{"doctors", Json::array({{{"id", 5},
                                    {"name", "Dr. Mehta"},
                                    {"specialization", "Cardiologist"},
                                    {"commission_type", "fixed_per_test"},
                                    {"fixed_rate_per_test", 100}},
                                   {{"id", 6}, {"name", "Dr. Old"}, {"is_active", false}}})}};
}
} // namespace

// Each test gets its own page, store and server answers. SetUp registers default answers, and a
// test that needs another one registers the same method and path again: requests after that get
// the new answer. Checks read three places: the widgets for what is shown, the store for what has
// arrived, and the server's record for what was asked.
class PatientsScreenTest : public PageFixture {
protected:
  // The answers have to stand before a page is built, because the page fetches as soon as it
  // opens. Commissions and the dashboard answer with empty content, since no check here reads
  // values from them.
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/patients", TestServer::json(200, patientsAnswer()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, doctorsAnswer()));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
  }
  // Returns once the store holds the default lists and `shown` rows are bound. The server ignores
  // the query and answers with three patients whatever is searched, so an initial search is
  // narrowed by the page itself: "QOR-P0003" leaves 1 row, which is why the caller passes `shown`.
  // A test with another number of patients can't use this helper, as it waits for exactly three.
  PatientsScreen &open(const QString &initialSearch = QString(), QSize size = QSize(1366, 768), int shown = 3) {
    PatientsScreen &page = showPage(
        new PatientsScreen(*store, derived, initialSearch, [this](const PatientModel &p) { handedOver.append(p); }),
        size);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A timeout is
    // therefore recorded and the test still goes on.
    EXPECT_TRUE(testenv::waitUntil([&] { return store->patients().size() == 3 && !store->doctors().isEmpty(); }));
    // The page's layouts settle over a few turns.
    EXPECT_TRUE(testenv::waitUntil([&] { return rows().size() == shown; }));
    return page;
  }
  // Holds the rows in view from top to bottom, not the whole list. The cast relies on this table
  // being filled with PatientRowWidget. Ask again after a change of the list or a scroll, since a
  // row widget can be bound to another patient.
  QList<PatientRowWidget *> rows() const {
    QList<PatientRowWidget *> out;
    for (QWidget *w : find<ErpVirtualRows>("patientsTable")->rowsInView()) out << static_cast<PatientRowWidget *>(w);
    return out;
  }
  // Reads the names from the bound models, not from the labels, so markup in a name comes back as
  // it was sent.
  QStringList rowNames() const {
    QStringList names;
    for (PatientRowWidget *r : rows()) names << r->row().name;
    return names;
  }
  // Gives nullptr for a patient who is filtered out or scrolled away. Callers use the result
  // directly, so the patient must be in view.
  PatientRowWidget *rowOf(qint64 id) const {
    for (PatientRowWidget *r : rows())
      if (r->row().id == id) return r;
    return nullptr;
  }
  // Raw queries in the order they arrived. The size tells how often the page fetched and each text
  // tells what it searched for, so one list checks both.
  QStringList patientFetches() const {
    QStringList out;
    for (const auto &r : server.requests("GET", "/api/v1/patients")) out << QString::fromStdString(r.rawQuery);
    return out;
  }
  // Goes through key events so that the page reacts as it does to a user. The old content is
  // deleted first, so an empty `text` just clears the field. The ASSERT leaves this helper, not
  // the calling test.
  void type(const QString &objectName, const QString &text) {
    auto *edit = find<QLineEdit>(objectName);
    ASSERT_NE(edit, nullptr) << objectName.toStdString();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    settle();
  }
  // Looked up on each call, so it gives nullptr again once the dialog is gone.
  PatientDialog *dialog() const { return find<PatientDialog>(QStringLiteral("patientDialog")); }

  // Copies of the patients passed to the page's callback, in click order. The callback writes into
  // the fixture.
  QList<PatientModel> handedOver;
};

// A page opened without a search sends "per_page=60" alone, with no empty "search" part.
TEST_F(PatientsScreenTest, OpensWithBothFetchesAndShowsTheRows) {
  open();
  EXPECT_EQ(patientFetches(), QStringList{"per_page=60"});
  EXPECT_EQ(server.requests("GET", "/api/v1/doctors").size(), 1u);
  EXPECT_EQ(rowNames(), (QStringList{"Asha Rao", "<b>Vikram</b>", "Meera Iyer"}));
  EXPECT_EQ(find<WebPageHeader>("patientsHeader")->subtitle(),
            "Patient Directory & Registration (3 registered patients)");

  // Row 1 is the complete record: phone shown, age with its unit and gender joined, and the count
  // of 2 put into the pill.
  PatientRowWidget *asha = rowOf(1);
  EXPECT_EQ(asha->findChild<ErpTextLabel *>("patientAgeGender")->text(), "42 Years / Female");
  EXPECT_TRUE(asha->findChild<QWidget *>("patientPhone")->isVisible());
  EXPECT_EQ(asha->findChild<ErpTextLabel *>("patientPhone")->text(), "9845012345");
  EXPECT_EQ(asha->findChild<StatusPill *>("patientReports")->text(), "2 REPORT(S)");
  // No phone: "—"; no referral: "Self". A name with markup stays plain text.
  PatientRowWidget *meera = rowOf(3);
  // The row holds both the phone label and its placeholder, so their visibility has to be checked
  // as well as their presence.
  EXPECT_TRUE(meera->findChild<QWidget *>("patientNoPhone")->isVisible());
  EXPECT_FALSE(meera->findChild<QWidget *>("patientPhone")->isVisible());
  EXPECT_EQ(meera->findChild<ErpTextLabel *>("patientReferredBy")->text(), "Self");
  EXPECT_EQ(meera->findChild<ErpTextLabel *>("patientAgeGender")->text(), "8 Months / Female");
  // A QLabel left on its default format would detect the tags and show "Vikram" in bold, without
  // them.
  EXPECT_EQ(rowOf(2)->findChild<QLabel *>("patientName")->textFormat(), Qt::PlainText);
}

// The fetch count runs through the whole test: 1 on opening, still 1 after typing, 2 after Enter,
// then 3 and 4 for the two buttons.
TEST_F(PatientsScreenTest, TypingFiltersLocallyAndEnterSearchAndRefreshFetch) {
  open();
  // "1234" starts at the sixth digit of 9845012345 and at the second of 9123401234. The third
  // patient has no phone and no other matching text, so two rows stay.
  type("patientSearch", "1234");
  EXPECT_EQ(rowNames(), (QStringList{"Asha Rao", "<b>Vikram</b>"}));
  // The card title counts the rows that pass the filter, while the header's subtitle counts the
  // patients in the store.
  EXPECT_EQ(find<ErpTextLabel>("webOutlineCardTitle")->text(), "Patient Directory & Registration (2 shown)");
  EXPECT_EQ(patientFetches().size(), 1); // typing asks the server nothing

  // Enter replaces the list with the server's matches: the header counts fall.
  server.on(
      "GET", "/api/v1/patients",
      TestServer::json(
          200,
          {{"patients",
            Json::array({{{"id", 2}, {"patient_id", "QOR-P0002"}, {"name", "Vikram"}, {"phone", "9123401234"}}})}}));
  // The box still holds "1234", so Enter sends that text along.
  QTest::keyClick(find<QLineEdit>("patientSearch"), Qt::Key_Return);
  // The store changes before the rows do, hence the settle after this wait.
  ASSERT_TRUE(testenv::waitUntil([this] { return store->patients().size() == 1; }));
  settle();
  EXPECT_EQ(patientFetches().last(), "per_page=60&search=1234");
  EXPECT_EQ(rowNames(), QStringList{"Vikram"});
  EXPECT_EQ(find<WebPageHeader>("patientsHeader")->subtitle(),
            "Patient Directory & Registration (1 registered patients)");

  // No patient matches "zzz", so the empty notice takes the table's place. Both are checked, as
  // showing one doesn't prove the other is hidden.
  type("patientSearch", "zzz");
  EXPECT_TRUE(find<QWidget>("patientsEmpty")->isVisible());
  EXPECT_FALSE(find<QWidget>("patientsTableScroll")->isVisible());
  // "Search" and "Refresh" both send what the box holds; a refresh doesn't fall back to the full
  // list.
  click("patientSearchButton");
  click("patientsRefresh");
  ASSERT_TRUE(testenv::waitUntil([this] { return patientFetches().size() == 4; }));
  // mid(2) skips the fetches made on opening and by Enter.
  EXPECT_EQ(patientFetches().mid(2), (QStringList{"per_page=60&search=zzz", "per_page=60&search=zzz"}));
}

// A list that arrives whole while a search is typed has its search texts
// made on a worker: the page goes on showing and searching the list it has
// (a key typed meanwhile included), then shows the new list's matches for
// what the box holds by then.
TEST_F(PatientsScreenTest, AWholeListArrivingWhileASearchIsTypedIsShownOnceItsTextsAreMade) {
  PatientsScreen &page = open();
  page.setTextsAtOnceUpTo(0); // every new list's texts are made aside
  // Typed while the first list is in use, so the page is filtering when the new list arrives.
  type("patientSearch", "rao");
  ASSERT_EQ(rowNames(), QStringList{"Asha Rao"});
  {
    // Keeps the worker pool occupied until the block closes. The new list's texts can't be
    // finished before that, so the checks inside the block meet the old list without depending on
    // timing.
    PoolHold hold(*Async::asidePool());
    // Puts the list straight into the store without a request; the notification after it is what
    // makes the page look.
    ErpStoreTestAccess::setPatients(*store, {PatientModel::fromJson({{"id", 7}, {"name", "Kiran Rao"}}),
                                             PatientModel::fromJson({{"id", 8}, {"name", "Ravi Menon"}})});
    ErpStoreTestAccess::notify(*store);
    settle();
    EXPECT_EQ(rowNames(), QStringList{"Asha Rao"});
    // "ra" matches all three old patients: Rao, Vikram and Meera. The answer has to come from the
    // old list, since the store already holds the other two.
    type("patientSearch", "ra");
    EXPECT_EQ(rowNames(), (QStringList{"Asha Rao", "<b>Vikram</b>", "Meera Iyer"}));
    EXPECT_EQ(find<WebPageHeader>("patientsHeader")->subtitle(),
              "Patient Directory & Registration (3 registered patients)");
  }
  // "rao" would match Kiran Rao alone. Both rows appearing shows that the text now in the box is
  // used, not the one it held when the list arrived.
  ASSERT_TRUE(testenv::waitUntil([this] { return rowNames() == QStringList{"Kiran Rao", "Ravi Menon"}; }));
  EXPECT_EQ(find<WebPageHeader>("patientsHeader")->subtitle(),
            "Patient Directory & Registration (2 registered patients)");
}

// The server gives all three patients to each search, so the single row comes from the local
// filter on the box's text.
TEST_F(PatientsScreenTest, InitialSearchFillsTheBoxAndANewOneFetchesAgain) {
  PatientsScreen &page = open(QStringLiteral("QOR-P0003"), QSize(1366, 768), 1);
  EXPECT_EQ(page.searchText(), "QOR-P0003");
  // One fetch that already carries the search: the page doesn't load the full list first.
  EXPECT_EQ(patientFetches(), QStringList{"per_page=60&search=QOR-P0003"});

  page.setInitialSearch(QStringLiteral("QOR-P0001"));
  ASSERT_TRUE(testenv::waitUntil([this] { return patientFetches().size() == 2; }));
  EXPECT_EQ(page.searchText(), "QOR-P0001");
  EXPECT_EQ(patientFetches().last(), "per_page=60&search=QOR-P0001");
  EXPECT_EQ(rowNames(), QStringList{"Asha Rao"});

  // An empty top-bar search leaves the box as it is and fetches nothing.
  page.setInitialSearch(QString());
  // Nothing is expected to happen, so there is no event to wait for; settling gives a wrong fetch
  // time to show up.
  settle();
  EXPECT_EQ(page.searchText(), "QOR-P0001");
  EXPECT_EQ(patientFetches().size(), 2);
}

// Fields the user leaves alone still go out: email and address as empty strings, the unit as
// "Years" and the referral as "Self".
TEST_F(PatientsScreenTest, RegisteringSendsTheBodyWithAgeAndReferralFallbacks) {
  server.on("POST", "/api/v1/patients",
            TestServer::json(201, {{"patient", {{"id", 9}, {"patient_id", "QOR-P0009"}, {"name", "Ravi Kumar"}}}}));
  open();
  click("patientsAdd");
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), "New Patient Registration");
  auto *referral = find<ErpDropdown<QString>>("patientFormReferral");
  EXPECT_EQ(referral->shownText(), "Self (Direct Walk-In)");
  // The values are compared, not the texts: the first entry reads "Self (Direct Walk-In)" but
  // sends "Self".
  QStringList values;
  for (const auto &item : referral->items()) values << item.value;
  EXPECT_EQ(values, (QStringList{"Self", "Dr. Mehta"})); // the inactive doctor is not offered

  type("patientFormNameEdit", "  Ravi Kumar ");
  type("patientFormPhoneEdit", "9000000001");
  type("patientFormAgeEdit", ""); // an empty age goes as 30
  // activate takes a position in the list; position 2 is "Other", as the body below confirms.
  find<ErpDropdown<QString>>("patientFormGender")->activate(2);
  click("patientSave");
  ASSERT_TRUE(testenv::waitUntil([this] { return !server.requests("POST", "/api/v1/patients").empty(); }));
  // Both sides are parsed, so spacing and line breaks in the expected text don't matter. The name
  // arrives without its outer spaces and the age as a number, not a string.
  EXPECT_EQ(Json::parse(server.requests("POST", "/api/v1/patients")[0].body),
            Json::parse(R"({"name":"Ravi Kumar","phone":"9000000001","email":"","age":30,"age_unit":"Years",
                            "gender":"Other","referred_by":"Self","address":""})"));
  // The request reaches the server before the page has its answer, so the alert needs a wait of
  // its own.
  ASSERT_TRUE(testenv::waitUntil([this] { return store->lastAlert().has_value(); }));
  EXPECT_EQ(store->lastAlert()->title, "Patient Registered");

  // A blank name sends nothing and says nothing.
  const qint64 alerts = store->alertSequence();
  click("patientsAdd");
  type("patientFormNameEdit", "   ");
  click("patientSave");
  settle();
  EXPECT_EQ(server.requests("POST", "/api/v1/patients").size(), 1u);
  // lastAlert still holds the registration's alert at this point, so the sequence number is what
  // shows that no new one was raised.
  EXPECT_EQ(store->alertSequence(), alerts);
}

// The request path holds the record's numeric id, while the dialog title shows the patient id.
TEST_F(PatientsScreenTest, EditingSendsThePutAndDeletingActsAtOnce) {
  server.on("PUT", "/api/v1/patients/1",
            TestServer::json(200, {{"patient", {{"id", 1}, {"patient_id", "QOR-P0001"}, {"name", "Asha R."}}}}));
  server.on("DELETE", "/api/v1/patients/3", TestServer::json(200, {{"message", "Gone."}}));
  open();
  rowOf(1)->findChild<QAbstractButton *>("patientEdit")->click();
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), "Edit Patient (QOR-P0001)");
  // The referral stored with the patient is preselected instead of falling back to "Self".
  EXPECT_EQ(find<ErpDropdown<QString>>("patientFormReferral")->shownText(), "Dr. Mehta");
  type("patientFormNameEdit", "Asha R.");
  // Position 1 is "Months". The age stays 42, because a change of unit converts nothing.
  find<ErpDropdown<QString>>("patientFormUnit")->activate(1);
  click("patientSave");
  ASSERT_TRUE(testenv::waitUntil([this] { return !server.requests("PUT", "/api/v1/patients/1").empty(); }));
  // The whole form is sent, not just the two changed fields, so phone, gender and referral must
  // come through unharmed.
  EXPECT_EQ(Json::parse(server.requests("PUT", "/api/v1/patients/1")[0].body),
            Json::parse(R"({"name":"Asha R.","phone":"9845012345","email":"","age":42,"age_unit":"Months",
                            "gender":"Female","referred_by":"Dr. Mehta","address":""})"));

  // No confirmation: the request goes with the click.
  rowOf(3)->findChild<QAbstractButton *>("patientDelete")->click();
  ASSERT_TRUE(testenv::waitUntil([this] { return !server.requests("DELETE", "/api/v1/patients/3").empty(); }));
  EXPECT_EQ(find<QWidget>("confirmDialog"), nullptr);
}

// The doctor and the patient are saved by separate requests. Cancelling the patient therefore
// leaves the doctor in place.
TEST_F(PatientsScreenTest, AnInlineDoctorIsChosenAndStaysWhenThePatientIsCancelled) {
  server.on("POST", "/api/v1/doctors", TestServer::json(201, {{"doctor", {{"id", 7}, {"name", "Dr. New"}}}}));
  open();
  click("patientsAdd");
  // The doctor list now holds the new doctor.
  server.on("GET", "/api/v1/doctors",
            TestServer::json(200, {{"doctors", Json::array({{{"id", 5}, {"name", "Dr. Mehta"}},
                                                            {{"id", 7}, {"name", "Dr. New"}}})}}));
  click("patientFormAddDoctor");
  ASSERT_NE(find<QWidget>("doctorFormDialog"), nullptr);
  type("doctorNameEdit", "  Dr. New ");
  click("doctorSave");
  // The dropdown is found anew on each poll and may be missing for a moment, so the pointer is
  // neither kept between polls nor used without a check.
  ASSERT_TRUE(testenv::waitUntil([this] {
    auto *r = find<ErpDropdown<QString>>("patientFormReferral");
    return r && r->shownText() == "Dr. New";
  }));
  // The form's state has to follow what the dropdown shows, since a dropdown showing the name
  // proves nothing about the form behind it.
  EXPECT_EQ(dialog()->state().referredByText, "Dr. New");
  click("patientCancel");
  settle();
  EXPECT_EQ(server.requests("POST", "/api/v1/doctors").size(), 1u);
  EXPECT_TRUE(server.requests("POST", "/api/v1/patients").empty());
  EXPECT_EQ(dialog(), nullptr);
}

// No wait follows the click: the callback has to run within it. The ASSERT on the size guards the
// index access below.
TEST_F(PatientsScreenTest, NewReportHandsTheRowsPatientOver) {
  open();
  rowOf(2)->findChild<QAbstractButton *>("patientNewReport")->click();
  ASSERT_EQ(handedOver.size(), 1);
  EXPECT_EQ(handedOver[0].id, 2);
  EXPECT_EQ(handedOver[0].patientId, "QOR-P0002");
}

TEST_F(PatientsScreenTest, LeavingWithADialogOpenAndAFetchRunningCrashesNothing) {
  open();
  // Replaced after opening, so the delay hits the refresh and not the first fetch.
  server.on("GET", "/api/v1/patients", TestServer::json(200, patientsAnswer()).delayed(std::chrono::milliseconds(300)));
  click("patientsRefresh");
  click("patientsAdd");
  ASSERT_NE(dialog(), nullptr);
  showWidget(new QWidget); // the page goes with its dialog
  // Objects released with deleteLater go away only when their deferred event is handled. Forcing
  // that here destroys the old page now instead of at some later turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(testenv::waitUntil([this] { return patientFetches().size() == 2; }));
  EXPECT_TRUE(server.requests("POST", "/api/v1/patients").empty());
}

// Rows are widgets reused for whatever part of the list is in view. The test checks that few are
// built, that they show the right patients, and that they stand at the right height.
TEST_F(PatientsScreenTest, ScrollingBindsTheRowsInViewOfALongList) {
  Json many = Json::array();
  for (int i = 1; i <= 400; ++i)
    many.push_back({{"id", i}, {"patient_id", "QOR-P" + std::to_string(i)}, {"name", "Patient " + std::to_string(i)}});
  server.on("GET", "/api/v1/patients", TestServer::json(200, {{"patients", many}}));
  // Built directly, because open() waits for three patients. No row's "New Report" is clicked, so
  // the callback stays empty.
  showPage(new PatientsScreen(*store, derived, QString(), {}), QSize(1366, 768));
  ASSERT_TRUE(testenv::waitUntil([this] { return store->patients().size() == 400; }));
  // Settled: the page scrolls over the whole list and its top rows are in view.
  auto *bar = find<QScrollArea>("patientsScroll")->verticalScrollBar();
  // A range of 20000 pixels over 400 rows means about 50 for each, which is reached once the table
  // has its full height.
  ASSERT_TRUE(testenv::waitUntil([&] { return bar->maximum() > 20000 && rows().size() >= 8; }));
  auto *table = find<ErpVirtualRows>("patientsTable");
  EXPECT_EQ(table->rowCount(), 400);
  EXPECT_LT(table->rowsBuilt(), 30); // widgets for the rows in view only
  EXPECT_EQ(rows().first()->row().name, "Patient 1");

  // Jumps from the first rows to index 399 in one step. No events are processed before the next
  // check, so binding has to happen while the bar moves.
  bar->setValue(bar->maximum());
  EXPECT_EQ(rows().last()->row().name, "Patient 400"); // bound at once, before the next frame
  // The jump must reuse widgets; building new ones for the rows passed over would break this
  // limit.
  EXPECT_LT(table->rowsBuilt(), 30);
  // Every row in view stands where its index puts it.
  for (PatientRowWidget *r : rows())
    EXPECT_EQ(r->y(), table->indexOf(r) * PatientRowWidget::kHeight + find<QWidget>("erpTableHeaderBand")->height());
}

// Makes pictures for people to look at and compares nothing.
TEST_F(PatientsScreenTest, Screenshots) {
  open(QString(), QSize(1366, 768));
  screenshot(QStringLiteral("patients_page_1366x768"));
  resizeHost(QSize(1360, 840));
  screenshot(QStringLiteral("patients_page_1360x840"));
  click("patientsAdd");
  screenshot(QStringLiteral("patients_dialog_1360x840"));
}

// Through the shell: "New Report" opens test entry with the patient filled in.
TEST_F(ShellFixture, PatientsNewReportOpensTestEntryWithThePatient) {
  server.on("GET", "/api/v1/patients", TestServer::json(200, patientsAnswer()));
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::patients);
  ASSERT_NE(page<PatientsScreen>(), nullptr);
  ASSERT_TRUE(testenv::waitUntil([this] { return store->patients().size() == 3; }));
  // The store has the patients before the table has bound them, so the page gets a turn before its
  // rows are read.
  QApplication::processEvents();
  // Searched by hand, since the row helpers belong to the other fixture. It stays nullptr if
  // patient 1 is not in view.
  PatientRowWidget *row = nullptr;
  for (QWidget *w : page<PatientsScreen>()->table()->rowsInView())
    if (static_cast<PatientRowWidget *>(w)->row().id == 1) row = static_cast<PatientRowWidget *>(w);
  ASSERT_NE(row, nullptr);
  row->findChild<QAbstractButton *>("patientNewReport")->click();
  QApplication::processEvents();
  EXPECT_EQ(s.selectedPage(), ShellPage::testEntry);
  ASSERT_NE(page<TestEntryScreen>(), nullptr);
  // ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(page<TestEntryScreen>()->formPatient().has_value());
  EXPECT_EQ(page<TestEntryScreen>()->formPatient()->patientId, "QOR-P0001");
  EXPECT_EQ(page<TestEntryScreen>()->state().patientName, "Asha Rao");
}
