// The Reports table's print and bill buttons while a slow opener takes the
// page: the pressed button turns its busy ring from the press until the page
// is handed over, then a notice says where the page went; a page the system
// will not open is reported in an alert that names its path. The stand-in
// opener would take three seconds; the test lets it finish once the busy
// state has been seen.
#include "support/fake_handoff.h"
#include "support/slow_page_opener.h"
#include "support/report_builders.h"
#include "support/store_fixture.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_notice_host.h"
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_directory_view.h"
#include "ui/reports/reports_screen.h"
#include "ui/reports/reports_table.h"
#include "ui/ui_theme_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

const PrintedPage kRowDocuments[] = {
    {"reportPrint", "Reports/Report_REP-00003.html",
     "Report page opened for printing: ", "Could Not Open the Report Page"},
    {"reportBill", "Bills/Bill_REP-00003.html", "Bill opened for printing: ", "Could Not Open the Bill"},
};

class ReportPrintFeedbackTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    server.on("GET", "/api/v1/reports",
              TestServer::json(200, {{"reports", Json::array({reportbuild::report(3).toJson()})}}));
    opener = std::make_shared<SlowPageOpener>();
    SystemHandoff::install(opener);
    host = std::make_unique<QWidget>();
    host->resize(1366, 768);
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new ReportsScreen(*store, derived, std::nullopt, {}, host.get());
    layout->addWidget(page);
    notices = new ErpNoticeHost(host.get());
    host->show();
    testenv::waitUntil([this] { return page->directoryView()->table()->rowWidgets().size() == 1; });
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  void TearDown() override {
    host.reset();
    installTestDefaultHandoff();
    StoreFixture::TearDown();
  }
  QAbstractButton *rowButton(const char *name) const {
    const QList<ReportRowWidget *> rows = page->directoryView()->table()->rowWidgets();
    return rows.isEmpty() ? nullptr : rows.first()->findChild<QAbstractButton *>(QString::fromLatin1(name));
  }
  // Presses the row's button and checks the busy state while the page opens.
  void pressAndSeeItBusy(const PrintedPage &d) {
    QAbstractButton *button = rowButton(d.button);
    pressAndSeeBusyUntilOpened(button, *opener, *notices,
                               [&] { EXPECT_FALSE(button->isEnabled()) << "a second press starts nothing"; });
  }

  std::shared_ptr<SlowPageOpener> opener;
  std::unique_ptr<QWidget> host;
  ReportsScreen *page = nullptr;
  ErpNoticeHost *notices = nullptr;
};

TEST_F(ReportPrintFeedbackTest, RowButtonsAreBusyUntilThePageIsHandedOverThenSayWhereItWent) {
  for (const PrintedPage &d : kRowDocuments) {
    SCOPED_TRACE(d.button);
    opener->calls.clear();
    pressAndSeeItBusy(d);
    const QList<FakeHandoffCall> opened = opener->callsOf(QStringLiteral("openTarget"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QDir::toNativeSeparators(opened[0].arguments.value(0)), d.path());
    ASSERT_TRUE(notices->isShowingNotice());
    EXPECT_EQ(notices->noticeText(), QString::fromLatin1(d.opened) + d.path());
    notices->dismiss();
  }
  EXPECT_FALSE(store->lastAlert().has_value());
}

TEST_F(ReportPrintFeedbackTest, APageTheSystemWillNotOpenIsNamedInAnAlert) {
  opener->openSucceeds = false;
  for (const PrintedPage &d : kRowDocuments) {
    SCOPED_TRACE(d.button);
    pressAndSeeItBusy(d);
    // Each page has its own title, so an alert left from the one before
    // does not pass for this one.
    ASSERT_TRUE(store->lastAlert().has_value());
    EXPECT_EQ(store->lastAlert()->title, QString::fromLatin1(d.refusedTitle));
    EXPECT_TRUE(store->lastAlert()->message.contains(d.path())) << store->lastAlert()->message.toStdString();
    EXPECT_TRUE(store->lastAlert()->isWarning);
    EXPECT_TRUE(QFile::exists(d.path())) << "the page is there to open by hand";
  }
  EXPECT_FALSE(notices->isShowingNotice()) << "a refused page is not reported as opened";
}

} // namespace
