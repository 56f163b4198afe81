// Staff, branches and lab settings: requests, the short cut-off, the local
// staff filter, offline paths with their queued actions, and rejections.
#include "support/store_fixture.h"

#include "models/clock.h"
#include "support/fake_secret_protector.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>

using A = ErpStoreTestAccess;

namespace {

StaffMemberModel member(qint64 id, const char *name, const char *role, const char *status = "active",
                        const char *phone = nullptr) {
  Json j = {{"id", id}, {"name", name}, {"email", std::string(name) + "@lab.test"}, {"role", role}, {"status", status}};
  if (phone) j["phone"] = phone;
  return StaffMemberModel::fromJson(j);
}

// Keeps the list's order, so comparing the result checks the sequence as well as the membership.
QList<qint64> idsOf(const QList<StaffMemberModel> &list) {
  QList<qint64> ids;
  for (const StaffMemberModel &m : list) ids << m.id;
  return ids;
}

// Offline records take their ids from this moment in milliseconds. The tests work out the expected
// number from the same constant, so it holds in any time zone.
const QDateTime kSettingsNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));

// Every file under `dir` whose bytes contain `needle`.
QStringList filesContaining(const QString &dir, const QByteArray &needle) {
  QStringList hits;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    // A file that cannot be opened is passed over, so an empty result speaks for the readable
    // files only.
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) hits << f.fileName();
  }
  return hits;
}

} // namespace

class StoreSettings : public StoreOpsFixture {
protected:
  // The four members mix spelling and case on purpose: two technician roles written differently,
  // "active" against "ACTIVE", and both "suspended" and "inactive". Shown and full list start
  // equal, so a shorter shown list later can only come from the filter or a change.
  void seedStaff() {
    const QList<StaffMemberModel> all = {
        member(1, "Asha", "Pathologist", "active", "98450"), member(2, "Ravi", "Lab Technician", "suspended"),
        member(3, "Neha", "technician", "ACTIVE"), member(4, "Kiran", "Front Desk", "inactive")};
    A::setStaff(*store, all, all);
  }
};

// ---- fetchStaff --------------------------------------------------------------

TEST_F(StoreSettings, FetchStaffSendsOnlyTrimmedNonEmptyFiltersAndTakesTheAnswer) {
  signIn();
  // The counters disagree with the one-member list on purpose: a total of 9 can only come from the
  // answer, not from counting the list.
  server.on("GET", "/api/v1/staff",
            TestServer::json(200, {{"staff", Json::array({{{"id", 5}, {"name", "Meena"}, {"role", "Pathologist"}}})},
                                   {"stats", {{"total", 9}, {"active", 8}}}}));
  struct Case {
    QString search, role;
    const char *rawQuery;
  };
  // "  mee " is sent as "mee". The role " " trims to nothing, so its parameter is dropped instead
  // of going out as "role=".
  for (const Case &c : {Case{{}, {}, ""}, Case{QStringLiteral("  mee "), QStringLiteral(" "), "search=mee"},
                        Case{QStringLiteral("a"), QStringLiteral(" Pathologist "), "search=a&role=Pathologist"}}) {
    SCOPED_TRACE(c.rawQuery);
    server.clearRequests();
    testenv::run(store->fetchStaff(c.search, c.role));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rawQuery, c.rawQuery);
  }
  EXPECT_FALSE(store->isOffline());
  EXPECT_EQ(idsOf(store->staff()), QList<qint64>{5});
  // The last fetch was filtered by search and role, and still the full list is replaced by the
  // answer along with the shown one.
  EXPECT_EQ(idsOf(store->allStaff()), QList<qint64>{5});
  EXPECT_EQ(store->staffStats().total, 9); // the server's counters as given
}

