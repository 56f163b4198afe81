// The report preview and the messaging dispatch dialog on the Reports page:
// opened from a row, switches reaching the server one flag at a time, the
// buttons' hand-offs, and the dispatch dialog's PDF box, phone errors, copy and
// send, as the loopback server and the recording hand-off saw them.
#include "ui/page_fixture.h"
#include "config/build_settings.h"
#include "models/json.h"
#include "services/async_util.h"
#include "services/print/print_service.h"
#include "support/fake_handoff.h"
#include "support/report_builders.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_text_label.h"
#include "theme/erp_toggle_switch.h"
#include "ui/reports/messaging_dispatch_dialog.h"
#include "ui/reports/report_preview_dialog.h"
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_directory_view.h"
#include "ui/reports/reports_screen.h"
#include "ui/reports/reports_table.h"

#include <QAction>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <QTimer>
#include <QToolButton>

namespace {

// Scope guard that unsets the test-run variable and puts it back as "1" when the block ends,
// whatever it held before. The tests that count copyFilesToClipboard calls declare it first, so it
// is destroyed after their other locals.
struct WithoutTestMode {
  WithoutTestMode() { qunsetenv(DesktopPrintService::kTestRunVariable); }
  ~WithoutTestMode() { qputenv(DesktopPrintService::kTestRunVariable, "1"); }
};

// The one report behind these tests: SetUp serves it as JSON for the page to load, and the
// dispatch tests also hand it straight to the dialog. Its values are asserted literally further
// down, so a change here has to be carried into those checks.
DiagnosticReportModel sampleReport() {
  return reportbuild::report(5, [](DiagnosticReportModel &r) {
    r.reportNumber = QStringLiteral("REP-PV-5");
    r.patient->name = QStringLiteral("Asha Rao");
    r.patient->gender = QStringLiteral("Female");
    r.patient->phone = QStringLiteral("98765 43210");
    r.patient->address = QStringLiteral("14 Lake View Road, Koregaon Park, Pune");
    r.referredBy = QStringLiteral("Dr. Meera Shah");
    r.createdAt = QStringLiteral("2026-12-14T08:30:00");
    // Fifteen minutes after createdAt, so the "Collected on" check cannot pass by showing the
    // creation time instead.
    r.sampleCollectedAt = QStringLiteral("2026-12-14T08:45:00");
    r.qrCodeToken = QStringLiteral("vt-5");
    r.clinicalNotes = QStringLiteral("Microcytic hypochromic picture; advise iron studies.");
    DiagnosticReportItemModel hb = reportbuild::line(51, QStringLiteral("Haemoglobin"));
    hb.method = QStringLiteral("Photometry");
    hb.resultValue = QStringLiteral("9.8");
    hb.referenceRange = QStringLiteral("12 - 15");
    hb.units = QStringLiteral("g/dL");
    // The abnormal mark is set by hand; nothing here works it out from 9.8 lying below 12 - 15.
    hb.isAbnormal = true;
    DiagnosticReportItemModel wbc = reportbuild::line(52, QStringLiteral("Total WBC Count"));
    wbc.resultValue = QStringLiteral("7400");
    wbc.referenceRange = QStringLiteral("4000 - 11000");
    wbc.units = QStringLiteral("/cumm");
    DiagnosticReportItemModel plt = reportbuild::line(53, QStringLiteral("Platelet Count"));
    // Abnormal but with no resultValue: this line covers the "Pending" text and shows that the
    // abnormal colour does not depend on a result being present.
    plt.isAbnormal = true;
    plt.referenceRange = QStringLiteral("150000 - 450000");
    r.items = {hb, wbc, plt};
  });
}

// A small PDF file at `pdf`, written at once or, with a `gate`, once the
// gate's timer fires. (A coroutine of its own, so nothing it uses lives in
// the lambda that starts it.)
QCoro::Task<QString> writePdf(QString pdf, QTimer *gate) {
  // Without a gate the coroutine never suspends, so its task is already finished when the caller
  // gets it. With one, it waits for the next timeout after this point; the gate must therefore
  // fire later than this line and outlive the wait, as only its pointer is kept.
  if (gate) co_await qCoro(gate, &QTimer::timeout);
  QFile file(pdf);
  file.open(QIODevice::WriteOnly);
  file.write("%PDF-1.4");
  // The local QFile is closed as the coroutine body ends, before an awaiting caller goes on, so
  // the bytes are in the file by the time its path is used.
  co_return pdf;
}

// Replaces only the PDF-making step; the other members of the seams keep their defaults. The path
// is captured by copy, but the gate as a bare pointer, so the caller has to keep the timer alive.
MessagingDispatchSeams seamsWritingPdf(const QString &pdf, QTimer *gate = nullptr) {
  MessagingDispatchSeams seams;
  // The arguments are ignored, so the file name comes from the test's path and not from the report
  // passed in.
  seams.makePdf = [pdf, gate](QString, QList<TestCatalogItem>, QList<ReferralDoctorModel>, LabInfo,
                              DiagnosticReportModel) { return writePdf(pdf, gate); };
  return seams;
}

} // namespace

