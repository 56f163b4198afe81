// The reception desk's main road against the development lab server program:
// a new patient registered with two tests through the page, the bill written
// and, where a headless browser is installed, printed to a PDF by it.
#include "services/store/erp_store.h"
#include "support/dev_lab_server.h"
#include "support/fake_handoff.h"
#include "support/fake_secret_protector.h"
#include "support/print_test_access.h"
#include "support/test_env.h"
#include "ui/entry/entry_billing_panel.h"
#include "ui/entry/entry_screen.h"
#include "ui/ui_theme_once.h"
#include "services/api_client.h"
#include "services/local_storage_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

// Runs a real store against a separate server process: sign in, wait for the catalogue, fill in
// and save the entry page, then read the bill from the file handed to the desktop. The same HTML
// goes to a browser for the PDF step when one is found.
TEST(TestEntryDevServer, RegistersAPatientWithTwoTestsAndPrintsTheBill) {
  shelltest::ensureTheme();
  DevLabServerProcess server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  ErpStoreLimits limits;
  limits.request = 5s;
  limits.shortRequest = 3s;
  limits.logout = 1s;
  limits.onlineLogin = 3s;
  limits.loginRetry = 300ms;
  auto store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
  DerivedLists derived;
  store->storage().setPasswordIterations(50);
  store->api().configure(server.baseUrl());
  ASSERT_TRUE(
      testenv::run(store->login(server.baseUrl(), QString::fromUtf8(DevLabServerProcess::kEmail),
                                QString::fromUtf8(DevLabServerProcess::kPassword), QStringLiteral("WIN11-TEST"))));
  // A finished login does not yet mean a filled catalogue, so the test waits for the two entries
  // it is going to order.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->tests().size() >= 2; }, 10000)) << "the demo lab has a catalogue";

  // Held in an optional so that it can be ended in the middle of the test, before the real browser
  // runs.
  auto handoff = std::make_optional<ScopedFakeHandoff>();
  // Declared outside the block because the page's callback appends to it by reference. The page
  // itself dies at the end of the block, before the store it refers to is logged out and disposed.
  QList<DiagnosticReportModel> saved;
  {
    TestEntryScreen page(*store, derived, std::nullopt, [&](const DiagnosticReportModel &r) { saved.append(r); });
    page.resize(1366, 768);
    page.show();
    QApplication::processEvents();

    auto *name = page.findChild<QLineEdit *>(QStringLiteral("entryPatientName"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Meera Iyer"));

    // The first two test lines of the list, whatever their group.
    auto *panel = page.findChild<TestEntryBillingPanel *>();
    ASSERT_NE(panel, nullptr);
    QStringList picked;
    const QAbstractItemModel *model = panel->testList()->model();
    // A row may be a group heading, and clicking one selects nothing. Comparing the number of
    // selected ids before and after the click tells the two apart, and the loop stops at two tests
    // or at the end of the list.
    for (int row = 0; row < model->rowCount() && picked.size() < 2; ++row) {
      const int before = int(page.state().selectedTestIds.size());
      QTest::mouseClick(panel->testList()->viewport(), Qt::LeftButton, {}, panel->lineRect(row).center());
      if (page.state().selectedTestIds.size() > before) {
        // The test just clicked is taken to be the last id; its name is kept to be looked for in
        // the bill.
        const qint64 id = page.state().selectedTestIds.last();
        for (const TestCatalogItem &t : store->tests())
          if (t.id == id) picked << t.name;
      }
    }
    ASSERT_EQ(picked.size(), 2);

    auto *print = page.findChild<QAbstractButton *>(QStringLiteral("entrySavePrintBill"));
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return saved.size() == 1; }, 15000));
    EXPECT_TRUE(saved[0].id > 0) << "the server gave the entry its id";
    // A panel (the CBC) comes back as one line per parameter: count tests.
    QSet<qint64> orderedTests;
    // Lines of one panel share a catalogue id and collapse into one entry of the set. A line
    // without a catalogue id counts under its own id.
    for (const auto &item : saved[0].items) orderedTests.insert(item.testCatalogId.value_or(item.id));
    EXPECT_EQ(orderedTests.size(), 2);

    // Read without a further wait, so the bill must already have been handed over when the saved
    // callback ran.
    const QList<FakeHandoffCall> opened = (**handoff).callsOf(QStringLiteral("openTarget"));
    ASSERT_EQ(opened.size(), 1);
    const QString target = opened[0].arguments.value(0);
    // The target may be a file URL or a plain path; QFile needs the path.
    QFile bill(target.startsWith(QStringLiteral("file:")) ? QUrl(target).toLocalFile() : target);
    ASSERT_TRUE(bill.open(QIODevice::ReadOnly)) << target.toStdString();
    const QString html = QString::fromUtf8(bill.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Meera Iyer")));
    // The bill holds escaped text, so a name such as "A & B" has to be searched for as "A &amp;
    // B".
    for (const QString &t : picked) EXPECT_TRUE(html.contains(t.toHtmlEscaped())) << t.toStdString();

    if (!DesktopPrintServiceTestAccess::findChromiumExecutable()) {
      std::printf("no headless browser on this machine: the bill's PDF step is not run\n");
    } else {
      // The real browser, run as the program runs it outside tests.
      handoff.reset();
      // The member initializer reads the variable before the constructor body unsets it. The
      // destructor puts it back even when an ASSERT below leaves the test early.
      struct TestRunMarkerLifted {
        QByteArray value = qgetenv(DesktopPrintService::kTestRunVariable);
        TestRunMarkerLifted() { qunsetenv(DesktopPrintService::kTestRunVariable); }
        ~TestRunMarkerLifted() { qputenv(DesktopPrintService::kTestRunVariable, value); }
      } lifted;
      // A browser starting on a busy machine may take longer than the
      // program's own limit; this test is about the print, not the limit.
      struct LongerBrowserLimit {
        // Keeps a copy of the shared limits, which the constructor then changes in place; the
        // destructor writes the copy back so later tests in this process see the old values.
        DesktopPrintService::PdfExportLimits saved = DesktopPrintService::pdfExportLimits();
        LongerBrowserLimit() { DesktopPrintService::pdfExportLimits().browserAttempt = std::chrono::seconds(90); }
        ~LongerBrowserLimit() { DesktopPrintService::pdfExportLimits() = saved; }
      } longer;
      QDir().mkpath(testenv::buildDir() + QStringLiteral("/screenshots"));
      const QString pdf = testenv::buildDir() + QStringLiteral("/screenshots/test_entry_devserver_bill.pdf");
      ASSERT_TRUE(testenv::run(DesktopPrintServiceTestAccess::tryChromiumHtmlToPdf(html, pdf, QStringLiteral("bill"))));
      QFile out(pdf);
      ASSERT_TRUE(out.open(QIODevice::ReadOnly));
      // The first five bytes show that a PDF was written; its content is not checked.
      EXPECT_TRUE(out.read(5) == "%PDF-");
    }
  }
  // The page is gone by now, so the store can sign out and be disposed without a widget still
  // listening to it.
  testenv::run(store->logout());
  store->dispose();
}