TEST_F(StoreSettings, FailedFetchStaffFiltersLocallyAndCountsFromAllMembers) {
  signIn();
  seedStaff();
  // Seeding comes first, so the failed fetch has members in memory to filter.
  goOffline();
  struct Case {
    QString search, role;
    QList<qint64> shown;
  };
  // " ASH " matches a name after trimming and ignoring case, "984" matches inside the phone 98450,
  // and "tech" matches the roles of 2 and 3. The role filter compares the whole role instead:
  // "Technician" finds 3 but not the "Lab Technician" 2. In the last case "lab.test" fits all four
  // emails and the role narrows them to 4.
  for (const Case &c : {Case{QStringLiteral(" ASH "), {}, {1}}, Case{QStringLiteral("984"), {}, {1}},
                        Case{QStringLiteral("tech"), {}, {2, 3}}, Case{{}, QStringLiteral("Technician"), {3}},
                        Case{QStringLiteral("lab.test"), QStringLiteral("front desk"), {4}}}) {
    SCOPED_TRACE(c.search.toStdString() + "|" + c.role.toStdString());
    testenv::run(store->fetchStaff(c.search, c.role));
    EXPECT_EQ(idsOf(store->staff()), c.shown);
    // Filtering starts from the full list again: the case before "tech" leaves only member 1
    // shown, yet "tech" finds 2 and 3.
    EXPECT_EQ(store->allStaff().size(), 4);
  }
  EXPECT_TRUE(store->isOffline());
  // The last case shows one member, but the counters still cover all four.
  const StaffStatsModel &s = store->staffStats();
  EXPECT_EQ(s.total, 4);
  EXPECT_EQ(s.active, 2); // "ACTIVE" counts, "inactive" does not
  // Ravi is "suspended" and Kiran "inactive"; both count here, so active and suspended add up to
  // the total.
  EXPECT_EQ(s.suspended, 2);
  EXPECT_EQ(s.pathologists, 1);
  // Looser than the role filter: "Lab Technician" and "technician" both count.
  EXPECT_EQ(s.technicians, 2);
  EXPECT_EQ(s.receptionists, 1);
}

TEST_F(StoreSettings, RejectedFetchStaffSetsTheMessageKeepsOnlineAndStillFilters) {
  signIn();
  const QList<StaffMemberModel> shown = {member(1, "Asha", "Pathologist"), member(2, "Ravi", "Technician")};
  A::setStaff(*store, shown, {}); // only the shown list: it becomes the full list first
  // A 403 is an answer from a reachable server, so it must not switch the store to offline the way
  // a lost connection does.
  server.on("GET", "/api/v1/staff", TestServer::json(403, {{"message", "Not allowed"}}));
  const int before = notifications;
  testenv::run(store->fetchStaff(QStringLiteral("ravi")));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Not allowed"));
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->lastAlert().has_value());
  EXPECT_EQ(idsOf(store->staff()), QList<qint64>{2});
  EXPECT_EQ(idsOf(store->allStaff()), (QList<qint64>{1, 2}));
  // The message and the newly filtered list reach listeners in one notification, not one for each
  // change.
  EXPECT_EQ(notifications, before + 1);
}

// ---- Changes online and rejected ------------------------------------------------