// Runs the real Reports page against the loopback server. A test first changes any route it needs,
// then calls openPage, then openPreview or the dispatch dialog, and judges the outcome by labels,
// recorded requests and recorded hand-off calls.
class ReportPreviewTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // Works on a copy of the signed-in session and stores it back whole, so everything but the
    // lab's name and settings stays as the base fixture left it.
    LabSession s = *store->session();
    s.lab.name = QStringLiteral("Qor Diagnostics");
    // Both blocks need their flag and their text; the instruments text is looked for again in the
    // preview's notes.
    s.lab.settings = Json{{"report_instruments_enabled", true},
                          {"report_instruments_text", "Sysmex XN-350, Erba EM-200"},
                          {"report_conditions_enabled", true},
                          {"report_conditions_text", "Results relate only to the sample received."}};
    ErpStoreTestAccess::setSession(*store, s);
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    // The report makes a round trip through JSON, so the preview shows what the page parsed from
    // the response and not the object built here.
    server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", Json::array({sampleReport().toJson()})}}));
    // Each switch change is answered with success; what matters to the tests is the request body
    // the server keeps.
    server.on("PUT", "/api/v1/settings/print-preferences", TestServer::json(200, {{"message", "Saved"}}));
  }
  // Shows the page and returns once loading is over and at least one row exists. Routes must be in
  // place before this call, because the page fetches while it opens. The checks inside are EXPECT,
  // since a fatal ASSERT cannot be used in a function that returns a value.
  ReportsScreen &openPage() {
    auto &page = showPage(new ReportsScreen(*store, derived, std::nullopt, [] {}));
    // Owned by the host window through Qt parenting, so no pointer is kept; tests reach it again
    // with ErpNoticeHost::find.
    new ErpNoticeHost(&hostWindow());
    EXPECT_TRUE(testenv::waitUntil([&] { return !page.state().loading && !rowWidgets(page).isEmpty(); }));
    settle();
    return page;
  }
  static QList<ReportRowWidget *> rowWidgets(ReportsScreen &page) {
    return page.directoryView()->table()->rowWidgets();
  }
  // Opens the preview as a user would, by clicking the report number in the first row. It needs
  // openPage to have run, since at(0) requires a row, and it returns null when the button or the
  // dialog is not found, so callers assert on the result.
  ReportPreviewDialog *openPreview(ReportsScreen &page) {
    auto *number = rowWidgets(page).at(0)->findChild<QAbstractButton *>(QStringLiteral("reportNumber"));
    EXPECT_NE(number, nullptr);
    // EXPECT_NE records the failure but carries on, so this return is what keeps the click from
    // using a null pointer.
    if (!number) return nullptr;
    number->click();
    settle();
    return find<ReportPreviewDialog>(QStringLiteral("reportPreviewDialog"));
  }
  // A label that is not found gives a text such as "<missing previewReported>", so a comparison
  // fails with the name in its message instead of crashing on null.
  QString labelText(const QString &name) const {
    auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
  // Parses the recorded bodies afresh on each call, in the order the server holds them, so it can
  // be polled until the expected count is reached and then indexed.
  std::vector<Json> preferenceBodies() const {
    std::vector<Json> out;
    for (const TestServer::Request &r : server.requests("PUT", "/api/v1/settings/print-preferences"))
      out.push_back(parseJson(QByteArray::fromStdString(r.body)));
    return out;
  }

  // Google Test builds a new fixture object for each test, so this recorder is new too and the
  // exact call counts below belong to one test alone.
  ScopedFakeHandoff handoff;
};

