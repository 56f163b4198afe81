/*
 * Runs the whole program against a lab server process and works it as a user would, with key
 * presses and mouse clicks. SetUp() starts the server; a test then calls startApp(), signIn() and
 * goTo(), in that order, since signIn() needs the sign-in view and goTo() the shell. Widgets are
 * found by walking the visible windows, by object name or by the text they show. The server calls
 * go past the program with a token of their own, so a test can compare what the server holds with
 * what the screen says.
 */
#include "support/test_env.h"
#include "ui/day/lab_day_fixture.h"

#include "services/local_storage_service.h"
#include "theme/erp_dropdown.h"
#include "ui/login_screen.h"
#include "ui/shell_screen.h"
#include "ui/ui_theme_once.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QPixmap>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <httplib.h>

using namespace std::chrono_literals;

namespace {

// The text a user reads on the widget, for finding it by what it says.
QString shownText(QWidget *w) {
  // Other kinds of widget give a null string, so combo boxes and text edits can be found by their
  // accessible name but not by their contents.
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  return QString();
}

bool shownOnScreen(QWidget *w) { return w->isVisible() && !w->window()->isHidden(); }

} // namespace

void LabDayFixture::SetUp() {
  shelltest::ensureTheme();
  // Every request of the store meets a stopped server in well under a second;
  // the heartbeat stays out of the way unless a test asks for it.
  limits.request = 5s;
  limits.shortRequest = 3s;
  limits.logout = 1s;
  limits.onlineLogin = 3s;
  limits.loginRetry = 300ms;
  limits.heartbeatInterval = 120s;
  handoff->forwardProcesses = true;
  // The print service works as at the desk: the headless browser prints the
  // report PDF into the user's Downloads folder. The recording hand-off
  // keeps every file and link it opens off the screen.
  qunsetenv(testenv::kTestRunVariable);
  QDir().mkpath(downloadsFolder());
  // A fatal failure in SetUp() keeps the test body from running, so no test starts without a
  // server.
  ASSERT_TRUE(startServer()) << server.error().toStdString();
}

void LabDayFixture::TearDown() {
  // The program goes first, while its server still answers; the other way round its closing
  // requests would run into their time limits.
  quitApp();
  stopServer();
  qunsetenv(ErpStore::kDevelopmentBaseUrlVariable);
  // The environment belongs to the whole process, so what SetUp() and startServer() changed has to
  // be undone or later tests would run with it.
  qputenv(testenv::kTestRunVariable, "1");
}

// ---- The server ----------------------------------------------------------------

bool LabDayFixture::startServer() {
  // The port is handed back in on the next start, so a server stopped and started within a test
  // returns at the address the running program already uses.
  if (!server.start(10000, m_serverPort, serverArguments)) return false;
  m_serverPort = server.port();
  // An empty token makes the next askServer() call sign in again instead of showing the new
  // process a token from the old one.
  m_serverToken.clear();
  // The sign-in screen signs in where the development address points, as the
  // program's run command has it.
  qputenv(ErpStore::kDevelopmentBaseUrlVariable, server.baseUrl().toUtf8());
  return true;
}

void LabDayFixture::stopServer() { server.stop(); }

namespace {

// Signs in past the program once (the token is kept) and sends one request.
Json askServer(int port, QString &token,
               const std::function<httplib::Result(httplib::Client &, const httplib::Headers &)> &send) {
  // The result is null for each failure alike: no connection, a refused sign-in, or a status
  // outside 200 to 299. A test that expects data has to check for null first.
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  if (token.isEmpty()) {
    const Json body{{"email", DevLabServerProcess::kEmail},
                    {"password", DevLabServerProcess::kPassword},
                    {"workstation_name", "TEST-CHECK"}};
    auto res = client.Post("/api/v1/desktop/login", dumpJson(body).toStdString(), "application/json");
    // The token stays empty here, so the next call tries to sign in again.
    if (!res || res->status != 200) return nullptr;
    token = asStr(jsonAt(parseJson(QByteArray::fromStdString(res->body)), "token"));
  }
  const httplib::Headers headers{
      {"Authorization", "Bearer " + token.toStdString()}, {"X-Lab-Id", "1"}, {"Accept", "application/json"}};
  auto res = send(client, headers);
  if (!res || res->status < 200 || res->status > 299) return nullptr;
  return parseJson(QByteArray::fromStdString(res->body));
}

} // namespace

// Takes the path without the API prefix: "/tests" asks for /api/v1/tests. serverPost() and
// serverPut() do the same.
Json LabDayFixture::serverGet(const QString &path) {
  return askServer(server.port(), m_serverToken, [&](httplib::Client &client, const httplib::Headers &headers) {
    return client.Get(("/api/v1" + path).toStdString(), headers);
  });
}

