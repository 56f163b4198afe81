/*
 * Prepares a report's PDF in the background and opens a WhatsApp chat with a ready message. The
 * constructor fills in phone and message, startPreparingPdf launches one detached job, and
 * dispatch checks the phone, waits for that job if no file is there yet, copies the file to the
 * clipboard and opens the chat link. The job's result is kept in a shared PdfJob as well as in the
 * object's own fields, so a waiting coroutine can read it without the object. The object may be
 * destroyed during a wait, so members are used again only after checking the QPointer and
 * isShown().
 */
#include "pages/reports/messaging_dispatch_state.h"

#include "config/build_settings.h"
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/lab_links.h"
#include "models/text_util.h"
#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/store/store_view.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QUrl>

// Owned jointly by the running preparation and whoever waits for it. `file` and `copied` are set
// before the promise finishes, so a waiter that finds `done` finished reads final values; an empty
// `file` then means the preparation failed.
struct MessagingDispatchState::PdfJob {
  QPromise<void> promise;
  QFuture<void> done;
  std::optional<QString> file;
  bool copied = false;
};

namespace {

// The lab the PDF is printed for when nobody is signed in.
LabInfo standByLab() {
  LabInfo lab;
  lab.id = 0;
  lab.name = QStringLiteral("Pathology Lab");
  lab.code = QStringLiteral("LAB");
  lab.status = QStringLiteral("active");
  lab.labType = QStringLiteral("live");
  lab.settings = Json::object();
  return lab;
}

} // namespace

MessagingDispatchState::MessagingDispatchState(const StoreView &store, DiagnosticReportModel report,
                                               MessagingDispatchSeams seams, QObject *parent)
    : QObject(parent), m_store(store), m_report(std::move(report)), m_seams(std::move(seams)) {
  // A maker passed in by the caller is kept; the print service is used only when there is none.
  if (!m_seams.makePdf) {
    m_seams.makePdf = [](QString base, QList<TestCatalogItem> tests, QList<ReferralDoctorModel> doctors, LabInfo lab,
                         DiagnosticReportModel r) {
      return DesktopPrintService::downloadReportPdf(std::move(base), std::move(tests), std::move(doctors),
                                                    std::move(lab), std::move(r), false);
    };
  }
  // Without a stored phone the field stays empty, and formatPhone refuses it until a number is
  // entered.
  if (m_report.patient && m_report.patient->phone) phoneText = *m_report.patient->phone;
  const std::optional<LabSession> &session = m_store.session();
  messageText =
      buildMessage(LabLinks::base(m_store.baseUrl()), m_report,
                   session ? session->lab.name : QStringLiteral("Pathology Lab"), BuildSettings::reportFormatsUrl());
}

MessagingDispatchState::~MessagingDispatchState() = default;

// ---- The PDF -------------------------------------------------------------------------

void MessagingDispatchState::startPreparingPdf() {
  // m_job is not reset after a run, so a second call does nothing, even when the first preparation
  // failed.
  if (m_job) return;
  m_job = std::make_shared<PdfJob>();
  // The future is taken and the promise started before the coroutine is created, as that may run
  // straight away, even as far as finish().
  m_job->done = m_job->promise.future();
  m_job->promise.start();
  preparing = true;
  const std::optional<LabSession> &session = m_store.session();
  // The coroutine gets copies and a QPointer instead of `this`, because it may still be running
  // after the dialog and this object are gone.
  QCoro::Task<> preparation =
      runPreparation(QPointer<MessagingDispatchState>(this), m_job, m_seams, LabLinks::base(m_store.baseUrl()),
                     m_store.tests(), m_store.doctors(), session ? session->lab : standByLab(), m_report);
  Async::startDetached(std::move(preparation));
}

