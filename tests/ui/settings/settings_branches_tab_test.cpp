// The branches and cloud sync tab against the loopback server: the title,
// pills and rows, the add-branch dialog's body and its three outcomes, and
// the two sync buttons.
#include "ui/page_fixture.h"
#include "theme/erp_text_label.h"
#include "theme/status_pill.h"
#include "ui/settings/branch_row_view.h"
#include "ui/settings/settings_branches_tab.h"
#include "ui/settings/settings_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Exercises the branches tab of the settings screen, with a loopback server recording what the tab
// sends. open() serves the settings, waits until the page has taken them and switches to the tab;
// the tests then read its rows, fill in the add-branch dialog or press the sync buttons. To show
// that nothing was sent, a sync is forced afterwards and its request serves as the marker, so the
// recorded requests have to be cleared between such checks.
Json labJson() { return {{"id", 7}, {"name", "Sunrise Diagnostics"}, {"code", "QOR"}, {"settings", Json::object()}}; }

// The extra fields are merged last and win over the three basic ones if a key occurs in both.
Json branchJson(qint64 id, const char *name, const char *code, Json extra = Json::object()) {
  Json b{{"id", id}, {"name", name}, {"code", code}};
  b.update(extra);
  return b;
}

} // namespace

class SettingsBranchesTabTest : public PageFixture {
protected:
  // A null argument leaves the "branches" key out of the answer altogether, which is a different
  // case from sending an empty array.
  SettingsScreen &open(Json branches = nullptr) {
    Json answer{{"lab", labJson()}};
    if (!branches.is_null()) answer["branches"] = std::move(branches);
    server.on("GET", "/api/v1/settings", TestServer::json(200, answer));
    server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, {{"lab", labJson()}}));
    SettingsScreen &page = showPage(new SettingsScreen(*store, [] {}), QSize(1366, 768));
    // The answer is in and the page has taken it (its one reload of the print
    // fields is behind it).
    EXPECT_TRUE(testenv::waitUntil([&] {
      settle();
      return store->session()->lab.name == "Sunrise Diagnostics" &&
             page.state().settingsSignature == SettingsScreenState::refreshSignature(store->session()->lab);
    }));
    page.setActiveTab(QStringLiteral("branches"));
    settle();
    return page;
  }
  QString text(const char *name) const { return find<QLabel>(QString::fromUtf8(name))->text(); }
  QWidget *dialog() const { return find<QWidget>("addBranchDialog"); }
  // The keys add to what the field already holds, so this suits a freshly opened dialog. It
  // returns void because ASSERT_NE needs that, which also means that a missing field ends this
  // helper but not the calling test.
  void type(const char *name, const QString &t) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QTest::keyClicks(edit, t);
  }
  // Something the tab sends after a dialog closed without creating: once the
  // bootstrap request is seen, a branch request would have been seen too.
  void syncAndCheckNoBranchSent() {
    click("branchesForceSync");
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/sync/bootstrap").empty(); }));
    EXPECT_TRUE(server.requests("POST", "/api/v1/branches").empty());
    // Without this the next call would find the old bootstrap request and stop waiting at once,
    // before a wrongly sent branch could show up.
    server.clearRequests();
  }
};

TEST_F(SettingsBranchesTabTest, RowsTitlePillsAndTheEmptyText) {
  // The three branches take the subtitle through its cases: an address, a phone without an
  // address, and neither, which gives "Active Location". The tag depends on is_main, and leaving
  // that out gives "HUB".
  open(Json::array({branchJson(1, "Main Lab", "MAIN", {{"is_main", true}, {"address", "12 Road"}}),
                    branchJson(2, "Andheri", "AND", {{"phone", "98200 11111"}}), branchJson(3, "Thane", "THN")}));
  EXPECT_EQ(text("branchesTitle"), "Workstation Sync & Registered Branches (3)");
  QStringList subtitles, tags;
  for (BranchRowView *row : find<QWidget>("branchesRows")->findChildren<BranchRowView *>()) {
    subtitles << row->row().subtitle;
    tags << row->tag()->text();
  }
  EXPECT_EQ(subtitles, (QStringList{"12 Road", "98200 11111", "Active Location"}));
  EXPECT_EQ(tags, (QStringList{"MAIN LAB", "HUB", "HUB"}));
  EXPECT_FALSE(find<QWidget>("branchesEmpty")->isVisible());
  EXPECT_EQ(text("branchesPill1"), "OS: Windows 11 Workstation");
  EXPECT_EQ(text("branchesPill2"), "Workstation: " + store->session()->workstationName);
  EXPECT_EQ(text("branchesPill3"), "Server: " + server.baseUrl());
  EXPECT_FALSE(find<QPushButton>("branchesUploadQueue")->isVisible()); // empty queue
}

