// The messaging dispatch without widgets: the ready message, the phone
// rules, the link's exact bytes, and the dispatch waiting for the PDF and
// handing the file and the link to the system (seen by the recording hand-off).
#include "pages/reports/messaging_dispatch_state.h"
#include "models/lab_links.h"
#include "config/build_settings.h"
#include "services/async_util.h"
#include "services/print/print_service.h"
#include "support/fake_handoff.h"
#include "support/report_builders.h"
#include "support/store_fixture.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The clipboard and the reveal step stay silent in test mode; these tests
// need them to reach the (recording) hand-off.
struct WithoutTestMode {
  // Unsetting the variable changes the environment of the whole process, not just of this object,
  // so the destructor has to put "1" back before other tests run.
  WithoutTestMode() { qunsetenv(DesktopPrintService::kTestRunVariable); }
  ~WithoutTestMode() { qputenv(DesktopPrintService::kTestRunVariable, "1"); }
};

// The tests compare only paths, so a short stub is enough for the content. The file is flushed and
// closed when the QFile goes out of scope, before the caller gets the path. A second call with the
// same name overwrites the first file.
QString writePdf(const QString &name) {
  const QString path = QDir(testenv::userProfileDir()).filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("%PDF-1.4 test");
  return path;
}

} // namespace

class MessagingDispatchTest : public StoreFixture {
protected:
  // The base set-up comes first because signIn and the session edit work on its store. The session
  // is copied, renamed and put back, so that the lab name expected in messages and in pdfLabs is
  // known here.
  void SetUp() override {
    StoreFixture::SetUp();
    signIn();
    LabSession s = *store->session();
    s.lab.name = QStringLiteral("Qor Diagnostics");
    ErpStoreTestAccess::setSession(*store, s);
  }
  // A dispatch state whose PDF is written once `gate` fires (at once when it
  // is not started by the test), or fails when `failPdf` is set.
  std::unique_ptr<MessagingDispatchState> make(DiagnosticReportModel report) {
    MessagingDispatchSeams seams;
    // The parameters are taken by value so that they live in the coroutine frame while it waits at
    // the gate. The captured fixture must outlive that wait; it does, as each state is a local of
    // the test body and goes before the fixture's members.
    seams.makePdf = [this](QString, QList<TestCatalogItem>, QList<ReferralDoctorModel>, LabInfo lab,
                           DiagnosticReportModel r) -> QCoro::Task<QString> {
      // Recorded before the wait and before the failure, so that the list counts each request for
      // a PDF, whether or not a file comes of it.
      pdfLabs.append(lab.name);
      // The flag decides whether there is a wait at all. With holdPdf false the coroutine runs
      // through without suspending; with it true, nothing is written until a test starts the
      // timer.
      if (holdPdf) co_await qCoro(&gate, &QTimer::timeout);
      // The exception leaves through the task, so the state meets it where it awaits the PDF, as
      // it would a real write error.
      if (failPdf) throw std::runtime_error("disk full");
      co_return writePdf(QStringLiteral("Report_") + r.reportNumber + QStringLiteral(".pdf"));
    };
    auto state = std::make_unique<MessagingDispatchState>(*store, std::move(report), std::move(seams));
    // The check reads the fixture's flag at the time of the call, so a test can flip shown after
    // the state was built and act out a closing dialog.
    state->setShownCheck([this] { return shown; });
    return state;
  }
  // Streaming one string list into another joins them, so the arguments of all calls end up in one
  // flat list. Comparing it with a single link therefore also shows that nothing else was opened.
  QStringList opened() {
    QStringList out;
    for (const FakeHandoffCall &c : handoff->callsOf(QStringLiteral("openTarget"))) out << c.arguments;
    return out;
  }
  // Unlike opened(), this keeps one inner list per call, so two copies of the same file show up as
  // two entries.
  QList<QStringList> copiedFiles() {
    QList<QStringList> out;
    for (const FakeHandoffCall &c : handoff->callsOf(QStringLiteral("copyFilesToClipboard"))) out << c.arguments;
    return out;
  }

  // Members are built in this order and destroyed in reverse: test mode is off before the fake
  // hand-off is installed and comes back only after it is gone.
  WithoutTestMode realClipboard;
  ScopedFakeHandoff handoff;
  QTimer gate;
  bool holdPdf = false;
  bool failPdf = false;
  bool shown = true;
  QStringList pdfLabs;
};