QCoro::Task<> MessagingDispatchState::runPreparation(QPointer<MessagingDispatchState> self, std::shared_ptr<PdfJob> job,
                                                     MessagingDispatchSeams seams, QString baseUrl,
                                                     QList<TestCatalogItem> tests, QList<ReferralDoctorModel> doctors,
                                                     LabInfo lab, DiagnosticReportModel report) {
  std::optional<QString> file;
  bool copied = false;
  try {
    QCoro::Task<QString> making = seams.makePdf(baseUrl, tests, doctors, lab, report);
    file = co_await std::move(making);
    // The clipboard is the user's: once the dialog has gone it is left alone.
    if (self && self->isShown()) {
      QCoro::Task<bool> copying = DesktopPrintService::copyFileToClipboard(*file);
      copied = co_await std::move(copying);
    }
  } catch (...) {
    // Any exception, from the copying step too, counts as no PDF. It must not leave the coroutine
    // here: finish() below would be skipped and preparedPdf would wait on.
    file.reset();
    copied = false;
  }
  // Stored whether or not the dialog is still there, since waiters read the job and not the
  // object.
  job->file = file;
  job->copied = copied;
  if (self && self->isShown()) {
    self->preparing = false;
    if (file) {
      self->pdfFile = file;
      self->copied = copied;
      self->pdfError.reset();
    } else {
      self->pdfError = QStringLiteral("Could not prepare PDF automatically");
    }
    emit self->changed();
  }
  // Comes last, so whoever is resumed by it finds both the job and the object's fields up to date.
  job->promise.finish();
}

// Gives the finished file, or none after a failure. If no preparation was started, it returns
// pdfFile without waiting.
QCoro::Task<std::optional<QString>> MessagingDispatchState::preparedPdf() {
  if (!m_job) co_return pdfFile;
  // The local pointer keeps the job alive through the wait; after it, only `job` is read, so this
  // object may be gone by then.
  std::shared_ptr<PdfJob> job = m_job;
  if (!job->done.isFinished()) {
    QFuture<void> done = job->done;
    co_await done;
  }
  co_return job->file;
}

// ---- Phone and dispatch ----------------------------------------------------------------

std::optional<QString> MessagingDispatchState::formatPhone() {
  QString digits;
  // Compares with '0' to '9' because QChar::isDigit would also accept digits of other scripts,
  // which do not belong in the link.
  for (const QChar c : phoneText)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.isEmpty()) {
    phoneError = QStringLiteral("Please enter mobile/WhatsApp number");
    return std::nullopt;
  }
  if (digits.size() < 10) {
    phoneError = QStringLiteral("Enter at least 10-digit mobile number");
    return std::nullopt;
  }
  phoneError.reset();
  // Ten digits are taken as a number without country code: "90000 00000" becomes "919000000000".
  // "+91 90000 00000" already has twelve digits and gives the same result; longer input is not
  // altered.
  return digits.size() == 10 ? QStringLiteral("91") + digits : digits;
}

void MessagingDispatchState::editPhone(const QString &text) {
  phoneText = text;
  phoneError.reset();
  emit changed();
}

// Gives no outcome when the phone is refused or the dialog goes away during a wait. A chat that
// fails to open still gives one, with a notice on how to send by hand.
QCoro::Task<std::optional<MessagingDispatchOutcome>> MessagingDispatchState::dispatch(bool web) {
  QPointer<MessagingDispatchState> self(this);
  const std::optional<QString> phone = formatPhone();
  // Sent before the early return, so the view can show the new phone error or remove an old one.
  emit changed();
  if (!phone) co_return std::nullopt;

  std::optional<QString> file = pdfFile;
  bool copiedNow = copied;
  if (!file) {
    // The preparation started at opening is waited for, never started again.
    std::shared_ptr<PdfJob> job = m_job;
    QCoro::Task<std::optional<QString>> waiting = preparedPdf();
    file = co_await std::move(waiting);
    if (!self || !isShown()) co_return std::nullopt;
    copiedNow = file ? (job && job->copied) : copied;
  }
  // Without a file the chat is still opened, and the message then has only its links to offer.
  if (file) {
    // Copying the message may have replaced the file on the clipboard.
    QCoro::Task<bool> copying = DesktopPrintService::copyFileToClipboard(*file);
    copiedNow = co_await std::move(copying);
    if (!self || !isShown()) co_return std::nullopt;
  }

  MessagingDispatchOutcome outcome;
  outcome.link =
      chatLink(web ? BuildSettings::messagingWebUrl() : BuildSettings::messagingAppUrl(), *phone, messageToSend());
  QCoro::Task<bool> opening = DesktopPrintService::openTargetChecked(outcome.link);
  outcome.opened = co_await std::move(opening);
  if (!self || !isShown()) co_return std::nullopt;

  const QString service = QStringLiteral("WhatsApp ") + (web ? QStringLiteral("Web") : QStringLiteral("App"));
  if (!outcome.opened) {
    outcome.notice = QStringLiteral("This computer did not open ") + service +
                     QStringLiteral(". Copy the message and send it to ") + patientName() + QStringLiteral(" (+") +
                     *phone + QStringLiteral(") by hand");
    // The path is named here because the user has to attach the file without help from the chat
    // window.
    if (file) outcome.notice += QStringLiteral("; the PDF is saved: ") + *file;
    outcome.file = file;
    co_return outcome;
  }
  outcome.notice =
      service + QStringLiteral(" opened for ") + patientName() + QStringLiteral(" (+") + *phone + QLatin1Char(')');
  if (file) {
    outcome.notice += copiedNow ? QStringLiteral(" • PDF downloaded & copied (press Ctrl+V in chat to attach)")
                                : QStringLiteral(" • PDF saved: ") + *file;
    outcome.file = file;
  }
  co_return outcome;
}

