/*
 * Drives the sign-in screen alone, then the application window that swaps between loading, sign-in
 * and main view, both against a loopback server. Sign-in runs asynchronously, so the tests submit
 * and then wait for a visible result or a store state before they check. The screen tests share
 * the fixture's store with the screen. The window tests move that store into the window, so
 * afterwards it is reached only through the window.
 */
#include "qor_lab_erp_app.h"
#include "services/store/erp_store.h"
#include "support/store_fixture.h"
#include "theme/erp_button_busy_ring.h"
#include "ui/login_screen.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const std::string kLogin = "/api/v1/desktop/login";

Json loginAnswer() {
  return Json{{"token", "tok-1"},
              {"user", {{"id", 70}, {"name", "Asha"}, {"email", "asha@lab.test"}, {"lab_id", 7}}},
              {"lab", {{"id", 7}, {"name", "Qor Lab"}, {"code", "QOR"}}}};
}

// A missing or hidden label gives an empty string, the same as no error. isVisibleTo(root) asks
// whether the label would show inside the root, even if the root itself is not on screen.
QString labelText(QWidget *root, const char *name) {
  auto *l = root->findChild<QLabel *>(QString::fromLatin1(name));
  return l && l->isVisibleTo(root) ? l->text() : QString();
}
} // namespace

class LoginScreenTest : public StoreFixture {
protected:
  // The base class goes first because it provides the store that is then set online.
  void SetUp() override {
    StoreFixture::SetUp();
    ErpStoreTestAccess::setOffline(*store, false);
  }
  std::unique_ptr<LoginScreen> makeScreen(int width = 1366) {
    auto s = std::make_unique<LoginScreen>(*store);
    s->resize(width, 768);
    s->show();
    QCoreApplication::processEvents();
    return s;
  }
  void type(LoginScreen &s, const QString &email, const QString &password) {
    s.emailField()->setText(email);
    s.passwordField()->setText(password);
  }
};

TEST_F(LoginScreenTest, ValidationRunsOnlyOnSubmitAndSendsNothing) {
  struct Case {
    const char *email;
    const char *password;
    const char *emailError;
    const char *passwordError;
  };
  // One row for each way to fail: only spaces, no "@", no password, and both fields empty, where
  // both errors must show together.
  const Case cases[] = {
      {"  ", "pw", "Please enter a valid email address", ""},
      {"asha.lab.test", "pw", "Please enter a valid email address", ""},
      {"asha@lab.test", "", "", "Please enter your password"},
      {"", "", "Please enter a valid email address", "Please enter your password"},
  };
  auto screen = makeScreen();
  EXPECT_EQ(labelText(screen.get(), "loginEmailError"), "");
  // All the cases use one screen, so a submit must also clear old errors: the third case expects
  // no email error right after the second one raised it.
  for (const auto &c : cases) {
    type(*screen, QString::fromUtf8(c.email), QString::fromUtf8(c.password));
    screen->submit();
    EXPECT_EQ(labelText(screen.get(), "loginEmailError"), QString::fromUtf8(c.emailError)) << c.email;
    EXPECT_EQ(labelText(screen.get(), "loginPasswordError"), QString::fromUtf8(c.passwordError)) << c.email;
  }
  EXPECT_TRUE(server.sentNothingBeyond(0));
}

TEST_F(LoginScreenTest, SendsTrimmedEmailAndPasswordAsTypedAndShowsBusyState) {
  // The delay holds the sign-in open long enough to see the busy state.
  server.on("POST", kLogin, TestServer::json(200, loginAnswer()).delayed(400ms));
  auto screen = makeScreen();
  // Three spaces count as a password and are sent unchanged, while the email is trimmed and put in
  // lower case.
  type(*screen, QStringLiteral("  Asha@Lab.test  "), QStringLiteral("   "));
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([&] { return screen->signInButton()->text() == "Signing in..."; }));
  EXPECT_FALSE(screen->signInButton()->isEnabled());
  // The busy ring turns in place of the icon while the sign-in runs.
  ASSERT_TRUE(screen->signInBusyRing()->isBusy());
  // Two different angles show that the ring really turns and is not just visible.
  const int firstAngle = screen->signInBusyRing()->angle();
  EXPECT_TRUE(testenv::waitUntil([&] { return screen->signInBusyRing()->angle() != firstAngle; }, 2000));
  ASSERT_TRUE(server.waitForRequests(1));
  const Json body = server.requests()[0].json();
  EXPECT_EQ(body["email"], "asha@lab.test");
  EXPECT_EQ(body["password"], "   ");
  ASSERT_TRUE(testenv::waitUntil([&] { return store->session().has_value(); }, 5000));
  EXPECT_TRUE(testenv::waitUntil([&] { return !screen->signInBusyRing()->isBusy(); }, 2000));
}