TEST_F(MessagingDispatchTest, MessageCarriesTheVerificationLinks) {
  const DiagnosticReportModel withToken = reportbuild::report(3, [](DiagnosticReportModel &r) {
    r.reportNumber = QStringLiteral("REP-7");
    r.qrCodeToken = QStringLiteral("tok123");
    r.patient->name = QStringLiteral("Asha Rao");
  });
  // The base is given two trailing slashes to show that LabLinks::base drops them; otherwise the
  // links would read "lab.example///verify-report".
  EXPECT_EQ(MessagingDispatchState::buildMessage(LabLinks::base(QStringLiteral("https://lab.example//")), withToken,
                                                 QStringLiteral("Qor Diagnostics"),
                                                 QStringLiteral("https://maker.example/report-formats")),
            QStringLiteral("Dear Asha Rao, your lab report #REP-7 (Qor Diagnostics) is ready:\n"
                           "📄 Report: https://lab.example/verify-report/tok123\n"
                           "📥 Download PDF: https://lab.example/verify-report/tok123/pdf\n"
                           "🔬 Formats: https://maker.example/report-formats"));

  // Without a token there is no verification page to point to: the report line falls back to the
  // bare base URL and the download line disappears. Without a patient the greeting says "Patient".
  DiagnosticReportModel anonymous = withToken;
  anonymous.patient.reset();
  anonymous.qrCodeToken.reset();
  EXPECT_EQ(MessagingDispatchState::buildMessage(QStringLiteral("https://lab.example"), anonymous,
                                                 QStringLiteral("Pathology Lab"), QStringLiteral("F")),
            QStringLiteral("Dear Patient, your lab report #REP-7 (Pathology Lab) is ready:\n"
                           "📄 Report: https://lab.example\n"
                           "🔬 Formats: F"));

  // Built from the store at opening: the client's base URL, the lab's name,
  // the patient's phone; the strip names the patient and the report.
  store->api().configure(server.baseUrl() + QStringLiteral("///"), 7, QStringLiteral("t"));
  // The message text is put together while the state is built, so the base URL has to be
  // configured before this line.
  auto state = make(withToken);
  EXPECT_TRUE(state->messageText.startsWith(QStringLiteral("Dear Asha Rao, your lab report #REP-7 (Qor Diagnostics)")));
  EXPECT_TRUE(state->messageText.contains(QStringLiteral("📄 Report: ") + server.baseUrl() +
                                          QStringLiteral("/verify-report/tok123\n")));
  EXPECT_TRUE(state->messageText.endsWith(QStringLiteral("🔬 Formats: ") + BuildSettings::reportFormatsUrl()));
  EXPECT_EQ(state->patientStrip(), QStringLiteral("Asha Rao (QOR-P00001) • Report #REP-7"));
  EXPECT_EQ(state->phoneText, QString());
  EXPECT_EQ(make(anonymous)->patientStrip(), QStringLiteral("Patient (MRN) • Report #REP-7"));
}

TEST_F(MessagingDispatchTest, PhoneNumbersAreCheckedAndWidenedToTheCountryCode) {
  struct Case {
    QString typed;
    std::optional<QString> phone;
    std::optional<QString> error;
  };
  const QString none = QStringLiteral("Please enter mobile/WhatsApp number");
  const QString shortNumber = QStringLiteral("Enter at least 10-digit mobile number");
  // Everything but digits is dropped before counting. Exactly 10 digits get the prefix 91, fewer
  // are refused, and longer numbers go through unchanged, even with a leading 0.
  const Case cases[] = {
      {QString(), std::nullopt, none},
      {QStringLiteral(" + - "), std::nullopt, none},
      {QStringLiteral("98765 4321"), std::nullopt, shortNumber}, // 9 digits
      {QStringLiteral("98765 43210"), QStringLiteral("919876543210"), std::nullopt},
      {QStringLiteral("098765-43210"), QStringLiteral("09876543210"), std::nullopt}, // 11 digits as they are
      {QStringLiteral("+91 98765-43210"), QStringLiteral("919876543210"), std::nullopt},
      {QStringLiteral("+1 (415) 555-0134"), QStringLiteral("14155550134"), std::nullopt},
  };
  auto state = make(reportbuild::report(3));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // A stale error is planted before each case, so an accepted number must clear it and a refused
    // one must replace it.
    state->phoneError = QStringLiteral("an earlier error");
    // The field is set directly, not through editPhone, which clears errors itself and would hide
    // whether formatPhone does.
    state->phoneText = c.typed;
    EXPECT_EQ(state->formatPhone(), c.phone);
    EXPECT_EQ(state->phoneError, c.error);
  }
  // Typing clears a shown error.
  state->editPhone(QStringLiteral("9"));
  EXPECT_EQ(state->phoneError, std::nullopt);
}