TEST_F(SettingsBranchesTabTest, AStoreWithoutBranchesShowsTheMainLaboratoryText) {
  open();
  EXPECT_EQ(text("branchesTitle"), "Workstation Sync & Registered Branches (0)");
  EXPECT_TRUE(find<QWidget>("branchesEmpty")->isVisible());
  EXPECT_EQ(text("branchesEmpty"), "Main Laboratory branch active.");
}

TEST_F(SettingsBranchesTabTest, CreateBranchSendsTheBodyWithTheGeneratedCodeAndOtherOutcomesSendNothing) {
  server.on("POST", "/api/v1/branches", TestServer::json(201, {{"message", "Branch added."}}));
  open();
  // Drops whatever opening the page sent, so that the first bootstrap request seen later belongs
  // to the forced sync.
  server.clearRequests();

  // Escape, "Cancel" and a blank name: nothing is sent.
  click("branchesAdd");
  ASSERT_NE(dialog(), nullptr);
  type("branchNameEdit", QStringLiteral("Escaped"));
  QTest::keyClick(dialog(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
  syncAndCheckNoBranchSent();
  click("branchesAdd");
  type("branchNameEdit", QStringLiteral("Cancelled"));
  click("branchCancel");
  EXPECT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
  syncAndCheckNoBranchSent();
  click("branchesAdd");
  type("branchNameEdit", QStringLiteral("   "));
  // A name of spaces counts as blank: the dialog closes as it does on "Cancel" and no request goes
  // out.
  click("branchCreate");
  EXPECT_TRUE(testenv::waitUntil([&] { return dialog() == nullptr; }));
  syncAndCheckNoBranchSent();

  // A blank code becomes BR- and the clock's last three digits, no zeros.
  advance(7);
  click("branchesAdd");
  type("branchNameEdit", QStringLiteral("  Andheri Hub "));
  type("branchPhoneEdit", QStringLiteral(" 98200 11111"));
  type("branchAddressEdit", QStringLiteral("Shop 4, Link Road "));
  click("branchCreate");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/branches").empty(); }));
  // Name, phone and address were typed with spaces around them and must arrive trimmed, while the
  // space inside "Andheri Hub" stays.
  EXPECT_EQ(
      server.requests("POST", "/api/v1/branches")[0].json(),
      (Json{{"name", "Andheri Hub"}, {"code", "BR-7"}, {"phone", "98200 11111"}, {"address", "Shop 4, Link Road"}}));
}

TEST_F(SettingsBranchesTabTest, UploadQueueShowsTheCountAndReplaysTheQueue) {
  server.on("POST", "/api/v1/branches", TestServer::json(201, {{"branch", {{"id", 40}}}}));
  // The queue is filled before the page opens, so the button is expected to be visible with its
  // count from the start.
  seedQueue({queued(QStringLiteral("create_branch"), {{"name", "A"}, {"code", "A1"}}),
             queued(QStringLiteral("create_branch"), {{"name", "B"}, {"code", "B1"}}),
             queued(QStringLiteral("create_branch"), {{"name", "C"}, {"code", "C1"}})});
  open();
  auto *upload = find<QPushButton>("branchesUploadQueue");
  ASSERT_TRUE(upload->isVisible());
  EXPECT_EQ(upload->text(), "Upload Queue (3)");
  server.clearRequests();
  click("branchesUploadQueue");
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("POST", "/api/v1/branches").size() == 3; }));
  QStringList names;
  for (const auto &r : server.requests("POST", "/api/v1/branches"))
    names << QString::fromStdString(r.json().at("name"));
  // The replay must keep the order in which the entries were queued.
  EXPECT_EQ(names, (QStringList{"A", "B", "C"}));
  // An empty queue alone is not enough, since the store may still be finishing the run; both
  // conditions must hold before the button is checked.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->pendingQueueCount() == 0 && !store->isBusy(); }));
  settle();
  EXPECT_TRUE(testenv::waitUntil([&] {
    settle();
    return !upload->isVisible();
  }));
}