Json LabDayFixture::serverPost(const QString &path, const Json &body) {
  return askServer(server.port(), m_serverToken, [&](httplib::Client &client, const httplib::Headers &headers) {
    return client.Post(("/api/v1" + path).toStdString(), headers, dumpJson(body).toStdString(), "application/json");
  });
}

Json LabDayFixture::serverPut(const QString &path, const Json &body) {
  return askServer(server.port(), m_serverToken, [&](httplib::Client &client, const httplib::Headers &headers) {
    return client.Put(("/api/v1" + path).toStdString(), headers, dumpJson(body).toStdString(), "application/json");
  });
}

// ---- The program -----------------------------------------------------------------

QorLabErpApp &LabDayFixture::startApp() {
  // A second call acts as a restart: the old program is gone before the new one builds its store,
  // so the two do not run side by side.
  quitApp();
  auto store = std::make_unique<ErpStore>(limits, protector);
  // Set while the store is still held here; after the move below this pointer is empty.
  store->storage().setPasswordIterations(50);
  m_app = std::make_unique<QorLabErpApp>(WindowsAppProfile::instance(), std::move(store));
  m_app->resize(screenSize());
  m_app->show();
  EXPECT_TRUE(waitFor([&] {
    const auto kind = m_app->viewKind();
    // Either view means that restoring is over: a kept session leads straight to the main view,
    // otherwise the sign-in screen shows.
    return kind == QorLabErpApp::ViewKind::signIn || kind == QorLabErpApp::ViewKind::main;
  })) << "the store never finished restoring";
  settle();
  return *m_app;
}

void LabDayFixture::quitApp() {
  if (!m_app) return;
  m_app.reset();
  // Deletes what the program left to deleteLater(), so that nothing of it lives on into the next
  // start or into the server's stop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ErpShellScreen *LabDayFixture::shell() const {
  // Null both without a program and while another view, such as the sign-in screen, is up. The
  // waits below rely on that.
  return m_app ? qobject_cast<ErpShellScreen *>(m_app->currentView()) : nullptr;
}

QString LabDayFixture::dataFolder() const {
  return LocalStorageService::dataFolderOf(windowsTargetName(WindowsAppProfile::instance().target));
}
QString LabDayFixture::documentsFolder() {
  return testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP");
}
QString LabDayFixture::downloadsFolder() { return testenv::userProfileDir() + QStringLiteral("/Downloads"); }

// Returns the standard output of a run that ended with code 0. A tool that is not installed, a
// timeout, a crash and another exit code all give nullopt, so the caller cannot tell them apart.
std::optional<QString> LabDayFixture::runTool(const QString &program, const QStringList &arguments, int timeoutMs) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(path, arguments);
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // Matters after a timeout, when the process is still running; one that has already ended is
    // not affected.
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

void LabDayFixture::signIn(const QString &email, const QString &password) {
  // The ASSERT checks in these helpers leave the helper and not the test. A test that cannot go on
  // without the step has to check for a fatal failure itself.
  ASSERT_TRUE(m_app);
  ASSERT_EQ(m_app->viewKind(), QorLabErpApp::ViewKind::signIn);
  auto *screen = qobject_cast<LoginScreen *>(m_app->currentView());
  ASSERT_NE(screen, nullptr);
  // The remembered e-mail may be filled in a moment after the screen shows;
  // typing over it replaces it.
  settle();
  typeInto(screen->emailField(), email, true);
  typeInto(screen->passwordField(), password, true);
  click(screen->signInButton());
  // Waits for the shell as well as the view kind, since goTo() needs the widget itself.
  ASSERT_TRUE(waitFor([&] { return m_app->viewKind() == QorLabErpApp::ViewKind::main && shell(); }))
      << "still on the sign-in screen: " << store().errorMessage().value_or(QString()).toStdString();
  settle();
}

// ---- The desk ----------------------------------------------------------------------

void LabDayFixture::goTo(ShellPage page) {
  ErpShellScreen *s = shell();
  ASSERT_NE(s, nullptr) << "not signed in";
  // The entry's name ends in the page's index, so the click goes through the sidebar as a user's
  // would and not through navigateTo().
  auto *entry = s->findChild<QAbstractButton *>(QStringLiteral("sidebarEntry%1").arg(shellPageIndex(page)));
  ASSERT_NE(entry, nullptr) << "no sidebar entry for " << shellPageLabel(page).toStdString();
  click(entry);
  // Asks for shell() again on each round, so that no pointer is kept to a view that may have been
  // replaced meanwhile.
  ASSERT_TRUE(waitFor([&] { return shell() && shell()->selectedPage() == page && shell()->currentPage(); }))
      << "the shell did not open " << shellPageLabel(page).toStdString();
  settle();
}