TEST_F(MessagingDispatchTest, LinkEncodesTheMessageLikeEncodeUriComponent) {
  struct Case {
    QString message;
    QString encoded;
  };
  // Letters, digits and - _ . ! ~ * ' ( ) stay as they are; other characters become the
  // percent-encoded bytes of their UTF-8 form. A space gives %20, not a plus sign, and the
  // four-byte page emoji gives %F0%9F%93%84.
  const Case cases[] = {
      {QStringLiteral("A-Z a_z 0.9 !~*'()"), QStringLiteral("A-Z%20a_z%200.9%20!~*'()")},
      {QStringLiteral("Tom & Jerry + \"friends\" #1"),
       QStringLiteral("Tom%20%26%20Jerry%20%2B%20%22friends%22%20%231")},
      {QStringLiteral("📄 Report: https://lab.example/verify-report/x?y=1;z@w,$"),
       QStringLiteral(
           "%F0%9F%93%84%20Report%3A%20https%3A%2F%2Flab.example%2Fverify-report%2Fx%3Fy%3D1%3Bz%40w%2C%24")},
      {QStringLiteral("नमस्ते\n100%"), QStringLiteral("%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87%0A100%25")},
      {QString(), QString()},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MessagingDispatchState::encodeUriComponent(c.message), c.encoded) << c.message.toStdString();
    // An empty message still keeps the "&text=" key, with nothing after it.
    EXPECT_EQ(MessagingDispatchState::chatLink(QStringLiteral("https://web.whatsapp.com"),
                                               QStringLiteral("919876543210"), c.message),
              QStringLiteral("https://web.whatsapp.com/send?phone=919876543210&text=") + c.encoded);
  }
}

TEST_F(MessagingDispatchTest, DispatchWaitsForASlowPdfThenCopiesItAndOpensTheLink) {
  holdPdf = true;
  auto state = make(reportbuild::report(3, [](DiagnosticReportModel &r) {
    r.reportNumber = QStringLiteral("REP-3");
    r.patient->name = QStringLiteral("Asha Rao");
    r.patient->phone = QStringLiteral("98765 43210");
  }));
  // QCoro tasks run at once up to their first suspension, so the PDF coroutine is already waiting
  // at the gate when this returns and preparing can be checked without an event loop.
  state->startPreparingPdf();
  EXPECT_TRUE(state->preparing);
  EXPECT_EQ(state->pdfTitle(), QStringLiteral("Downloading Report PDF..."));
  // The outer blanks and the line break are there to be trimmed: the expected link starts with
  // "Hello" and ends with the bytes of the emoji, without %20 or %0A around them.
  state->messageText = QStringLiteral("  Hello & welcome 👋\n ");

  std::optional<MessagingDispatchOutcome> outcome;
  // A separate flag is needed because an empty outcome is also a valid result of dispatch and
  // could not be told from one still running.
  bool finished = false;
  // The coroutine writes to these locals by reference, so the test must not leave the scope before
  // it has finished.
  auto run = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<MessagingDispatchOutcome>> d = state->dispatch(true);
    outcome = co_await std::move(d);
    finished = true;
  };
  Async::startDetached(run());
  // Nothing reaches the system while the PDF is still being written.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(finished);
  EXPECT_TRUE(opened().isEmpty());
  EXPECT_TRUE(copiedFiles().isEmpty());

  gate.start(0);
  ASSERT_TRUE(testenv::waitUntil([&] { return finished; }));
  const QString pdf = QDir(testenv::userProfileDir()).filePath(QStringLiteral("Report_REP-3.pdf"));
  // A single entry means that dispatch joined the preparation already under way and did not start
  // a second one.
  EXPECT_EQ(pdfLabs, QStringList{QStringLiteral("Qor Diagnostics")}); // made once, for the signed-in lab
  // Once when ready, once more right before the link opens.
  EXPECT_EQ(copiedFiles(), (QList<QStringList>{{pdf}, {pdf}}));
  ASSERT_TRUE(outcome);
  const QString link = BuildSettings::messagingWebUrl() +
                       QStringLiteral("/send?phone=919876543210&text=Hello%20%26%20welcome%20%F0%9F%91%8B");
  EXPECT_EQ(opened(), QStringList{link});
  EXPECT_EQ(outcome->link, link);
  EXPECT_EQ(outcome->file, pdf);
  EXPECT_EQ(outcome->notice, QStringLiteral("WhatsApp Web opened for Asha Rao (+919876543210) • PDF downloaded & "
                                            "copied (press Ctrl+V in chat to attach)"));
  EXPECT_FALSE(state->preparing);
  EXPECT_EQ(state->pdfTitle(), QStringLiteral("Report PDF Downloaded (Report_REP-3.pdf)"));
  EXPECT_EQ(state->pdfSubtitle(), QStringLiteral("Copied to clipboard — press Ctrl+V in WhatsApp chat to attach PDF"));
}

