/*
 * Runs the document buttons: a file is written, handed to the system to open, and the result is
 * told to the user. A write that throws is turned by written() into an empty path plus a kept
 * exception, which then becomes the text of an alert. The report page and the bill share
 * printPage(), while the PDF has its own path because test mode skips its opening. After each wait
 * the calling widget is checked first, and if it has gone the rest is dropped without any message.
 */
#include "ui/reports/report_documents.h"

#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_colors.h"
#include "theme/erp_notice_host.h"

#include <QDir>
#include <QWidget>
#include <exception>

namespace {

// An exception_ptr can be read only by throwing it again, hence the rethrow. A null pointer, or
// something thrown that is not a std::exception, ends at the general sentence below.
QString failureText(const std::exception_ptr &failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {}
  return QStringLiteral("The file could not be written.");
}

// Writes one document; the failure, if any, is kept to be told afterwards.
QCoro::Task<std::optional<QString>> written(QCoro::Task<QString> writing, std::exception_ptr &failure) {
  try {
    QString path = co_await std::move(writing);
    co_return path;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return std::nullopt;
}

bool tellWhereItWentImpl(QWidget *from, const QString &text) {
  // Each turn goes from the widget to its window and on to that window's parent. For a dialog over
  // the shell, the dialog is tried first, then its parent inside the shell; when a window has no
  // parent the loop ends and the answer is false.
  for (QWidget *w = from; w; w = w->window()->parentWidget()) {
    // Built anew in each turn, because show() is given the notice by move and a refused one may be
    // used up.
    ErpNotice notice{text};
    notice.duration = std::chrono::milliseconds(6000);
    notice.color = erpColor(ErpColor::success);
    if (ErpNoticeHost::show(w, std::move(notice))) return true;
  }
  return false;
}

} // namespace

namespace ReportDocuments {

// Ends in one of three ways: an alert with the reason when no file was written, an alert with the
// path when the system refused it, or a notice with the path.
QCoro::Task<> printPage(QPointer<QWidget> from, ErpStore &store, QCoro::Task<QString> writing, PageTexts texts) {
  std::exception_ptr failure;
  QCoro::Task<std::optional<QString>> printing = written(std::move(writing), failure);
  const std::optional<QString> path = co_await std::move(printing);
  // Checked before the alert as well, so a failure is not reported once the widget that asked for
  // the document has gone.
  if (!from) co_return;
  if (!path) {
    store.triggerAlert(QStringLiteral("Print Failed"), texts.notWritten + failureText(failure));
    co_return;
  }
  const QString shown = QDir::toNativeSeparators(*path);
  QCoro::Task<bool> opening = DesktopPrintService::openTargetChecked(*path);
  const bool opened = co_await std::move(opening);
  if (!from) co_return;
  if (!opened) {
    store.triggerAlert(texts.refusedTitle,
                       texts.savedTo + shown +
                           QStringLiteral(", but this computer did not open it. Open it from that folder by hand."));
    co_return;
  }
  tellWhereItWentImpl(from, texts.opened + shown);
}

bool tellWhereItWent(QWidget *from, const QString &text) { return tellWhereItWentImpl(from, text); }

QCoro::Task<> saveAndOpenPdf(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report) {
  // Without a session there is no lab to print for, and session() is dereferenced below, so the
  // call ends quietly.
  if (!store.session()) co_return;
  const QString baseUrl = store.baseUrl();
  std::exception_ptr failure;
  QCoro::Task<std::optional<QString>> saving =
      written(DesktopPrintService::downloadReportPdf(baseUrl, store.tests(), store.doctors(), store.session()->lab,
                                                     report, false),
              failure);
  const std::optional<QString> path = co_await std::move(saving);
  if (!from) co_return;
  if (!path) {
    store.triggerAlert(QStringLiteral("PDF Not Saved"),
                       QStringLiteral("The report's PDF could not be written: ") + failureText(failure));
    co_return;
  }
  const QString shown = QDir::toNativeSeparators(*path);
  // Stays true in test mode, where nothing is opened, so that the run still reaches the notice
  // about the saved file.
  bool opened = true;
  if (!DesktopPrintService::isTestMode()) {
    QCoro::Task<bool> opening = DesktopPrintService::openTargetChecked(*path);
    opened = co_await std::move(opening);
    if (!from) co_return;
  }
  if (!opened) {
    store.triggerAlert(QStringLiteral("Could Not Open the PDF"),
                       QStringLiteral("The PDF was saved to ") + shown +
                           QStringLiteral(", but this computer did not open it. Open it from that folder by hand."));
    co_return;
  }
  tellWhereItWent(from, QStringLiteral("PDF saved to ") + shown);
}

QCoro::Task<> printReportPage(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report) {
  if (!store.session()) co_return;
  // The printed page resolves its images against the client's base URL.
  const QString baseUrl = store.baseUrl();
  PageTexts texts{QStringLiteral("The report page could not be written: "),
                  QStringLiteral("Could Not Open the Report Page"), QStringLiteral("The report page was saved to "),
                  QStringLiteral("Report page opened for printing: ")};
  // The page is written by the task passed in here; an exception from that task surfaces inside
  // written() and becomes the "could not be written" alert.
  QCoro::Task<> printing = printPage(
      from, store,
      DesktopPrintService::writeReportHtml(baseUrl, store.tests(), store.doctors(), store.session()->lab, report),
      std::move(texts));
  co_await std::move(printing);
}

// Works like printReportPage() with the bill's writer and wording. The barcode is optional and is
// passed on as it is, empty or not.
QCoro::Task<> printBill(QPointer<QWidget> from, ErpStore &store, DiagnosticReportModel report,
                        std::optional<QString> barcode) {
  if (!store.session()) co_return;
  const QString baseUrl = store.baseUrl();
  PageTexts texts{QStringLiteral("The bill could not be written: "), QStringLiteral("Could Not Open the Bill"),
                  QStringLiteral("The bill was saved to "), QStringLiteral("Bill opened for printing: ")};
  QCoro::Task<> printing = printPage(
      from, store, DesktopPrintService::writeBillHtml(barcode, baseUrl, store.doctors(), store.session()->lab, report),
      std::move(texts));
  co_await std::move(printing);
}

} // namespace ReportDocuments