QWidget *LabDayFixture::currentPage() const { return shell() ? shell()->currentPage() : nullptr; }

QList<QWidget *> LabDayFixture::visibleWidgets() const {
  QList<QWidget *> out;
  // Pop-ups (menus, combo lists, dialogs of their own) are windows beside the
  // root; the newest window's widgets come last.
  QList<QWidget *> windows;
  if (m_app) windows << m_app.get();
  // The program's window is put first and the others after it. The finders keep their last match,
  // so a pop-up wins over the page beneath it.
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top != m_app.get() && top->isVisible()) windows << top;
  for (QWidget *window : windows) {
    if (!window->isVisible()) continue;
    out << window;
    // A dialog that has the main window as its parent is found from there and again as a window of
    // its own, so its widgets can be listed twice. The finders do not mind, but labelTexts() then
    // repeats their texts.
    for (QWidget *w : window->findChildren<QWidget *>())
      if (w->isVisible()) out << w;
  }
  return out;
}

QWidget *LabDayFixture::findNamed(const QString &objectName, const QMetaObject *type) const {
  QWidget *found = nullptr;
  // cast() gives null unless the widget is of the wanted class or derived from it, so a widget of
  // another kind with the same name is passed over.
  for (QWidget *w : visibleWidgets())
    if (w->objectName() == objectName && type->cast(w)) found = w;
  return found;
}

// The whole text has to match, not a part of it. With `within` set, that widget and everything
// inside it are searched; the last match is returned, or null.
QWidget *LabDayFixture::findText(const QString &text, QWidget *within) const {
  QWidget *found = nullptr;
  for (QWidget *w : visibleWidgets()) {
    if (within && w != within && !within->isAncestorOf(w)) continue;
    if (shownText(w) == text || (!w->accessibleName().isEmpty() && w->accessibleName() == text)) found = w;
  }
  return found;
}

QWidget *LabDayFixture::needText(const QString &text, QWidget *within, int timeoutMs) {
  QWidget *w = nullptr;
  // Searches afresh on each round, as the widget may not exist yet when the wait begins. After a
  // timeout the failure is recorded and null is returned, which click() and typeInto() refuse.
  testenv::waitUntil([&] { return (w = findText(text, within)) != nullptr; }, timeoutMs);
  EXPECT_NE(w, nullptr) << "nothing visible reads \"" << text.toStdString() << "\"";
  return w;
}

QStringList LabDayFixture::labelTexts(QWidget *within) const {
  QStringList out;
  for (QWidget *w : visibleWidgets()) {
    if (within && w != within && !within->isAncestorOf(w)) continue;
    if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) out << l->text();
  }
  return out;
}

void LabDayFixture::typeInto(QWidget *field, const QString &text, bool clear) {
  ASSERT_NE(field, nullptr) << "no field to type into";
  ASSERT_TRUE(field->isEnabled()) << field->objectName().toStdString() << " is disabled";
  scrollIntoView(field);
  // Keys go to the widget that takes them: a spin box's line edit, a text
  // edit's viewport is not needed (QTest sends to the widget itself).
  QWidget *target = field;
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) target = spin->findChild<QLineEdit *>();
  if (!target) target = field;
  field->setFocus(Qt::OtherFocusReason);
  if (clear) {
    // Select all and Backspace arrive as key presses, so the field reports an edit by the user,
    // which setText() on a line edit would not do.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Backspace);
  }
  QTest::keyClicks(target, text);
  settle();
}

void LabDayFixture::scrollIntoView(QWidget *widget) {
  // Scrolls the nearest scroll area whose contents hold the widget, and no further one around it.
  // Without such an area nothing happens. The widget must not be null; the callers check that
  // first.
  for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget())
    if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(widget)) {
      area->ensureWidgetVisible(widget, 20, 20);
      break;
    }
}

void LabDayFixture::click(QWidget *widget) {
  ASSERT_NE(widget, nullptr) << "nothing to click";
  ASSERT_TRUE(shownOnScreen(widget)) << widget->objectName().toStdString() << " is hidden";
  ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
  scrollIntoView(widget);
  // The scrolling has to be carried out before the click. Nothing touches the widget after the
  // click, since the click may have closed or deleted it.
  settle();
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  settle();
}

