// The Users & Permission page inside the shell: built when chosen, shot at
// the desk size, and left with its dialog open without sending anything.
#include "support/test_env.h"
#include "ui/shell_fixture.h"

#include "pages/shell/shell_page.h"
#include "ui/staff/staff_screen.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>

// Opens the shell, goes to the staff page, takes its picture once both rows have arrived, and then
// leaves for the inventory page while the create dialog is open. Both pages' answers are
// registered before the shell is opened, so neither visit meets an unanswered path. The dialog is
// looked for below the shell and not below the staff page, because it is laid over the window.
TEST_F(ShellFixture, StaffPageInTheShellAndLeftWithItsDialogOpen) {
  server.on("GET", "/api/v1/staff",
            TestServer::json(
                200, {{"staff",
                       Json::array({{{"id", 70}, {"name", "User 70"}, {"email", "u70@lab.test"}, {"role", "Lab Admin"}},
                                    {{"id", 71},
                                     {"name", "Kavya Iyer"},
                                     {"email", "kavya@lab.test"},
                                     {"phone", "98450 12345"},
                                     {"role", "Pathologist"}}})},
                      {"stats", {{"total", 2}, {"active", 2}, {"pathologists", 1}}}}));
  server.on("GET", "/api/v1/inventory", TestServer::json(200, Json::object()));
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::usersPermission);
  ASSERT_NE(page<StaffScreen>(), nullptr);
  ASSERT_TRUE(testenv::waitUntil([this] { return store->staff().size() == 2; }));
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/staff_shell_1366x768.png")));

  // Leaving the page with its dialog open drops the dialog and sends nothing.
  page<StaffScreen>()->findChild<QAbstractButton *>("staffAdd")->click();
  QApplication::processEvents();
  auto *name = s.findChild<QLineEdit *>("staffFormNameEdit");
  ASSERT_NE(name, nullptr);
  // Text in the form makes this a half-filled account, which leaving must throw away.
  name->setText(QStringLiteral("Left behind"));
  s.navigateTo(ShellPage::inventory);
  ASSERT_TRUE(testenv::waitUntil([&] { return s.findChild<QWidget *>("staffDialog") == nullptr; }));
  // Lets a request that was sent by mistake get through before the server's record is checked.
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  EXPECT_TRUE(server.requests("POST", "/api/v1/staff").empty());
}