TEST_F(StoreSettings, ChangesSendTheirRequestsAndRaiseTheirAlerts) {
  signIn();
  seedStaff();
  // These two answer the follow-up fetches. The staff list comes back empty, so the later toggle
  // and delete send their ids without relying on a member from the seed.
  server.on("GET", "/api/v1/staff", TestServer::json(200, {{"staff", Json::array()}}));
  server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
  // Only this answer and the one for saving settings carry a message, which then becomes the
  // alert's text. The other changes get the store's own wording, such as "Staff deleted."
  server.on("POST", "/api/v1/staff", TestServer::json(201, {{"message", "Welcome aboard"}}));
  server.on("PUT", "/api/v1/staff/*/toggle-status", TestServer::json(200, Json::object()));
  server.on("DELETE", "/api/v1/staff/*", TestServer::json(200, Json::object()));
  server.on("POST", "/api/v1/branches", TestServer::json(201, Json::object()));
  server.on("PUT", "/api/v1/settings", TestServer::json(200, {{"message", "Saved!"}}));
  // The null phone is deliberate: bodies are compared as text, so the key must arrive as null and
  // in its place, not be dropped.
  const Json staffForm = {{"name", "Meena"},
                          {"email", "m@lab.test"},
                          {"phone", nullptr},
                          {"role", "Pathologist"},
                          {"password", "Init#123"}};
  const Json branchForm = {{"name", "East"}, {"code", "BR-9"}, {"phone", "1"}, {"address", "Road"}};
  const Json settings = {{"name", "Qor Lab"}, {"print_with_header", true}};
  struct Case {
    const char *name;
    // A function rather than a ready task, so the change starts inside the loop, after the request
    // log is cleared.
    std::function<QCoro::Task<bool>()> run;
    const char *line;
    Json body;
    const char *title, *message;
    const char *then; // the follow-up fetch, if any
  };
  const std::vector<Case> cases = {
      {"create staff", [&] { return store->createStaff(staffForm); }, "POST /staff", staffForm, "Staff Member Saved",
       "Welcome aboard", "GET /staff"},
      {"toggle", [&] { return store->toggleStaffStatus(2); }, "PUT /staff/2/toggle-status", Json::object(),
       "Staff Status Updated", "Staff status updated.", "GET /staff"},
      {"delete", [&] { return store->deleteStaff(3); }, "DELETE /staff/3", nullptr, "Staff Deleted", "Staff deleted.",
       nullptr},
      {"branch", [&] { return store->createBranch(branchForm); }, "POST /branches", branchForm, "Branch Created",
       "Branch added.", "GET /settings"},
      {"settings", [&] { return store->updateLabSettings(settings); }, "PUT /settings", settings, "Settings Saved",
       "Saved!", "GET /settings"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    EXPECT_TRUE(testenv::run(c.run()));
    const QStringList lines = requestLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QString::fromUtf8(c.line));
    // A null body in the table means the body is not checked, as for the delete. The toggle does
    // expect an empty object.
    if (!c.body.is_null()) {
      EXPECT_EQ(dumpJson(server.requests()[0].json()), dumpJson(c.body)); // keys in order
    }
    if (c.then) {
      ASSERT_EQ(lines.size(), 2);
      EXPECT_EQ(lines[1], QString::fromUtf8(c.then));
    } else {
      // Deleting sends no fetch afterwards; an extra request would fail here.
      EXPECT_EQ(lines.size(), 1);
    }
    ASSERT_TRUE(store->lastAlert().has_value());
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_EQ(store->lastAlert()->message, QString::fromUtf8(c.message));
    EXPECT_FALSE(store->lastAlert()->isWarning);
  }
  // A change the server accepted must not stay queued as well, or a later sync would send it a
  // second time.
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

TEST_F(StoreSettings, RejectionsLeaveListsAndQueueAlone) {
  signIn();
  seedStaff();
  // No path is scripted in this test, so the fallback rejects whatever the store sends.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(422, {{"message", "Invalid data"}}); });
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>()> run;
    const char *title;
  };
  const std::vector<Case> cases = {
      {"create staff",
       [&] {
         return store->createStaff({{"name", "X"}, {"password", "p"}});
       },
       "Save Failed"},
      {"toggle", [&] { return store->toggleStaffStatus(1); }, "Update Failed"},
      {"delete", [&] { return store->deleteStaff(1); }, "Delete Failed"},
      {"branch",
       [&] {
         return store->createBranch({{"name", "B"}});
       },
       "Save Failed"},
      {"settings",
       [&] {
         return store->updateLabSettings({{"name", "Y"}});
       },
       "Save Failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int before = notifications;
    EXPECT_FALSE(testenv::run(c.run()));
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_TRUE(store->lastAlert()->isError);
    EXPECT_EQ(store->errorMessage(), QStringLiteral("Invalid data"));
    // The alert and the error message are published together, in one notification.
    EXPECT_EQ(notifications, before + 1);
  }
  // Toggle and delete both aimed at member 1. Four members with the first still active show that
  // the lists are not changed ahead of the server's answer, or are put back after a rejection.
  EXPECT_EQ(store->allStaff().size(), 4);
  EXPECT_EQ(store->staff()[0].status, QStringLiteral("active"));
  EXPECT_TRUE(store->branches().isEmpty());
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Laboratory"));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  // The rejections must not be taken for a lost connection, or the changes would have been queued.
  EXPECT_FALSE(store->isOffline());
}

// ---- Offline paths ------------------------------------------------------------------

TEST_F(StoreSettings, SlowStaffCreateEndsOfflineAtTheShortLimitAndKeepsThePasswordProtected) {
  // The store's clock stands still so the made-up id can be predicted. The QElapsedTimer below is
  // not affected: it measures real time.
  testenv::fixClock(kSettingsNow);
  signIn();
  // The server would answer well after the store's limit.
  server.on("POST", "/api/v1/staff",
            TestServer::json(201, {{"staff", {{"id", 77}}}}).delayed(store->limits().shortRequest * 3));
  const Json form = {
      {"name", "Meena"}, {"email", "m@lab.test"}, {"phone", "99"}, {"role", nullptr}, {"password", "Plain#Secret9"}};
  QElapsedTimer timer;
  timer.start();
  // True although no answer came in time: a change kept locally and queued counts as done.
  EXPECT_TRUE(testenv::run(store->createStaff(form)));
  const qint64 took = timer.elapsed();
  // The 50 ms allow for timers that fire slightly early. With a limit of, say, 400 ms, the wait
  // may last from 350 ms up to just under 1100 ms.
  EXPECT_GE(took, store->limits().shortRequest.count() - 50);
  // Well before the server's answer (a loaded machine can add most of a
  // limit's length to the wait, so the bound is the answer itself).
  EXPECT_LT(took, store->limits().shortRequest.count() * 3 - 100);

  EXPECT_TRUE(store->isOffline());
  ASSERT_FALSE(store->staff().isEmpty());
  const StaffMemberModel &m = store->staff()[0];
  // The id is the negated clock time, so it cannot collide with the positive ids the server gives
  // out.
  EXPECT_EQ(m.id, -kSettingsNow.toMSecsSinceEpoch());
  // The form's role is null, which falls back to "Staff"; the status is not in the form at all and
  // starts as active.
  EXPECT_EQ(m.role, QStringLiteral("Staff"));
  EXPECT_EQ(m.status, QStringLiteral("active"));
  EXPECT_EQ(store->allStaff()[0].id, m.id);
  EXPECT_EQ(store->staffStats().total, 1);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Staff Member Saved (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));
  EXPECT_TRUE(store->lastAlert()->isWarning);

  ASSERT_EQ(store->pendingQueue().size(), 1);
  const OfflineQueueAction &a = store->pendingQueue()[0];
  EXPECT_EQ(a.type, QStringLiteral("create_staff"));
  // The queued action carries the made-up id, which ties it to the member shown in the list.
  EXPECT_EQ(a.localId, m.id);
  // The password is already protected in the queued payload in memory, not only when it is written
  // out. Only the prefix is checked, as the rest depends on the protector in use.
  EXPECT_TRUE(asStr(jsonAt(a.payload, "password")).startsWith(QStringLiteral("qsec1:")));
  testenv::run(store->storage().loadBootstrapCacheText()); // the detached saves are done
  EXPECT_EQ(filesContaining(testenv::appDataDir(), "Plain#Secret9"), QStringList());
  EXPECT_EQ(filesContaining(testenv::userProfileDir(), "Plain#Secret9"), QStringList());

  // The replay sends the plain password once more.
  server.clearAnswers();
  server.on("POST", "/api/v1/staff", TestServer::json(201, {{"staff", {{"id", 77}}}}));
  // Covers the fetches that may follow a sync, so they do not end in a 404.
  server.on("GET", "/api/v1/**", TestServer::json(200, Json::object()));
  // The slow first attempt was recorded too; without clearing it, the count below would be two
  // posts instead of one.
  server.clearRequests();
  testenv::run(store->syncPendingQueue());
  const auto posts = server.requests("POST", "/api/v1/staff");
  ASSERT_EQ(posts.size(), 1u);
  // Protection is undone for the request body, so the server receives what the user typed.
  EXPECT_EQ(asStr(jsonAt(posts[0].json(), "password")), QStringLiteral("Plain#Secret9"));
  EXPECT_EQ(asStr(jsonAt(posts[0].json(), "name")), QStringLiteral("Meena"));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

TEST_F(StoreSettings, StaffCreateThatCannotProtectThePasswordIsNotKept) {
  signIn();
  goOffline();
  // The failure switch exists only on the fake. The cast checks that the storage really uses it
  // before the test depends on it.
  auto *fake = dynamic_cast<FakeSecretProtector *>(&store->storage().secrets());
  ASSERT_NE(fake, nullptr);
  fake->failProtect = true;
  // Here the offline path returns false. With no protected form of the password, the whole create
  // is given up: no member, no queued action and nothing in plain text on disk.
  EXPECT_FALSE(testenv::run(store->createStaff({{"name", "Meena"}, {"password", "Plain#Secret9"}})));
  EXPECT_TRUE(store->staff().isEmpty());
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_EQ(filesContaining(testenv::appDataDir(), "Plain#Secret9"), QStringList());
}

TEST_F(StoreSettings, OfflineToggleAndDeleteChangeBothListsAndQueueTheirActions) {
  signIn();
  goOffline();
  // The shown list lacks member 3, as it would after a filter, so a change must look up the member
  // in both lists separately. The capital "Active" checks that the toggle ignores case.
  const QList<StaffMemberModel> shown = {member(1, "Asha", "Pathologist", "Active"), member(2, "Ravi", "Tech")};
  const QList<StaffMemberModel> all = {member(1, "Asha", "Pathologist", "Active"), member(2, "Ravi", "Tech"),
                                       member(3, "Neha", "Tech", "inactive")};
  A::setStaff(*store, shown, all);
  EXPECT_TRUE(testenv::run(store->toggleStaffStatus(1)));
  EXPECT_EQ(store->staff()[0].status, QStringLiteral("suspended"));
  EXPECT_EQ(store->allStaff()[0].status, QStringLiteral("suspended"));
  EXPECT_TRUE(testenv::run(store->toggleStaffStatus(3))); // only in the full list
  // The toggle has two outcomes: active becomes suspended, and "inactive" becomes active, not
  // suspended.
  EXPECT_EQ(store->allStaff()[2].status, QStringLiteral("active"));
  // Changing a member that is only in the full list must not bring it into the shown one.
  EXPECT_EQ(store->staff().size(), 2);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Staff Status Updated (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally. Queued for sync."));

  EXPECT_TRUE(testenv::run(store->deleteStaff(2)));
  EXPECT_EQ(idsOf(store->staff()), QList<qint64>{1});
  EXPECT_EQ(idsOf(store->allStaff()), (QList<qint64>{1, 3}));
  // Counted again from the full list: three members less the deleted one.
  EXPECT_EQ(store->staffStats().total, 2);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Staff Deleted (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Deleted locally. Queued for sync."));

  QStringList queued;
  // Read back from disk, so this checks what a restart would find. The actions keep the order they
  // were made in, and their payloads hold only the id, not the new status.
  for (const OfflineQueueAction &a : queueOnDisk()) queued << a.type + ":" + QString::fromUtf8(dumpJson(a.payload));
  EXPECT_EQ(queued, (QStringList{R"(toggle_staff_status:{"staff_id":1})", R"(toggle_staff_status:{"staff_id":3})",
                                 R"(delete_staff:{"staff_id":2})"}));
}

TEST_F(StoreSettings, OfflineBranchGoesLastWithItsMadeUpCode) {
  testenv::fixClock(kSettingsNow);
  signIn();
  server.on("GET", "/api/v1/settings",
            TestServer::json(200, {{"branches", Json::array({{{"id", 1}, {"name", "Main"}, {"is_main", true}}})}}));
  // Loads the main branch while still online, so the offline branch has something to be placed
  // after.
  testenv::run(store->fetchSettings());
  server.clearAnswers();
  goOffline();
  const Json form = {{"name", "East"}, {"phone", "080"}};
  EXPECT_TRUE(testenv::run(store->createBranch(form)));
  ASSERT_EQ(store->branches().size(), 2);
  const BranchModel &b = store->branches()[1];
  const qint64 ms = kSettingsNow.toMSecsSinceEpoch();
  EXPECT_EQ(b.id, -ms);
  // The form has no code, so one is made from the same milliseconds as the id, but without the
  // minus sign.
  EXPECT_EQ(b.code, QStringLiteral("BR-%1").arg(ms));
  EXPECT_EQ(b.phone, QStringLiteral("080"));
  EXPECT_FALSE(b.isMain);
  EXPECT_TRUE(b.isActive);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Branch Created (Offline)"));
  ASSERT_EQ(store->pendingQueue().size(), 1);
  EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("create_branch"));
  // The queue keeps the form as entered. The made-up id and code are for the local list and are
  // not sent as if the user had chosen them.
  EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(form));
}

TEST_F(StoreSettings, OfflineSettingsSaveMergesIntoTheLab) {
  signIn();
  goOffline();
  LabSession s = *store->session();
  LabInfoChanges c;
  c.name = QStringLiteral("Old Lab");
  c.email = QStringLiteral("old@lab.test");
  c.city = QStringLiteral("Pune");
  // "keep" is a setting no case mentions, so it must survive the merge; print_with_header starts
  // false so that the case setting it to true shows a change.
  s.lab = s.lab.copyWith(Json{{"keep", 1}, {"print_with_header", false}}, c);
  A::setSession(*store, s);
  struct Case {
    const char *name;
    Json map;
    QString labName, email, city;
  };
  const std::vector<Case> cases = {
      {"empty email keeps", {{"email", ""}, {"city", "Mumbai"}}, "Old Lab", "old@lab.test", "Mumbai"},
      {"empty name keeps", {{"name", ""}, {"email", "new@lab.test"}}, "Old Lab", "new@lab.test", "Pune"},
      {"lab_name when name null", {{"name", nullptr}, {"lab_name", "Alt Lab"}}, "Alt Lab", "old@lab.test", "Pune"},
      {"empty lab_name keeps", {{"lab_name", ""}}, "Old Lab", "old@lab.test", "Pune"},
      {"no name keeps", {{"print_with_header", true}}, "Old Lab", "old@lab.test", "Pune"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Starts again from the same lab; otherwise "Mumbai" from the first case would still be there
    // in the second.
    A::setSession(*store, s);
    EXPECT_TRUE(testenv::run(store->updateLabSettings(k.map)));
    const LabInfo &lab = store->session()->lab;
    EXPECT_EQ(lab.name, k.labName);
    EXPECT_EQ(lab.email, k.email);
    EXPECT_EQ(lab.city, k.city);
    EXPECT_EQ(jsonAt(lab.settings, "keep"), 1);
    for (const auto &[key, value] : k.map.items()) EXPECT_EQ(lab.settings[key], value) << key;
    // The queue is not cleared between cases, so the action just made is the last one.
    EXPECT_EQ(store->pendingQueue().last().type, QStringLiteral("save_settings"));
    EXPECT_EQ(dumpJson(store->pendingQueue().last().payload), dumpJson(k.map));
  }
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Settings Saved (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));
}

// ---- fetchSettings -------------------------------------------------------------------

TEST_F(StoreSettings, FetchSettingsTakesLabAndBranchesAndKeepsASilentRejectionQuiet) {
  signIn();
  // Used up by the first fetch, so the next one can be given a different answer.
  server.once("GET", "/api/v1/settings",
              TestServer::json(200, {{"lab", {{"id", 7}, {"name", "Fresh Lab"}, {"code", "QOR"}}},
                                     {"branches", Json::array({{{"id", 4}, {"name", "North"}}})}}));
  testenv::run(store->fetchSettings());
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Fresh Lab"));
  EXPECT_EQ(store->session()->token, QStringLiteral("token-70")); // the rest of the session stays
  ASSERT_EQ(store->branches().size(), 1);
  EXPECT_EQ(store->branches()[0].name, QStringLiteral("North"));
  // Read from the session file: the new lab must be saved, not just held in memory.
  EXPECT_EQ(asStr(jsonAt(jsonAt(localJson(QStringLiteral("session.json")), "lab"), "name")),
            QStringLiteral("Fresh Lab"));

  // No lab in the answer: the session stays as it was.
  server.once("GET", "/api/v1/settings", TestServer::json(200, {{"lab", "none"}}));
  testenv::run(store->fetchSettings());
  // A lab that is not an object counts as missing. The branches key is absent as well, and that
  // keeps the list instead of emptying it.
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Fresh Lab"));
  EXPECT_EQ(store->branches().size(), 1);

  server.on("GET", "/api/v1/settings", TestServer::json(403, {{"message", "No access"}}));
  int before = notifications;
  // Silent holds back the error message only; listeners are still notified once.
  testenv::run(store->fetchSettings(true));
  EXPECT_FALSE(store->errorMessage().has_value());
  EXPECT_EQ(notifications, before + 1);
  testenv::run(store->fetchSettings(false));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("No access"));
  EXPECT_FALSE(store->isOffline());
  EXPECT_FALSE(store->lastAlert().has_value());

  server.clearAnswers();
  goOffline();
  testenv::run(store->fetchSettings(true));
  // Silent does not hide a lost connection: the offline state is set all the same.
  EXPECT_TRUE(store->isOffline());
}