TEST_F(MessagingDispatchTest, AFailedPdfIsShownAndTheLinkGoesWithoutIt) {
  failPdf = true;
  auto state = make(reportbuild::report(3, [](DiagnosticReportModel &r) { r.patient.reset(); }));
  state->startPreparingPdf();
  ASSERT_TRUE(testenv::waitUntil([&] { return !state->preparing; }));
  // The user sees a fixed sentence; the "disk full" of the exception does not reach the dialog.
  EXPECT_EQ(state->pdfError, QStringLiteral("Could not prepare PDF automatically"));
  EXPECT_EQ(state->pdfTitle(), QStringLiteral("Could not prepare PDF automatically"));
  EXPECT_EQ(state->pdfSubtitle(), std::nullopt);

  state->phoneText = QStringLiteral("14155550134");
  state->messageText = QStringLiteral("   ");
  QCoro::Task<std::optional<MessagingDispatchOutcome>> d = state->dispatch(false);
  const std::optional<MessagingDispatchOutcome> outcome = testenv::run(std::move(d));
  ASSERT_TRUE(outcome);
  // No file: nothing on the clipboard, an empty text, no tail.
  EXPECT_TRUE(copiedFiles().isEmpty());
  EXPECT_EQ(opened(), QStringList{BuildSettings::messagingAppUrl() + QStringLiteral("/send?phone=14155550134&text=")});
  EXPECT_EQ(outcome->notice, QStringLiteral("WhatsApp App opened for Patient (+14155550134)"));
  EXPECT_EQ(outcome->file, std::nullopt);
}

TEST_F(MessagingDispatchTest, AFileTheClipboardRefusedIsNamedInTheNotice) {
  // Set before the preparation starts, because the first copy is tried as soon as the PDF is
  // ready.
  handoff->clipboardSucceeds = false;
  auto state = make(reportbuild::report(3, [](DiagnosticReportModel &r) {
    r.reportNumber = QStringLiteral("REP-3");
    r.patient->phone = QStringLiteral("9876543210");
  }));
  state->startPreparingPdf();
  ASSERT_TRUE(testenv::waitUntil([&] { return !state->preparing; }));
  EXPECT_FALSE(state->copied);
  EXPECT_EQ(state->pdfSubtitle(), QStringLiteral("Saved in Downloads — attach file or share link below"));
  QCoro::Task<std::optional<MessagingDispatchOutcome>> d = state->dispatch(true);
  const std::optional<MessagingDispatchOutcome> outcome = testenv::run(std::move(d));
  ASSERT_TRUE(outcome);
  // The file exists although the copy failed, so pdfFile is set while copied is false, and the
  // notice gives the path in place of the Ctrl+V hint.
  EXPECT_TRUE(outcome->notice.endsWith(QStringLiteral(" • PDF saved: ") + *state->pdfFile));
}

TEST_F(MessagingDispatchTest, NothingIsOpenedForARefusedNumberOrAfterTheDialogWent) {
  holdPdf = true;
  auto state = make(reportbuild::report(3));
  state->startPreparingPdf();
  state->phoneText = QStringLiteral("12345");
  QCoro::Task<std::optional<MessagingDispatchOutcome>> refused = state->dispatch(true);
  // The gate has not been started yet, so this can finish only because the number is refused
  // before dispatch waits for the PDF.
  EXPECT_EQ(testenv::run(std::move(refused)), std::nullopt);
  EXPECT_EQ(state->phoneError, QStringLiteral("Enter at least 10-digit mobile number"));

  state->phoneText = QStringLiteral("9876543210");
  // The outer optional tells that dispatch has returned; the inner one is what it returned, here
  // expected to be empty.
  std::optional<std::optional<MessagingDispatchOutcome>> result;
  auto run = [&]() -> QCoro::Task<> {
    QCoro::Task<std::optional<MessagingDispatchOutcome>> d = state->dispatch(true);
    result = co_await std::move(d);
  };
  Async::startDetached(run());
  // Flipped only after dispatch has begun to wait with a valid number, so the empty result shows
  // that the dialog is checked again after the wait.
  shown = false; // the dialog closes while the PDF is still being made
  gate.start(0);
  ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);
  EXPECT_TRUE(opened().isEmpty());
  EXPECT_TRUE(copiedFiles().isEmpty());
  EXPECT_TRUE(state->preparing); // a late preparation changes nothing
}
