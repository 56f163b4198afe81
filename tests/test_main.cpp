// One application object per test binary: a QCoreApplication for the models
// and the page logic (no display at all), a QGuiApplication for the services
// (fonts for PDF pages), a QApplication for the widgets, each offscreen. Every
// test gets fresh APPDATA and USERPROFILE folders and the real clock back.
// ERP_TEST_APP picks the kind: 0 core, 1 gui, 2 widgets.
#include "support/test_env.h"

#include "models/clock.h"
#include "services/http_transport.h"
#include "support/fake_handoff.h"

#if ERP_TEST_APP == 2
#include <QApplication>
using TestApplication = QApplication;
#elif ERP_TEST_APP == 1
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;

class PerTestEnvironment : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    g_dir = std::make_unique<QTemporaryDir>();
    QDir(g_dir->path()).mkpath(QStringLiteral("AppData/Roaming"));
    QDir(g_dir->path()).mkpath(QStringLiteral("Home"));
    qputenv("APPDATA", testenv::appDataDir().toUtf8());
    qputenv("USERPROFILE", testenv::userProfileDir().toUtf8());
    Clock::reset();
    installTestDefaultHandoff();
  }
  void OnTestEnd(const ::testing::TestInfo &) override {
    Clock::reset();
    g_dir.reset();
  }
};
} // namespace

namespace testenv {
bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // Waits for events instead of asking for them in a loop: another thread
  // (a writer, the test server) can make `pred` true without an event here,
  // so a tick wakes the loop every millisecond. A loop that never waits
  // takes a whole core from the threads it waits for, and under wine every
  // turn is a call into the wine server that all test programs share.
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(1);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}
QString appDataDir() { return g_dir ? g_dir->path() + QStringLiteral("/AppData/Roaming") : QString(); }
QString userProfileDir() { return g_dir ? g_dir->path() + QStringLiteral("/Home") : QString(); }
void fixClock(const QDateTime &t) {
  Clock::setForTesting([t] { return t; });
}
} // namespace testenv

int main(int argc, char **argv) {
  // Offscreen unless told otherwise (screenshots under xvfb-run use xcb).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv(testenv::kTestRunVariable, "1");
  qunsetenv("COMPUTERNAME");
  TestApplication app(argc, argv);
  // The tests link the network module instead of opening it from the
  // program's folder.
  provideHttpTransport(&orvantaHttpTransport);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestEnvironment);
  return RUN_ALL_TESTS();
}