// ---- Texts ----------------------------------------------------------------------------

QString MessagingDispatchState::messageToSend() const { return unicodeTrim(messageText); }

QString MessagingDispatchState::patientName() const {
  return m_report.patient ? m_report.patient->name : QStringLiteral("Patient");
}

QString MessagingDispatchState::patientStrip() const {
  const QString uhid = m_report.patient ? m_report.patient->patientId : QStringLiteral("MRN");
  return patientName() + QStringLiteral(" (") + uhid + QStringLiteral(") • Report #") + m_report.reportNumber;
}

QString MessagingDispatchState::pdfTitle() const {
  if (pdfError) return *pdfError;
  if (pdfFile) {
    // Takes the later of the two separators, so "C:/Downloads/R7.pdf" gives "R7.pdf". With neither
    // present both searches give -1, and mid(0) keeps the whole name.
    const qsizetype slash = std::max(pdfFile->lastIndexOf(QLatin1Char('/')), pdfFile->lastIndexOf(QLatin1Char('\\')));
    return QStringLiteral("Report PDF Downloaded (") + pdfFile->mid(slash + 1) + QLatin1Char(')');
  }
  return QStringLiteral("Downloading Report PDF...");
}

std::optional<QString> MessagingDispatchState::pdfSubtitle() const {
  // While the PDF is being prepared or after it failed, the title says it all and there is no
  // second line.
  if (pdfError || !pdfFile) return std::nullopt;
  return copied ? QStringLiteral("Copied to clipboard — press Ctrl+V in WhatsApp chat to attach PDF")
                : QStringLiteral("Saved in Downloads — attach file or share link below");
}

QString MessagingDispatchState::buildMessage(const QString &baseUrl, const DiagnosticReportModel &report,
                                             const QString &labName, const QString &formatsUrl) {
  // Without a verification link the report line falls back to the base address. The PDF line has
  // no such fallback and is left out, so the message has three lines instead of four.
  const std::optional<QString> verifyLink = LabLinks::verifyReport(baseUrl, report.qrCodeToken);
  const QString reportLink = verifyLink.value_or(baseUrl);
  QStringList lines;
  lines << QStringLiteral("Dear ") + (report.patient ? report.patient->name : QStringLiteral("Patient")) +
               QStringLiteral(", your lab report #") + report.reportNumber + QStringLiteral(" (") + labName +
               QStringLiteral(") is ready:");
  lines << QStringLiteral("📄 Report: ") + reportLink;
  if (const std::optional<QString> pdfLink = LabLinks::verifyReportPdf(baseUrl, report.qrCodeToken)) {
    lines << QStringLiteral("📥 Download PDF: ") + *pdfLink;
  }
  lines << QStringLiteral("🔬 Formats: ") + formatsUrl;
  return lines.join(QLatin1Char('\n'));
}

// Encodes as UTF-8, so "Report #7 (A)" becomes "Report%20%237%20(A)" and a line break becomes
// "%0A". A bare & or # in the message would otherwise cut the text parameter short.
QString MessagingDispatchState::encodeUriComponent(const QString &text) {
  // toPercentEncoding leaves letters, digits and - . _ ~ alone; the rest of
  // the characters a URI component keeps are named here.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

// The phone goes in unencoded, which relies on formatPhone giving digits only.
QString MessagingDispatchState::chatLink(const QString &address, const QString &phone, const QString &message) {
  return address + QStringLiteral("/send?phone=") + phone + QStringLiteral("&text=") + encodeUriComponent(message);
}
