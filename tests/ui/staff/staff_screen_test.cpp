// The Users & Permission page against the loopback server: the create
// dialog's body and checks, the role chips and the Enter-only search, the
// own row, the row actions, the empty list and an offline account replayed.
#include "ui/page_fixture.h"

#include "theme/erp_components.h"
#include "ui/staff/staff_screen.h"
#include "ui/staff/staff_table.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

namespace {
// Drives the staff page through its widgets, found by object name, and compares what it shows with
// what the loopback server received. The fixture registers this answer before a page is opened,
// and open() waits for its four rows. The rows differ on purpose: "active" and "Active", a missing
// phone, an empty name and a status that is neither active nor suspended. The server keeps its
// requests until clearRequests(), so tests that count them clear first, then act, wait and
// compare. Changing a row or a figure here changes the expected texts in the tests.
Json staffAnswer() {
  return {
      {"staff",
       Json::array(
           {{{"id", 70},
             {"name", "Asha Rao"},
             {"email", "asha@lab.test"},
             {"phone", "98450 11111"},
             {"role", "Lab Admin"},
             {"status", "active"}},
            {{"id", 71},
             {"name", "ravi kumar"},
             {"email", "ravi@lab.test"},
             {"role", "Technician"},
             {"status", "Active"}},
            {{"id", 72},
             {"name", "Neha"},
             {"email", "neha@lab.test"},
             {"phone", "98450 22222"},
             {"role", "Receptionist"},
             {"status", "suspended"}},
            {{"id", 73}, {"name", ""}, {"email", "blank@lab.test"}, {"role", "Pathologist"}, {"status", "on leave"}}})},
      {"stats",
       {{"total", 4},
        {"active", 2},
        {"suspended", 2},
        {"pathologists", 1},
        {"technicians", 1},
        {"phlebotomists", 0},
        {"receptionists", 1}}}};
}

// Looks for the raw bytes of needle in the files found below dir, at any depth, whatever their
// format. A file that can't be opened is skipped, and an empty result means no file that was read
// held the bytes.
QStringList filesContaining(const QString &dir, const QByteArray &needle) {
  QStringList hits;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) hits << f.fileName();
  }
  return hits;
}
} // namespace

class StaffScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // Registered before any page exists, because the page's first fetch needs an answer. A test
    // can register the same path again before it shows its page, as the empty list test does.
    server.on("GET", "/api/v1/staff", TestServer::json(200, staffAnswer()));
  }
  // Returns once the store holds the four rows of staffAnswer(), so it suits that answer alone; a
  // test with another list calls showPage() itself. A timeout is recorded by EXPECT_TRUE but does
  // not stop the test.
  StaffScreen &open(QSize size = QSize(1366, 768)) {
    StaffScreen &page = showPage(new StaffScreen(*store), size);
    EXPECT_TRUE(testenv::waitUntil([&] { return store->staff().size() == 4; }));
    settle();
    return page;
  }
  // Replaces the field's text with real key events, so the page reacts as it does to a user. The
  // ASSERT leaves this helper and not the calling test, which goes on after a missing field.
  void typeInto(const QString &objectName, const QString &text) {
    auto *edit = find<QLineEdit>(objectName);
    ASSERT_NE(edit, nullptr) << objectName.toStdString();
    edit->setFocus();
    edit->selectAll();
    // keyClicks() with an empty text sends no key at all and would leave the selected text
    // standing, so clearing needs a Delete.
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
    settle();
  }
  // "GET /staff?role=..." lines of the staff fetches the server saw.
  QStringList staffFetches() const {
    QStringList out;
    // Queries are listed in the order the server got them and exactly as sent, so the order of the
    // parameters counts too. A fetch without a query becomes "-", which keeps it visible in the
    // list.
    for (const auto &r : server.requests("GET", "/api/v1/staff"))
      out << QString::fromStdString(r.rawQuery.empty() ? std::string("-") : r.rawQuery);
    return out;
  }
  // Finds the row by its staffId property in the table as it is now, or gives nullptr when that
  // person isn't listed. Call it again after a reload instead of keeping the pointer, since the
  // row widgets may have been replaced.
  QWidget *rowOf(qint64 id) const {
    for (QWidget *row : find<StaffTable>("staffTable")->findChildren<QWidget *>("staffRow"))
      if (row->property("staffId").toLongLong() == id) return row;
    return nullptr;
  }
  // A missing label and a hidden one both give an empty text, so comparing with "" asks whether an
  // error is on show, not whether its label exists.
  QString errorText(const char *name) const {
    auto *label = find<QLabel>(QString::fromUtf8(name));
    return label && label->isVisible() ? label->text() : QString();
  }
};