TEST_F(ReportPreviewTest, PreviewShowsTheReportAndSendsOneFlagPerSwitch) {
  ReportsScreen &page = openPage();
  ReportPreviewDialog *preview = openPreview(page);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->title(), QStringLiteral("Report #REP-PV-5 — Asha Rao"));
  EXPECT_EQ(labelText(QStringLiteral("previewCollectionPlace")),
            QStringLiteral("14 Lake View Road, Koregaon Park, Pune"));
  // The expected time goes through the same formatter as the label, so the check is about which
  // time is shown, not about its display format.
  EXPECT_EQ(labelText(QStringLiteral("previewCollected")),
            QStringLiteral("Collected on: ") +
                DesktopPrintService::formatDisplayDateTime(QStringLiteral("2026-12-14T08:45:00")));
  // No reported time yet: the current time.
  EXPECT_EQ(labelText(QStringLiteral("previewReported")),
            QStringLiteral("Reported on: ") + DesktopPrintService::formatDisplayDateTime(std::nullopt));
  // Results follow the order of the report's items: 0 is haemoglobin, 1 the white cell count, 2
  // the platelets.
  const QList<QLabel *> results = preview->findChildren<QLabel *>(QStringLiteral("previewResult"));
  ASSERT_EQ(results.size(), 3);
  EXPECT_EQ(results[2]->text(), QStringLiteral("Pending"));
  // The search was made for QLabel, and the colour is known only to ErpTextLabel, hence the cast.
  // The cast is unchecked, so it relies on the preview building its results from that class.
  EXPECT_EQ(static_cast<ErpTextLabel *>(results[2])->color(), erpColor(ErpColor::abnormal));
  EXPECT_EQ(static_cast<ErpTextLabel *>(results[1])->color(), erpColor(ErpColor::text));
  // Two badges for three lines, matching the two marked abnormal: haemoglobin and platelets.
  EXPECT_EQ(preview->findChildren<QLabel *>(QStringLiteral("previewBadge")).size(), 2);

  // Comments on (the report's own flag): the note blocks show.
  auto *notes = find(QStringLiteral("previewNotes"));
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->isVisible());
  EXPECT_EQ(labelText(QStringLiteral("previewInterpretationText")),
            QStringLiteral("Microcytic hypochromic picture; advise iron studies."));
  EXPECT_EQ(labelText(QStringLiteral("previewInstrumentsText")), QStringLiteral("Sysmex XN-350, Erba EM-200"));
  screenshot(QStringLiteral("report_preview_dialog"));
  resizeHost(QSize(1366, 768));
  screenshot(QStringLiteral("report_preview_dialog_1366x768"));
  // Back to the usual size before the clicks, so the small-window screenshot does not affect the
  // steps that follow.
  resizeHost(kWindowSize);

  click(QStringLiteral("previewSwitchComments"));
  EXPECT_FALSE(notes->isVisible()); // at once, before the server answers
  EXPECT_FALSE(find<ErpToggleSwitch>(QStringLiteral("previewSwitchComments"))->isOn());
  // Waiting here before touching another switch fixes this request as the first, which lets the
  // next check use index 0.
  ASSERT_TRUE(testenv::waitUntil([&] { return preferenceBodies().size() == 1; }));
  // The body names the report by its id, 5, not by its printed number, and holds no other flag.
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(preferenceBodies()[0], (Json{{"print_with_comments", false}, {"report_id", 5}}));

  click(QStringLiteral("previewSwitchHeader"));
  click(QStringLiteral("previewSwitchSignatures"));
  ASSERT_TRUE(testenv::waitUntil([&] { return preferenceBodies().size() == 3; }));
  // Two flags sent at once travel on two connections and may arrive in
  // either order; each carries only its own flag, so the order is immaterial.
  const std::vector<Json> bodies = preferenceBodies();
  EXPECT_THAT((std::vector<Json>{bodies[1], bodies[2]}),
              ::testing::UnorderedElementsAre(Json{{"print_with_header", false}, {"report_id", 5}},
                                              Json{{"print_with_signatures", false}, {"report_id", 5}}));
  EXPECT_TRUE(find<ErpToggleSwitch>(QStringLiteral("previewSwitchFooter"))->isOn());

  // The second press turns comments back on and sends a fourth request.
  click(QStringLiteral("previewSwitchComments"));
  EXPECT_TRUE(notes->isVisible());

  // The next opening starts from what the store now holds.
  click(QStringLiteral("previewClose"));
  // The old dialog must be gone before the next opening, because openPreview finds the dialog by
  // its object name and could otherwise return the closing one.
  ASSERT_TRUE(testenv::waitUntil([&] { return !find(QStringLiteral("reportPreviewDialog")); }));
  // Four in all: comments off, header off, signatures off, comments on.
  ASSERT_TRUE(testenv::waitUntil([&] { return preferenceBodies().size() == 4; }));
  ReportPreviewDialog *again = openPreview(page);
  ASSERT_NE(again, nullptr);
  // Header and signatures were switched once and stay off; the footer was never touched; comments
  // were switched twice and are on again.
  EXPECT_FALSE(again->state().header);
  EXPECT_TRUE(again->state().footer);
  EXPECT_TRUE(again->state().comments);
  EXPECT_FALSE(again->state().signatures);
}