void LabDayFixture::choose(QWidget *widget, const QString &text) {
  auto *combo = qobject_cast<QComboBox *>(widget);
  // A dropdown of the program's own wraps a combo box, so the steps below work on the one inside;
  // a plain combo box is used as it is.
  if (auto *dropdown = qobject_cast<ErpDropdownBase *>(widget)) combo = dropdown->comboBox();
  ASSERT_NE(combo, nullptr) << "not a selector";
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << "no entry \"" << text.toStdString() << "\" in " << widget->objectName().toStdString();
  // Opened and chosen as a user does: the list pops up and the entry is
  // clicked, which is what the selectors listen to.
  scrollIntoView(widget);
  combo->showPopup();
  QAbstractItemView *list = combo->view();
  ASSERT_TRUE(waitFor([&] { return list->isVisible(); })) << "the list did not open";
  settle();
  const QModelIndex entry = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
  // An entry further down a long list has no place inside the viewport until it is scrolled there,
  // and the click needs its visible position.
  list->scrollTo(entry);
  settle();
  const QPoint at = list->visualRect(entry).center();
  // Item views take their mouse events on the viewport, and visualRect() is given in its
  // coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_FALSE(list->isVisible()) << "the list stayed open";
  EXPECT_EQ(combo->currentText(), text);
}

// Runs the events that are already waiting and what they set off, for four rounds. It does not
// wait for time to pass or for the server; waitFor() is for that.
void LabDayFixture::settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

QDialog *LabDayFixture::openDialog(int timeoutMs) {
  QDialog *found = nullptr;
  waitFor(
      [&] {
        // Cleared on each round, so a dialog that closed between two looks is not returned. With
        // several open the last one in the list wins. A timeout gives null and records no failure.
        found = nullptr;
        for (QWidget *w : visibleWidgets())
          if (auto *d = qobject_cast<QDialog *>(w)) found = d;
        return found != nullptr;
      },
      timeoutMs);
  if (found) settle();
  return found;
}

QDialog *LabDayFixture::openDialogNamed(const QString &objectName, int timeoutMs) {
  QDialog *d = need<QDialog>(objectName, timeoutMs);
  if (d) settle();
  return d;
}

void LabDayFixture::answerDialog(QDialog *dialog, const QString &buttonText) {
  ASSERT_NE(dialog, nullptr) << "no dialog to answer";
  // The dialog may delete itself when answered. The guard then turns null, and either that or a
  // hidden dialog counts as closed.
  QPointer<QDialog> guard(dialog);
  QWidget *button = findText(buttonText, dialog);
  ASSERT_NE(button, nullptr) << "the dialog has no \"" << buttonText.toStdString() << "\"";
  click(button);
  EXPECT_TRUE(waitFor([&] { return !guard || !guard->isVisible(); })) << "the dialog stayed open";
  settle();
}

QString LabDayFixture::dismissAlert(int timeoutMs) {
  QDialog *alert = nullptr;
  waitFor(
      [&] {
        alert = nullptr;
        for (QWidget *w : visibleWidgets())
          if (auto *d = qobject_cast<QDialog *>(w);
              d && d->objectName().startsWith(QStringLiteral("erp-global-alert-")))
            alert = d;
        return alert != nullptr;
      },
      timeoutMs);
  if (!alert) {
    ADD_FAILURE() << "no alert showed";
    return QString();
  }
  settle();
  // Read before the click, because the alert may no longer exist after it. The title is also added
  // to alertsSeen.
  const QString title = alert->windowTitle();
  alertsSeen << title;
  QPointer<QDialog> guard(alert);
  click(alert->findChild<QPushButton *>(QStringLiteral("alertOk")));
  waitFor([&] { return !guard || !guard->isVisible(); });
  settle();
  return title;
}

QSize LabDayFixture::screenSize() {
  const QStringList parts = qEnvironmentVariable("QOR_SHOT_SIZE").split(QLatin1Char('x'));
  // "1920x1080" gives that size; an unset variable, "1920" alone or "0x768" falls back to 1366 x
  // 768.
  if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0) return {parts[0].toInt(), parts[1].toInt()};
  return {1366, 768};
}

QString LabDayFixture::screenshot(int number, const QString &step) {
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  settle();
  if (!m_app) {
    ADD_FAILURE() << "no window to grab";
    return {};
  }
  // Grabs the main window with its child widgets; a dialog or menu that is a window of its own is
  // not in the picture.
  const QPixmap shot = m_app->grab();
  // The number is padded to two digits, so 3 becomes 03 and the files sort in step order. Each
  // arg() fills the lowest marker left in the text, so a step name must not contain one such as
  // %1.
  const QString path = dir + QStringLiteral("/%1_%2_%3_%4x%5.png")
                                 .arg(screenshotPrefix)
                                 .arg(number, 2, 10, QLatin1Char('0'))
                                 .arg(step)
                                 .arg(shot.width())
                                 .arg(shot.height());
  EXPECT_TRUE(shot.save(path)) << path.toStdString();
  return path;
}