TEST_F(StaffScreenTest, CreateAccountChecksTheFormAndSendsTheBodyAsTyped) {
  server.on("POST", "/api/v1/staff", TestServer::json(201, {{"message", "Staff member created."}}));
  open();
  click("staffAdd");
  ASSERT_NE(find<QWidget>("staffDialog"), nullptr);
  EXPECT_EQ(find<ErpDropdown<QString>>("staffFormRole")->value(), std::optional<QString>("Technician"));

  // Nothing has been typed yet, so one press must bring up the three errors together and not stop
  // at the first.
  click("staffCreate");
  EXPECT_EQ(errorText("staffFormNameError"), "Required");
  EXPECT_EQ(errorText("staffFormEmailError"), "Valid email required");
  EXPECT_EQ(errorText("staffFormPasswordError"), "Minimum 6 characters");
  // The name is now good, the address has no "@", and "12345" is five characters, one short of the
  // minimum. The next press must therefore clear the first error and keep the other two.
  typeInto("staffFormNameEdit", QStringLiteral("  Dr. Meera Nair  "));
  typeInto("staffFormEmailEdit", QStringLiteral(" meera.lab.test "));
  typeInto("staffFormPasswordEdit", QStringLiteral("12345"));
  click("staffCreate");
  EXPECT_EQ(errorText("staffFormNameError"), "");
  EXPECT_EQ(errorText("staffFormEmailError"), "Valid email required");
  EXPECT_EQ(errorText("staffFormPasswordError"), "Minimum 6 characters");
  ASSERT_NE(find<QWidget>("staffDialog"), nullptr);
  EXPECT_TRUE(server.requests("POST", "/api/v1/staff").empty());
  EXPECT_EQ(find<QLineEdit>("staffFormPasswordEdit")->echoMode(), QLineEdit::Password);

  // Three ways of handling spaces are checked from here: the address is trimmed, a phone of spaces
  // becomes null, and the password keeps its outer spaces, since they may be part of it.
  typeInto("staffFormEmailEdit", QStringLiteral(" meera@lab.test "));
  typeInto("staffFormPhoneEdit", QStringLiteral("   "));
  typeInto("staffFormPasswordEdit", QStringLiteral(" Tmp#12 "));
  // Forgets the list fetch made on opening, so that the single "-" awaited further down can only
  // be the reload after the creation.
  server.clearRequests();
  click("staffCreate");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/staff").empty(); }));
  const Json expected{{"name", "Dr. Meera Nair"},
                      {"email", "meera@lab.test"},
                      {"phone", nullptr},
                      {"role", "Technician"},
                      {"password", " Tmp#12 "}};
  // Compares the body as text, so it must equal the dump byte for byte; a null phone has to be
  // sent as a key and not left out.
  EXPECT_EQ(server.requests("POST", "/api/v1/staff")[0].body, expected.dump());
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("staffDialog") == nullptr; }));
  // The store reloads the whole list after a creation.
  ASSERT_TRUE(testenv::waitUntil([&] { return staffFetches() == QStringList{"-"}; }));

  // A chosen role and a phone; "Cancel" sends nothing.
  click("staffAdd");
  typeInto("staffFormNameEdit", QStringLiteral("Kiran"));
  // An address without a dot after the "@" passes the form's check, and "secret" below has exactly
  // the six characters needed.
  typeInto("staffFormEmailEdit", QStringLiteral("k@lab"));
  typeInto("staffFormPhoneEdit", QStringLiteral(" 98450 33333 "));
  typeInto("staffFormPasswordEdit", QStringLiteral("secret"));
  find<ErpDropdown<QString>>("staffFormRole")->activate(4);
  click("staffCreate");
  // The requests weren't cleared since the first account, so this one is the second in the list,
  // at index 1.
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("POST", "/api/v1/staff").size() == 2; }));
  const Json second = server.requests("POST", "/api/v1/staff")[1].json();
  EXPECT_EQ(second["phone"], "98450 33333");
  EXPECT_EQ(second["role"], "Phlebotomist");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("staffDialog") == nullptr; }));
  click("staffAdd");
  // Each opening starts empty.
  EXPECT_EQ(find<QLineEdit>("staffFormNameEdit")->text(), "");
  EXPECT_EQ(find<QLineEdit>("staffFormPasswordEdit")->text(), "");
  typeInto("staffFormNameEdit", QStringLiteral("Cancelled"));
  click("staffCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("staffDialog") == nullptr; }));
  // Gives a request sent by mistake the time to arrive; counting at once could pass too early.
  settle();
  EXPECT_EQ(server.requests("POST", "/api/v1/staff").size(), 2u);
}