TEST_F(LoginScreenTest, RejectionShowsTheStoreMessageAndReenablesTheButton) {
  server.on("POST", kLogin, TestServer::json(401, {{"message", "Invalid credentials <b>x</b>"}}));
  auto screen = makeScreen();
  type(*screen, QStringLiteral("asha@lab.test"), QStringLiteral("wrong"));
  screen->submit();
  ASSERT_TRUE(testenv::waitUntil([&] { return !labelText(screen.get(), "loginErrorText").isEmpty(); }));
  auto *error = screen->findChild<QLabel *>(QStringLiteral("loginErrorText"));
  // The message comes from the server and holds tags. As plain text they appear as typed
  // characters and are not rendered as bold.
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  EXPECT_TRUE(error->text().contains("Invalid credentials <b>x</b>")) << error->text().toStdString();
  EXPECT_EQ(screen->signInButton()->text(), "Sign In");
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  EXPECT_EQ(screen->emailField()->text(), "asha@lab.test");
}

TEST_F(LoginScreenTest, RemembersTheLastEmailWithoutOverwritingTyping) {
  // Stored before the screen is made, so that the screen finds it when it loads.
  testenv::run(store->storage().saveLastEmail(QStringLiteral("last@lab.test")));
  auto screen = makeScreen();
  EXPECT_TRUE(testenv::waitUntil([&] { return screen->emailField()->text() == "last@lab.test"; }));

  // The text is set before the event loop runs again, so the remembered email can only arrive
  // after it. The short wait below gives it the time to overwrite the field if it were going to.
  auto typedFirst = std::make_unique<LoginScreen>(*store);
  typedFirst->emailField()->setText(QStringLiteral("mine@lab.test"));
  QTest::qWait(50);
  EXPECT_EQ(typedFirst->emailField()->text(), "mine@lab.test");
}

TEST_F(LoginScreenTest, ShowcaseOnlyFromNineHundredPixels) {
  auto screen = makeScreen(1366);
  EXPECT_TRUE(screen->showcaseVisible());
  // These are the two sides of the limit: 899 hides the showcase and caps the card at 460, 900
  // shows it and lifts the cap. QWIDGETSIZE_MAX is Qt's value for no maximum.
  for (int bodyWidth : {899, 900}) {
    screen->applyLayoutForWidth(bodyWidth);
    EXPECT_EQ(screen->showcaseVisible(), bodyWidth >= 900) << bodyWidth;
    EXPECT_EQ(screen->card()->maximumWidth(), bodyWidth >= 900 ? QWIDGETSIZE_MAX : 460) << bodyWidth;
  }
  // The same rule reached through a real window size, without calling the layout method directly.
  auto narrow = makeScreen(800);
  EXPECT_FALSE(narrow->showcaseVisible());
  EXPECT_LE(narrow->card()->width(), 460);
}

TEST_F(LoginScreenTest, EyeButtonShowsAndHidesThePassword) {
  auto screen = makeScreen();
  screen->passwordField()->setText(QStringLiteral("secret"));
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
  auto *eye = screen->findChild<QAction *>(QStringLiteral("loginPasswordEye"));
  ASSERT_NE(eye, nullptr);
  eye->trigger();
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Normal);
  eye->trigger();
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(screen->passwordField()->text(), "secret");
}

class AppRootTest : public StoreFixture {};

TEST_F(AppRootTest, LoadingThenSignInWithNoRequestWhenNothingIsSaved) {
  // The store is moved out, so the fixture's own pointer is empty from here on.
  auto root = std::make_unique<QorLabErpApp>(WindowsAppProfile::instance(), std::move(store));
  EXPECT_EQ(root->windowTitle(), "Qor Pathology Lab ERP (Win11)");
  // Checked before the event loop turns, while the look for a saved session cannot have finished.
  EXPECT_EQ(root->viewKind(), QorLabErpApp::ViewKind::loading);
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::signIn; }));
  EXPECT_NE(qobject_cast<LoginScreen *>(root->currentView()), nullptr);
  EXPECT_TRUE(server.sentNothingBeyond(0));
}

TEST_F(AppRootTest, SignInShowsTheMainViewAndSignOutTheSignInScreen) {
  server.on("POST", kLogin, TestServer::json(200, loginAnswer()));
  // The main view may ask for other data once it opens; an empty object answers all of that.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  auto root = std::make_unique<QorLabErpApp>(WindowsAppProfile::instance(), std::move(store));
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::signIn; }));
  // A QPointer becomes null when its widget is destroyed, so the later check proves that the
  // sign-in view was deleted and not merely hidden. The raw screen pointer must not be used after
  // that.
  QPointer<QWidget> signIn = root->currentView();
  auto *screen = qobject_cast<LoginScreen *>(root->currentView());
  screen->emailField()->setText(QStringLiteral("asha@lab.test"));
  screen->passwordField()->setText(QStringLiteral("pw"));
  screen->submit();
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::main; }));
  EXPECT_TRUE(signIn.isNull());
  testenv::run(root->store().logout());
  ASSERT_TRUE(testenv::waitUntil([&] { return root->viewKind() == QorLabErpApp::ViewKind::signIn; }));
  // Destroys the window and its store while the fixture's server is still there.
  root.reset();
}

// Not a check: writes what a person sees, for looking at.
TEST_F(LoginScreenTest, WritesScreenshots) {
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  // One size on each side of the 900 pixel limit, so both layouts are pictured.
  for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
    auto screen = makeScreen(size.width());
    screen->resize(size);
    QCoreApplication::processEvents();
    const QString file = dir + QStringLiteral("/login_%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(screen->grab().save(file));
  }
}