TEST_F(ReportPreviewTest, AReportWithoutAnalytesSaysSoInsteadOfAnEmptyTable) {
  DiagnosticReportModel bare = sampleReport();
  bare.items.clear();
  // Takes the place of the route from SetUp, and has to come before openPage, which loads the
  // list.
  server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", Json::array({bare.toJson()})}}));
  ReportsScreen &page = openPage();
  ReportPreviewDialog *preview = openPreview(page);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(labelText(QStringLiteral("previewNoAnalytes")),
            QStringLiteral("No analytes recorded for this report yet."));
  EXPECT_TRUE(find(QStringLiteral("previewNoAnalytes"))->isVisible());
  // The results table is absent altogether, not merely hidden behind the message.
  EXPECT_EQ(find(QStringLiteral("previewResults")), nullptr);
  EXPECT_TRUE(preview->findChildren<QLabel *>(QStringLiteral("previewResult")).isEmpty());
}

TEST_F(ReportPreviewTest, ButtonsPrintOpenThePdfAndEnterFindings) {
  ReportsScreen &page = openPage();
  ASSERT_NE(openPreview(page), nullptr);
  // The three jobs are started back to back without waiting; each result is then polled for
  // separately, so they may finish in any order.
  click(QStringLiteral("previewPrint"));
  click(QStringLiteral("previewBill"));
  click(QStringLiteral("previewOpenPdf"));
  // Compares only the end of the opened path, so the folder does not matter. value(0) gives an
  // empty string for a call without arguments, which simply does not match.
  auto openedFile = [&](const QString &name) {
    for (const FakeHandoffCall &c : handoff->callsOf(QStringLiteral("openTarget")))
      if (c.arguments.value(0).endsWith(name)) return true;
    return false;
  };
  EXPECT_TRUE(testenv::waitUntil([&] { return openedFile(QStringLiteral("Report_REP-PV-5.html")); }));
  EXPECT_TRUE(testenv::waitUntil([&] { return openedFile(QStringLiteral("Bill_REP-PV-5.html")); }));
  // The PDF lands in Downloads and its copy in Reports (never opened in test mode).
  const QString reportsCopy =
      testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP/Reports/Report_REP-PV-5.pdf");
  EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(reportsCopy); })) << reportsCopy.toStdString();
  EXPECT_TRUE(find(QStringLiteral("reportPreviewDialog"))->isVisible());

  // The messaging dialog opens over the preview, which stays.
  click(QStringLiteral("previewWhatsApp"));
  auto *dispatch = find<MessagingDispatchDialog>(QStringLiteral("messagingDispatchDialog"));
  ASSERT_NE(dispatch, nullptr);
  EXPECT_TRUE(dispatch->isVisible());
  EXPECT_TRUE(find(QStringLiteral("reportPreviewDialog"))->isVisible());
  click(QStringLiteral("dispatchCancel"));
  // The dispatch dialog has to be gone before the next click, which is meant for the preview
  // beneath it.
  ASSERT_TRUE(testenv::waitUntil([&] { return !find(QStringLiteral("messagingDispatchDialog")); }));

  click(QStringLiteral("previewEnterFindings"));
  ASSERT_TRUE(testenv::waitUntil([&] { return page.editorReport().has_value(); }));
  EXPECT_EQ(page.editorReport()->id, 5);
  // Unlike printing or messaging, entering findings closes the preview, as the page moves on to
  // the editor.
  EXPECT_TRUE(testenv::waitUntil([&] { return !find(QStringLiteral("reportPreviewDialog")); }));
}