TEST_F(StaffScreenTest, RoleChipsReloadAndTheSearchRunsOnlyOnEnterOrTheArrow) {
  open();
  EXPECT_EQ(staffFetches(), QStringList{"-"});
  EXPECT_EQ(find<ErpChoiceChip>("staffChipFrontDesk")->text(), "Front Desk (1)");
  EXPECT_TRUE(find<ErpChoiceChip>("staffChipAll")->isSelected());
  // From here the fetches are counted from zero, and each step below adds exactly one.
  server.clearRequests();

  click("staffChipFrontDesk");
  ASSERT_TRUE(testenv::waitUntil([&] { return staffFetches().size() == 1; }));
  // The chip's label and the filter differ: "Front Desk" asks the server for the role
  // Receptionist.
  EXPECT_EQ(staffFetches(), QStringList{"role=Receptionist"});
  EXPECT_TRUE(find<ErpChoiceChip>("staffChipFrontDesk")->isSelected());
  EXPECT_FALSE(find<ErpChoiceChip>("staffChipAll")->isSelected());

  // The spaces around the name are there to show that the search is trimmed: "  neha " goes out as
  // search=neha.
  typeInto("staffSearch", QStringLiteral("  neha "));
  settle();
  EXPECT_EQ(staffFetches().size(), 1) << "typing alone must not reload";
  QTest::keyClick(find<QLineEdit>("staffSearch"), Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([&] { return staffFetches().size() == 2; }));
  EXPECT_EQ(staffFetches()[1], "search=neha&role=Receptionist");
  // The arrow is an action inside the field. It fetches again although neither the text nor the
  // role has changed since Enter.
  find<QLineEdit>("staffSearch")->findChild<QAction *>("staffSearchGo")->trigger();
  ASSERT_TRUE(testenv::waitUntil([&] { return staffFetches().size() == 3; }));
  EXPECT_EQ(staffFetches()[2], "search=neha&role=Receptionist");

  // Choosing all roles drops the role from the query but keeps the search text.
  click("staffChipAll");
  ASSERT_TRUE(testenv::waitUntil([&] { return staffFetches().size() == 4; }));
  EXPECT_EQ(staffFetches()[3], "search=neha");
}

