#pragma once
// A lab's working day driven through the program's own widgets: the
// development lab server as a child process, the real application root with
// a real store on a data folder of its own, shown at 1366x768 offscreen, and
// the moves of a user at the desk (sidebar, typing key by key, clicks, the
// open dialog, screenshots).
//
//   TEST_F(LabDayFixture, ...) {
//     startApp();
//     signIn();
//     goTo(ShellPage::testEntry);
//     typeInto(find<QLineEdit>("patientName"), "Ravi Kumar");
//     click(findText("Save & Print Bill"));
//     EXPECT_EQ(dismissAlert(), "Test Entry Saved");
//   }
//
// The root can go and come back on the same data folder (quitApp(),
// startApp(): a restart of the program), and the server can stop and start
// again on the same port (stopServer(), startServer()).
#include "qor_lab_erp_app.h"
#include "pages/shell/shell_page.h"
#include "services/store/erp_store.h"
#include "support/dev_lab_server.h"
#include "support/fake_handoff.h"
#include "support/fake_secret_protector.h"
#include "support/test_env.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class ErpShellScreen;

class LabDayFixture : public ::testing::Test {
protected:
  // The window's logical size: 1366x768, or QOR_SHOT_SIZE ("1280x720" with
  // QT_SCALE_FACTOR=1.5 shows the day as a 1920x1080 screen at 150 %).
  static QSize screenSize();
  // How long a step may wait for the program (the server answers in
  // milliseconds; the headless browser's PDF takes the longest).
  static constexpr int kWaitMs = 15000;

  void SetUp() override;
  void TearDown() override;

  // ---- The server -------------------------------------------------------------
  // Starts the development lab server; after the first start on the port it
  // had, so a saved sign-in reaches it again. `serverArguments` goes on its
  // command line.
  bool startServer();
  void stopServer();
  DevLabServerProcess server;
  QStringList serverArguments;
  // The server's answer to a GET under /api/v1 (`path` like "/reports?page=1"),
  // asked with its own sign-in, past the program. Null when it does not answer.
  Json serverGet(const QString &path);
  // The server's answer to a POST of `body` under /api/v1, asked the same
  // way; null when it does not answer with a success.
  Json serverPost(const QString &path, const Json &body);
  // The same with a PUT (a status switch).
  Json serverPut(const QString &path, const Json &body);

  // ---- The program -------------------------------------------------------------
  // Builds the root with a fresh store on the data folder, shows it and waits
  // until the store has restored (sign-in screen or main view).
  QorLabErpApp &startApp();
  // The program goes away: the root and its store are destroyed.
  void quitApp();
  QorLabErpApp &restartApp() {
    quitApp();
    return startApp();
  }
  QorLabErpApp &app() const { return *m_app; }
  ErpStore &store() const { return m_app->store(); }
  ErpShellScreen *shell() const;
  // The store's limits for the next startApp(): short, so a step that meets
  // a stopped server moves on in a second.
  ErpStoreLimits limits;
  std::shared_ptr<FakeSecretProtector> protector = std::make_shared<FakeSecretProtector>();
  // Where the store keeps its local files, and the documents and downloads
  // folders of the printed pages.
  QString dataFolder() const;
  static QString documentsFolder();
  static QString downloadsFolder();
  // What the program handed to the system: processes run for real (the
  // headless browser of the PDF), files and links opened are only recorded.
  // The run is not marked as a test run, so the print service prints as it
  // does at the desk (browser first, then its own PDF writer).
  ScopedFakeHandoff handoff;
  // Runs a program to its end (for pdftotext, zbarimg); its standard output,
  // or none when it is not installed or fails.
  static std::optional<QString> runTool(const QString &program, const QStringList &arguments, int timeoutMs = 20000);

  // Signs in through the sign-in screen: e-mail and password typed key by
  // key, the button pressed; waits for the main view.
  void signIn(const QString &email = QString::fromUtf8(DevLabServerProcess::kEmail),
              const QString &password = QString::fromUtf8(DevLabServerProcess::kPassword));

  // ---- The desk ----------------------------------------------------------------
  // Clicks the page's sidebar entry and waits until the page is shown.
  void goTo(ShellPage page);
  QWidget *currentPage() const;

  // The visible widget named `objectName` (the newest when several are
  // shown) anywhere in the program's window or its pop-ups; null when none.
  template <typename T = QWidget> T *find(const QString &objectName) const {
    return qobject_cast<T *>(findNamed(objectName, &T::staticMetaObject));
  }
  // Waits for it; fails the test (and gives null) when it never shows.
  template <typename T = QWidget> T *need(const QString &objectName, int timeoutMs = kWaitMs) {
    T *w = nullptr;
    testenv::waitUntil([&] { return (w = find<T>(objectName)) != nullptr; }, timeoutMs);
    EXPECT_NE(w, nullptr) << "no visible " << T::staticMetaObject.className() << " named " << objectName.toStdString();
    return w;
  }
  // Every visible widget of the type (in the window and its pop-ups).
  template <typename T> QList<T *> all(const QString &objectName = QString()) const {
    QList<T *> out;
    for (QWidget *w : visibleWidgets())
      if (auto *t = qobject_cast<T *>(w); t && (objectName.isEmpty() || w->objectName() == objectName)) out << t;
    return out;
  }
  // The visible button, label or field whose text (or accessible name) is
  // `text`, inside `within` when given; newest first. Null when none.
  QWidget *findText(const QString &text, QWidget *within = nullptr) const;
  QWidget *needText(const QString &text, QWidget *within = nullptr, int timeoutMs = kWaitMs);
  // Texts of the visible labels inside `within` (all of the window when null).
  QStringList labelTexts(QWidget *within = nullptr) const;

  // Focuses the field and types `text` key by key (a line edit, spin box or
  // text edit). `clear` first empties it with Ctrl+A and Backspace.
  void typeInto(QWidget *field, const QString &text, bool clear = false);
  // Presses the mouse on the widget's middle (scrolling it into view first);
  // fails the test when it is missing, hidden or disabled.
  void click(QWidget *widget);
  void click(const QString &objectName) { click(need(objectName)); }
  // Chooses the entry of a combo box by its text.
  void choose(QWidget *combo, const QString &text);

  bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs) {
    return testenv::waitUntil(condition, timeoutMs);
  }
  static void settle();

  // The newest open dialog (a barrier dialog over the window or a window of
  // its own); waits for one; null when none opens.
  QDialog *openDialog(int timeoutMs = kWaitMs);
  QDialog *openDialogNamed(const QString &objectName, int timeoutMs = kWaitMs);
  // Clicks the dialog's button with that text and waits for the dialog to go.
  void answerDialog(QDialog *dialog, const QString &buttonText);
  // Waits for the store's alert dialog, gives its title and presses OK.
  QString dismissAlert(int timeoutMs = kWaitMs);
  // The titles of the alerts dismissed so far, oldest first.
  QStringList alertsSeen;

  // Writes the window as build/screenshots/<prefix>_<nn>_<step>_<W>x<H>.png
  // (the grabbed image's size in pixels)
  // and gives the path.
  QString screenshot(int number, const QString &step);
  QString screenshotPrefix = QStringLiteral("day");

private:
  QWidget *findNamed(const QString &objectName, const QMetaObject *type) const;
  QList<QWidget *> visibleWidgets() const;
  void scrollIntoView(QWidget *widget);

  std::unique_ptr<QorLabErpApp> m_app;
  QString m_serverToken;
  int m_serverPort = 0;
};