// The program's own PDF writer (no browser installed) can finish before the
// dialog is on screen: the box must still say the PDF is there.
TEST_F(ReportPreviewTest, APdfReadyAtOnceShowsAsDownloadedAndCopied) {
  WithoutTestMode realClipboard;
  ReportsScreen &page = openPage();
  const QString pdf = QDir(testenv::userProfileDir()).filePath(QStringLiteral("Report_REP-PV-5.pdf"));
  // No gate, so the PDF task is complete the moment makePdf returns: the earliest the dialog can
  // ever get its file.
  const MessagingDispatchSeams seams = seamsWritingPdf(pdf);
  // The dialog's coroutine runs detached, so control comes back here while the dialog is still
  // open and the test can work on it.
  Async::startDetached(showMessagingDispatchDialog(&page, *store, sampleReport(), seams));
  settle();
  auto *dialog = find<MessagingDispatchDialog>(QStringLiteral("messagingDispatchDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testenv::waitUntil([&] { return !dialog->state().preparing; }, 2000)) << "still preparing";
  settle();
  EXPECT_EQ(labelText(QStringLiteral("dispatchPdfTitle")),
            QStringLiteral("Report PDF Downloaded (Report_REP-PV-5.pdf)"));
  // Nothing has been sent yet, so this single copy comes from the PDF becoming ready.
  EXPECT_EQ(handoff->callsOf(QStringLiteral("copyFilesToClipboard")).size(), 1);
  // Dismissed by hand, since no send took place that would have closed it.
  dialog->reject();
}

TEST_F(ReportPreviewTest, DispatchDialogPreparesThePdfChecksTheNumberAndOpensTheChat) {
  WithoutTestMode realClipboard;
  ReportsScreen &page = openPage();
  // Not started until the checks on the preparing state are done, which holds the PDF back for as
  // long as they take. It is declared before the seams that keep its address.
  QTimer gate;
  gate.setSingleShot(true);
  const QString pdf = QDir(testenv::userProfileDir()).filePath(QStringLiteral("Report_REP-PV-5.pdf"));
  const MessagingDispatchSeams seams = seamsWritingPdf(pdf, &gate);
  Async::startDetached(showMessagingDispatchDialog(&page, *store, sampleReport(), seams));
  settle();
  auto *dialog = find<MessagingDispatchDialog>(QStringLiteral("messagingDispatchDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(labelText(QStringLiteral("dispatchPatient")), QStringLiteral("Asha Rao (QOR-P00001) • Report #REP-PV-5"));
  EXPECT_EQ(labelText(QStringLiteral("dispatchPdfTitle")), QStringLiteral("Downloading Report PDF..."));
  auto *phone = find<QLineEdit>(QStringLiteral("dispatchPhone"));
  ASSERT_NE(phone, nullptr);
  // The field shows the number as stored, space included; it is reduced to digits only for the
  // chat link.
  EXPECT_EQ(phone->text(), QStringLiteral("98765 43210"));
  EXPECT_TRUE(find<QPushButton>(QStringLiteral("dispatchWeb"))->hasFocus());

  // An emptied number is refused under the field; typing clears the error.
  QAction *clear = phone->findChild<QAction *>(QStringLiteral("dispatchPhoneClear"));
  ASSERT_NE(clear, nullptr);
  // Triggers the field's own clear action instead of setting the text, so the same path as a
  // user's click is tested.
  clear->trigger();
  settle();
  EXPECT_EQ(phone->text(), QString());
  click(QStringLiteral("dispatchWeb"));
  auto *error = find<QLabel>(QStringLiteral("dispatchPhoneError"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Please enter mobile/WhatsApp number"));
  EXPECT_TRUE(dialog->isVisible());
  // Typed with a plus, a space and a hyphen on purpose: the link checked below must carry
  // 919876543210.
  QTest::keyClicks(phone, QStringLiteral("+91 98765-43210"));
  settle();
  EXPECT_FALSE(error->isVisible());

  // Copying the message puts its trimmed text on the clipboard.
  click(QStringLiteral("dispatchCopyMessage"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->state().messageToSend());
  auto *notices = ErpNoticeHost::find(&page);
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->noticeText(), QStringLiteral("Report message & link copied to clipboard!"));

  // Zero milliseconds fires on the next pass of the event loop, which the wait below provides;
  // writePdf then resumes and writes the file.
  gate.start(0);
  ASSERT_TRUE(testenv::waitUntil([&] { return !dialog->state().preparing; }));
  settle();
  EXPECT_EQ(labelText(QStringLiteral("dispatchPdfTitle")),
            QStringLiteral("Report PDF Downloaded (Report_REP-PV-5.pdf)"));
  EXPECT_EQ(labelText(QStringLiteral("dispatchPdfSubtitle")),
            QStringLiteral("Copied to clipboard — press Ctrl+V in WhatsApp chat to attach PDF"));
  EXPECT_TRUE(find(QStringLiteral("dispatchOpenPdf"))->isVisible());
  screenshot(QStringLiteral("messaging_dispatch_dialog"));

  click(QStringLiteral("dispatchWeb"));
  ASSERT_TRUE(testenv::waitUntil([&] { return !find(QStringLiteral("messagingDispatchDialog")); }));
  const QList<FakeHandoffCall> copies = handoff->callsOf(QStringLiteral("copyFilesToClipboard"));
  // One copy when the PDF became ready and a second on sending, so the file is on the clipboard
  // again even though the message text was copied in between.
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(copies[1].arguments, QStringList{pdf});
  const QList<FakeHandoffCall> opens = handoff->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opens.size(), 1);
  // Only the start of the address is compared: the digits of the number, then "Dear Asha Rao,"
  // with spaces as %20 and the comma as %2C. The rest of the message is left open.
  EXPECT_TRUE(opens[0].arguments[0].startsWith(BuildSettings::messagingWebUrl() +
                                               QStringLiteral("/send?phone=919876543210&text=Dear%20Asha%20Rao%2C")));
  EXPECT_EQ(notices->noticeText(), QStringLiteral("WhatsApp Web opened for Asha Rao (+919876543210) • PDF downloaded "
                                                  "& copied (press Ctrl+V in chat to attach)"));
  screenshot(QStringLiteral("messaging_dispatch_notice"));
  // The notice's action opens the PDF.
  auto *action = notices->findChild<QPushButton *>(QStringLiteral("erpNoticeAction"));
  ASSERT_NE(action, nullptr);
  action->click();
  // The chat was the first target opened, so the PDF is the second, at index 1.
  ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf(QStringLiteral("openTarget")).size() == 2; }));
  EXPECT_EQ(handoff->callsOf(QStringLiteral("openTarget"))[1].arguments, QStringList{pdf});
}

// Mend: "Send via WhatsApp Web" said "WhatsApp Web opened for ..." when the
// browser did not start, and that notice stayed over the later pages. Now
// the dialog stays open and says the chat was not opened, and the page shows
// no success.
TEST_F(ReportPreviewTest, AChatTheSystemDoesNotOpenIsSaidAndTheDialogStays) {
  ReportsScreen &page = openPage();
  // The hand-off still records the call but reports that nothing was opened, which is why the
  // count below reaches 1.
  handoff->openSucceeds = false;
  const QString pdf = QDir(testenv::userProfileDir()).filePath(QStringLiteral("Report_REP-PV-5.pdf"));
  Async::startDetached(showMessagingDispatchDialog(&page, *store, sampleReport(), seamsWritingPdf(pdf)));
  settle();
  auto *dialog = find<MessagingDispatchDialog>(QStringLiteral("messagingDispatchDialog"));
  ASSERT_NE(dialog, nullptr);
  // Waits for the PDF first, so the failed chat is the only thing left to report when the button
  // is pressed.
  ASSERT_TRUE(testenv::waitUntil([&] { return !dialog->state().preparing; }));
  click(QStringLiteral("dispatchWeb"));
  ASSERT_TRUE(testenv::waitUntil([&] { return handoff->callsOf(QStringLiteral("openTarget")).size() == 1; }));
  // The call is recorded before the dialog has dealt with the answer; this lets it react before
  // its state is checked.
  settle();
  ASSERT_NE(find(QStringLiteral("messagingDispatchDialog")), nullptr) << "the dialog stays, with the message to copy";
  EXPECT_TRUE(dialog->isVisible());
  // Looked up from the dialog, where the message has to appear while the dialog stays open.
  ErpNoticeHost *inDialog = ErpNoticeHost::find(dialog);
  ASSERT_NE(inDialog, nullptr);
  // The number was not edited here: the stored "98765 43210" appears as +919876543210, so the
  // country code is added to a ten-digit number.
  EXPECT_TRUE(
      inDialog->noticeText().startsWith(QStringLiteral("This computer did not open WhatsApp Web. Copy the "
                                                       "message and send it to Asha Rao (+919876543210) by hand")))
      << inDialog->noticeText().toStdString();
  EXPECT_FALSE(inDialog->noticeText().contains(QStringLiteral("opened for")));
}