TEST_F(StaffScreenTest, TheOwnRowShowsSelfAndTheOthersSuspendActivateOrDeleteAtOnce) {
  // The * stands for the id, so one answer serves whichever row is clicked; the ids are checked
  // later through the full paths.
  server.on("PUT", "/api/v1/staff/*/toggle-status", TestServer::json(200, {{"message", "Staff status updated."}}));
  server.on("DELETE", "/api/v1/staff/*", TestServer::json(200, {{"message", "Staff deleted."}}));
  open();
  EXPECT_EQ(find<WebLeftBorderKpiCard>("staffTileOperations")->value(), "1 Active");
  EXPECT_EQ(find<WebLeftBorderKpiCard>("staffTileAccounts")->caption(), "1 Receptionists · 2 Suspended");

  // Row 70 is the signed-in user's own: it is marked and says "Self" where the other rows have
  // their two buttons.
  QWidget *own = rowOf(70);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own->findChild<QWidget *>("staffYou"), nullptr);
  EXPECT_EQ(own->findChild<QLabel *>("staffSelf")->text(), "Self");
  EXPECT_EQ(own->findChild<WebSquareActionButton *>("staffToggle"), nullptr);
  EXPECT_EQ(own->findChild<WebSquareActionButton *>("staffDelete"), nullptr);

  struct Expect {
    qint64 id;
    const char *tip, *status, *phone, *initial;
  };
  // The status is compared without regard to case, so "Active" counts as active, while "on leave"
  // is shown as suspended and offers "Activate". A missing phone becomes a dash, "ravi kumar"
  // gives a capital R, and the empty name falls back to U.
  const Expect rows[] = {{71, "Suspend", "ACTIVE", "—", "R"},
                         {72, "Activate", "SUSPENDED", "98450 22222", "N"},
                         {73, "Activate", "SUSPENDED", "—", "U"}};
  for (const Expect &e : rows) {
    QWidget *row = rowOf(e.id);
    ASSERT_NE(row, nullptr) << e.id;
    EXPECT_EQ(row->findChild<QWidget *>("staffYou"), nullptr) << e.id;
    EXPECT_EQ(row->findChild<WebSquareActionButton *>("staffToggle")->toolTip(), e.tip) << e.id;
    EXPECT_EQ(row->findChild<QLabel *>("staffStatus")->text(), e.status) << e.id;
    EXPECT_EQ(row->findChild<QLabel *>("staffPhone")->text(), e.phone) << e.id;
    EXPECT_EQ(row->findChild<ErpAvatarCircle *>("staffAvatar")->letter(), e.initial) << e.id;
  }
  EXPECT_EQ(rowOf(71)->findChild<QLabel *>("staffRole")->text(), "TECHNICIAN");

  // The watcher below takes any staff fetch on record as the reload, so the one made on opening
  // has to be forgotten first.
  server.clearRequests();
  // The toggle's answer reads the list again. This server's list never loses
  // anyone, so the delete waits until that list has landed: answered after
  // the delete, it would bring the deleted row back.
  bool refetched = false;
  // A request seen by the server doesn't yet mean that its answer was taken in. The flag is
  // therefore set when the store reports a change while a fetch is on record.
  const QMetaObject::Connection watch = QObject::connect(store.get(), &StoreView::changed, [&] {
    if (!staffFetches().isEmpty()) refetched = true;
  });
  rowOf(71)->findChild<WebSquareActionButton *>("staffToggle")->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/staff/71/toggle-status").empty(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return refetched; }));
  // The lambda holds references to locals of this test, while the store belongs to the fixture and
  // outlives them, so the connection must end before the test body does.
  QObject::disconnect(watch);
  rowOf(72)->findChild<WebSquareActionButton *>("staffDelete")->click();
  // No confirmation: the request goes at once.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("DELETE", "/api/v1/staff/72").empty(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return rowOf(72) == nullptr; }));
  EXPECT_EQ(find<WebOutlineCard>("staffDirectory")->findChild<QLabel *>("webOutlineCardSubtitle")->text(),
            "3 team member(s) displayed");
}

