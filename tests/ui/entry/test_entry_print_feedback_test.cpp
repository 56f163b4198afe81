// "Save & Print Bill" and "Save & Print Case Sheet" while a slow opener takes
// the page: the entry is saved once, the pressed button turns its busy ring
// from the press until the system has answered, then a notice says where the
// page went; a page the system will not open is reported in an alert that
// names its path, and the save stands as it is. The stand-in opener would
// take three seconds; the test lets it finish once the busy state has been
// seen.
#include "support/catalog_builders.h"
#include "support/fake_handoff.h"
#include "support/slow_page_opener.h"
#include "test_entry_fixture.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_notice_host.h"
#include "ui/entry/entry_billing_panel.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QListView>
#include <QTimer>

namespace {

const PrintedPage kPrintouts[] = {
    {"entrySavePrintBill", "Bills/Bill_REP-0005.html", "Bill opened for printing: ", "Could Not Open the Bill"},
    {"entrySavePrintCaseSheet", "Reports/Report_REP-0005.html",
     "Case sheet opened for printing: ", "Could Not Open the Case Sheet"},
};

class TestEntryPrintFeedbackTest : public TestEntryFixture {
protected:
  void SetUp() override {
    TestEntryFixture::SetUp();
    ErpStoreTestAccess::setTests(*store, {catalogbuild::test(3, "CBC", "Complete Blood Count", "Haematology", 300)});
    server.on("POST", "/api/v1/test-entry",
              TestServer::json(200, {{"message", "Test entry created."},
                                     {"report",
                                      {{"id", 5},
                                       {"report_number", "REP-0005"},
                                       {"created_at", "2026-12-14T10:00:00.000"},
                                       {"total_amount", 300}}},
                                     {"patient", {{"id", 90}, {"name", "Ravi Kumar"}}}}));
    opener = std::make_shared<SlowPageOpener>();
    SystemHandoff::install(opener);
    open();
    notices = new ErpNoticeHost(page.get());
  }
  void TearDown() override {
    installTestDefaultHandoff();
    TestEntryFixture::TearDown();
  }
  std::size_t entriesSent() const { return server.requests("POST", "/api/v1/test-entry").size(); }

  // Fills in a patient with one test, presses the button and checks the
  // busy state while the page opens; a second press meanwhile sends nothing.
  void pressAndSeeItBusy(const PrintedPage &p) {
    type(QStringLiteral("entryPatientName"), QStringLiteral("Ravi Kumar"));
    auto *panel = page->findChild<TestEntryBillingPanel *>();
    QTest::mouseClick(panel->testList()->viewport(), Qt::LeftButton, {}, panel->lineRect(1).center());
    const std::size_t sentBefore = entriesSent();
    auto *button = find<QAbstractButton>(QString::fromLatin1(p.button));
    pressAndSeeBusyUntilOpened(button, *opener, *notices, [&] {
      EXPECT_EQ(entriesSent(), sentBefore + 1) << "the entry is saved before its page is opened";
      for (const char *save : {"entrySave", "entrySavePrintBill", "entrySavePrintCaseSheet"})
        EXPECT_FALSE(find<QAbstractButton>(QString::fromLatin1(save))->isEnabled()) << save;
      button->click(); // a second press meanwhile
    });
    EXPECT_EQ(entriesSent(), sentBefore + 1) << "one save, whatever the printout did";
  }

  std::shared_ptr<SlowPageOpener> opener;
  ErpNoticeHost *notices = nullptr;
};

TEST_F(TestEntryPrintFeedbackTest, SaveAndPrintIsBusyUntilThePageIsHandedOverThenSaysWhereItWent) {
  for (const PrintedPage &p : kPrintouts) {
    SCOPED_TRACE(p.button);
    opener->calls.clear();
    saved.clear();
    pressAndSeeItBusy(p);
    const QList<FakeHandoffCall> opened = opener->callsOf(QStringLiteral("openTarget"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QDir::toNativeSeparators(opened[0].arguments.value(0)), p.path());
    ASSERT_TRUE(notices->isShowingNotice());
    EXPECT_EQ(notices->noticeText(), QString::fromLatin1(p.opened) + p.path());
    notices->dismiss();
    EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Test Entry Saved"));
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QString()) << "the form is ready for the next";
  }
}

TEST_F(TestEntryPrintFeedbackTest, APageTheSystemWillNotOpenIsNamedInAnAlertAndTheSaveStands) {
  opener->openSucceeds = false;
  for (const PrintedPage &p : kPrintouts) {
    SCOPED_TRACE(p.button);
    opener->calls.clear();
    saved.clear();
    pressAndSeeItBusy(p);
    // Each page has its own title, so an alert left from the one before
    // does not pass for this one.
    ASSERT_TRUE(store->lastAlert().has_value());
    EXPECT_EQ(store->lastAlert()->title, QString::fromLatin1(p.refusedTitle));
    const QString message = store->lastAlert()->message;
    EXPECT_TRUE(message.contains(p.path())) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The entry was saved."))) << message.toStdString();
    EXPECT_TRUE(store->lastAlert()->isWarning);
    EXPECT_TRUE(QFile::exists(p.path())) << "the page is there to open by hand";
    EXPECT_EQ(opener->callsOf(QStringLiteral("openTarget")).size(), 1) << "the system is asked once";
    // The save is not undone: the shell still gets the report, the form
    // resets and nothing waits to be sent again.
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(edit(QStringLiteral("entryPatientName"))->text(), QString());
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }
  EXPECT_FALSE(notices->isShowingNotice()) << "a refused page is not reported as opened";
}

} // namespace
