// "Open PDF" while a slow browser prints the report: the pressed button shows
// its busy ring from the press until the file is handed over, then a notice
// says where the PDF went; when the system will not open it, an alert names
// the file's path. The stand-in browser would take three seconds; the test
// lets it finish as soon as the busy state has been seen.
#include "support/fake_handoff.h"
#include "support/findings_builders.h"
#include "support/store_fixture.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_notice_host.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/report_documents.h"
#include "ui/ui_theme_once.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A browser that prints a PDF only when its run is let go: on its own after
// three seconds, or at once when the test releases it.
class SlowBrowserHandoff : public FakeHandoff {
public:
  SlowBrowserHandoff() {
    release.setSingleShot(true);
    release.setInterval(3000);
  }
  QCoro::Task<ProcessRunResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                    QString) override {
    calls << FakeHandoffCall{QStringLiteral("run"), program, arguments, limit};
    running = true;
    release.start();
    co_await qCoro(&release, &QTimer::timeout);
    running = false;
    QString out;
    for (const QString &a : arguments)
      if (a.startsWith(QLatin1String("--print-to-pdf="))) out = a.mid(int(qstrlen("--print-to-pdf=")));
    QFile file(out);
    if (file.open(QIODevice::WriteOnly)) file.write("%PDF-1.7 browser\n" + QByteArray(4096, 'x'));
    ProcessRunResult r;
    r.started = true;
    r.exitCode = 0;
    co_return r;
  }
  QTimer release;
  bool running = false;
};

// The export outside test mode (as at the counter), with only a stand-in
// "chromium" on the search path and a temporary folder of its own.
class CounterMode {
public:
  CounterMode() {
    m_oldTmp = qgetenv(kTempVariable);
    m_oldPath = qgetenv("PATH");
    qunsetenv(testenv::kTestRunVariable);
    qputenv(kTempVariable, m_tmp.path().toUtf8());
    // Windows looks a program up with its suffix (PATHEXT).
    const QString browser = m_bin.filePath(QStringLiteral("chromium") + kProgramSuffix);
    QFile script(browser);
    if (script.open(QIODevice::WriteOnly)) script.write("#!/bin/sh\nexit 0\n");
    script.close();
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", m_bin.path().toUtf8() + QDir::listSeparator().toLatin1() + m_oldPath);
    QDir(testenv::userProfileDir()).mkpath(QStringLiteral("Downloads"));
  }
  ~CounterMode() {
    qputenv(testenv::kTestRunVariable, "1");
    qputenv(kTempVariable, m_oldTmp);
    qputenv("PATH", m_oldPath);
  }

private:
#ifdef Q_OS_WIN
  static constexpr const char *kTempVariable = "TMP";
  static constexpr const char *kProgramSuffix = ".exe";
#else
  static constexpr const char *kTempVariable = "TMPDIR";
  static constexpr const char *kProgramSuffix = "";
#endif
  QTemporaryDir m_tmp;
  QTemporaryDir m_bin;
  QByteArray m_oldTmp;
  QByteArray m_oldPath;
};

class ReportPdfFeedbackTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
    handoff = std::make_shared<SlowBrowserHandoff>();
    SystemHandoff::install(handoff);
  }
  void TearDown() override {
    view.reset();
    installTestDefaultHandoff();
    StoreFixture::TearDown();
  }
  void open() {
    const DiagnosticReportModel report =
        findingsbuild::report(5, {findingsbuild::line(1, {"Hemoglobin (Hb)", "Haematology", "13.5 - 17.5", "g/dL"})});
    ErpStoreTestAccess::setReports(*store, {report});
    FindingsEditorActions actions;
    actions.openPdf = [this](const DiagnosticReportModel &r) {
      return ReportDocuments::saveAndOpenPdf(QPointer<QWidget>(view.get()), *store, r);
    };
    view = std::make_unique<FindingsEditorView>(*store, state, std::move(actions));
    notices = new ErpNoticeHost(view.get());
    view->resize(1366, 768);
    view->show();
    view->openReport(report);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  QPushButton *openPdfButton() const { return view->findChild<QPushButton *>(QStringLiteral("findingsOpenPdf")); }
  QString expectedPath() const {
    return QDir::toNativeSeparators(testenv::userProfileDir() + QStringLiteral("/Downloads/Report_REP-00005.pdf"));
  }
  // Presses "Open PDF" and checks the busy state while the browser prints.
  void pressAndSeeItBusy() {
    QPushButton *button = openPdfButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return handoff->running; }, 5000)) << "the browser was started";
    auto *ring = button->findChild<ErpButtonBusyRing *>();
    ASSERT_NE(ring, nullptr) << "the pressed button turns its ring";
    EXPECT_TRUE(ring->isBusy());
    EXPECT_FALSE(button->isEnabled()) << "a second press starts nothing";
    QTest::qWait(50);
    EXPECT_TRUE(handoff->running);
    EXPECT_NE(button->findChild<ErpButtonBusyRing *>(), nullptr) << "still busy while the browser prints";
    handoff->release.start(0); // the browser is done
    ASSERT_TRUE(testenv::waitUntil([&] { return button->isEnabled(); }, 5000));
    EXPECT_EQ(button->findChild<ErpButtonBusyRing *>(), nullptr) << "the ring goes with the end";
  }

  CounterMode counter;
  std::shared_ptr<SlowBrowserHandoff> handoff;
  FindingsEditorState state;
  std::unique_ptr<FindingsEditorView> view;
  ErpNoticeHost *notices = nullptr;
};

TEST_F(ReportPdfFeedbackTest, BusyFromThePressToTheEndThenSaysWhereThePdfWent) {
  open();
  pressAndSeeItBusy();
  EXPECT_EQ(handoff->callsOf(QStringLiteral("run")).size(), 1);
  const QList<FakeHandoffCall> opened = handoff->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QDir::toNativeSeparators(opened[0].arguments.value(0)), expectedPath());
  ASSERT_TRUE(notices->isShowingNotice());
  EXPECT_EQ(notices->noticeText(), QStringLiteral("PDF saved to ") + expectedPath());
  EXPECT_FALSE(store->lastAlert().has_value());
}

TEST_F(ReportPdfFeedbackTest, AFileTheSystemWillNotOpenIsNamedInAnAlert) {
  handoff->openSucceeds = false;
  open();
  pressAndSeeItBusy();
  ASSERT_TRUE(store->lastAlert().has_value());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Could Not Open the PDF"));
  EXPECT_TRUE(store->lastAlert()->message.contains(expectedPath())) << store->lastAlert()->message.toStdString();
  EXPECT_TRUE(store->lastAlert()->isWarning);
  EXPECT_TRUE(QFile::exists(expectedPath())) << "the file is there to open by hand";
}

} // namespace