TEST_F(StaffScreenTest, AnEmptyListShowsTheFallbackText) {
  // Takes the place of the answer from SetUp(), so it must be registered before the page is shown.
  server.on("GET", "/api/v1/staff", TestServer::json(200, {{"staff", Json::array()}, {"stats", Json::object()}}));
  showPage(new StaffScreen(*store), QSize(1366, 768));
  // An empty store looks the same before and after the answer, so the wait is for the request;
  // settle() then leaves time for the answer to land.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/staff").empty(); }));
  settle();
  auto *empty = find<QLabel>("staffEmpty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), "No staff accounts found matching filter.");
  EXPECT_EQ(find<WebOutlineCard>("staffDirectory")->findChild<QLabel *>("webOutlineCardSubtitle")->text(),
            "0 team member(s) displayed");
  // The stats object is empty too, and a missing total counts as 0.
  EXPECT_EQ(find<ErpChoiceChip>("staffChipAll")->text(), "All Staff (0)");
}

TEST_F(StaffScreenTest, AnOfflineAccountShowsFirstKeepsNoPasswordInTheClearAndIsReplayed) {
  open();
  // The page was opened while the server still answered, so four rows are loaded. From here each
  // request ends in a dropped connection, which the store treats as being offline.
  server.clearAnswers();
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  click("staffAdd");
  typeInto("staffFormNameEdit", QStringLiteral(" Offline Olga "));
  typeInto("staffFormEmailEdit", QStringLiteral("olga@lab.test"));
  typeInto("staffFormPasswordEdit", QStringLiteral("Plain#Secret9"));
  click("staffCreate");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("staffDialog") == nullptr; }));
  ASSERT_TRUE(testenv::waitUntil([&] { return find<StaffTable>("staffTable")->rows().size() == 5; }));
  EXPECT_EQ(store->pendingQueueCount(), 1);
  const QList<StaffRow> &rows = find<StaffTable>("staffTable")->rows();
  // The account made offline stands first and has a negative id, as no server has given it one
  // yet.
  EXPECT_LT(rows[0].id, 0);
  EXPECT_EQ(rows[0].name, "Offline Olga");
  EXPECT_EQ(rows[0].role, "TECHNICIAN");
  EXPECT_EQ(store->lastAlert()->title, "Staff Member Saved (Offline)");
  testenv::run(store->storage().loadBootstrapCacheText()); // the detached saves are done
  // Searching before the saves had ended could pass merely because nothing was on disk yet.
  EXPECT_EQ(filesContaining(testenv::appDataDir(), "Plain#Secret9"), QStringList());
  EXPECT_EQ(filesContaining(testenv::userProfileDir(), "Plain#Secret9"), QStringList());

  server.setFallback({});
  server.on("POST", "/api/v1/staff", TestServer::json(201, {{"staff", {{"id", 90}}}}));
  // The sync may read other lists again; this pattern gives those GET requests an empty object
  // instead of a failure.
  server.on("GET", "/api/v1/**", TestServer::json(200, Json::object()));
  // The attempt made while offline was recorded too. Without clearing it, the replay would not be
  // the one POST expected below.
  server.clearRequests();
  testenv::run(store->syncPendingQueue());
  const auto posts = server.requests("POST", "/api/v1/staff");
  ASSERT_EQ(posts.size(), 1u);
  // The replay must send the password as typed, so the queue has to keep it in a form that can be
  // turned back, not as a hash. The role goes out as "Technician", though the table shows it in
  // capitals.
  const Json expected{{"name", "Offline Olga"},
                      {"email", "olga@lab.test"},
                      {"phone", nullptr},
                      {"role", "Technician"},
                      {"password", "Plain#Secret9"}};
  EXPECT_EQ(posts[0].json(), expected);
  EXPECT_EQ(store->pendingQueueCount(), 0);
}

TEST_F(StaffScreenTest, Screenshot) {
  open();
  screenshot(QStringLiteral("staff_page_1366x768"));
  click("staffAdd");
  // With the name and password left empty and no "@" in the address, pressing Create puts the
  // three error texts into the picture.
  typeInto("staffFormEmailEdit", QStringLiteral("no-at-sign"));
  click("staffCreate");
  screenshot(QStringLiteral("staff_dialog_1366x768"));
}
