// Saving a report as PDF: a headless Chromium-family browser prints the
// report page; when none can, the program's own writer draws the report with
// the letterhead images decoded here.
#include "services/print/print_service.h"
#include "services/http_transport.h"
#include "services/reply_finished.h"

#include "models/catalog_records.h"
#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/patient_records.h"
#include "services/async_util.h"
#include "services/platform/system_handoff.h"
#include "services/print/print_scratch.h"
#include "services/report_pdf.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// A clean exit is not proof of a page, so the file must also exist and hold more than 1024 bytes;
// one of exactly 1024 is refused.
bool printedPdfOk(const ProcessRunResult &r, const QString &output) {
  const QFileInfo info(output);
  return r.succeeded() && info.isFile() && info.size() > 1024;
}

// A file that cannot be opened reads as empty, so the comparison after the fallback write takes it
// for a mismatch and not for an error of its own.
QByteArray readFileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Plain GET without API headers; the body of a 200 answer, else nothing.
QCoro::Task<std::optional<QByteArray>> fetchImageBytes(QUrl url, std::chrono::milliseconds limit) {
  const std::unique_ptr<HttpTransport> http = openHttpTransport();
  if (!http) co_return std::nullopt;
  HttpRequest request;
  request.url = url;
  const std::unique_ptr<HttpReply> reply = http->send(request);
  QTimer deadline;
  deadline.setSingleShot(true);
  // The timer is started once and not restarted by progress, so the limit covers the whole
  // exchange and a slow trickle of data does not extend it.
  QObject::connect(&deadline, &QTimer::timeout, &deadline, [r = reply.get()] { r->abort(); });
  deadline.start(limit);
  co_await ReplyFinished(reply.get());
  deadline.stop();
  std::optional<QByteArray> body;
  if (reply->body() && reply->failure() == HttpFailure::none && reply->status() == 200) {
    const QByteArray bytes = reply->body()->readAll();
    // An empty body with status 200 counts as no image.
    if (!bytes.isEmpty()) body = bytes;
  }
  co_return body;
}

// Lays every pixel over white and packs it as RGB, row by row.
QByteArray flattenOnWhite(const QImage &rgba) {
  // The image must already be in a format of four bytes per pixel in the order red, green, blue,
  // alpha, because the loop reads alpha from src[3] and steps by 4. Each source row is looked up
  // anew as rows may carry padding; the output has none.
  const int w = rgba.width(), h = rgba.height();
  // Widening the width first keeps the product from overflowing int on a large image. The buffer
  // can start uninitialized because the loops write each of its bytes.
  QByteArray out(qsizetype(w) * h * 3, Qt::Uninitialized);
  char *dst = out.data();
  for (int y = 0; y < h; ++y) {
    const uchar *src = rgba.constScanLine(y);
    for (int x = 0; x < w; ++x, src += 4) {
      const int a = src[3];
      for (int c = 0; c < 3; ++c) {
        // The mix is weighted by alpha with integer division: a channel of 100 at alpha 128 gives
        // (12800 + 32385) / 255 = 177. The two shortcuts yield what the formula would at 255 and
        // 0.
        int v;
        if (a == 255)
          v = src[c];
        else if (a == 0)
          v = 255;
        else
          v = (src[c] * a + 255 * (255 - a)) / 255;
        *dst++ = char(v);
      }
    }
  }
  return out;
}

} // namespace

// One set of limits serves the whole process. It is handed out by reference, so a change made
// through it applies to whatever reads the limits afterwards.
DesktopPrintService::PdfExportLimits &DesktopPrintService::pdfExportLimits() {
  static PdfExportLimits limits;
  return limits;
}

// The first match wins: fixed install locations in list order, then program names on the search
// path. Finding nothing is not an error; the caller reports the print as not done.
std::optional<QString> DesktopPrintService::findChromiumExecutable() {
  const auto env = [](const char *name, const QString &fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
  };
  const QString p = env("ProgramFiles", QStringLiteral("C:\\Program Files"));
  const QString x = env("ProgramFiles(x86)", QStringLiteral("C:\\Program Files (x86)"));
  const QString l = qEnvironmentVariable("LOCALAPPDATA");
  QStringList candidates{
      x + QStringLiteral("\\Microsoft\\Edge\\Application\\msedge.exe"),
      p + QStringLiteral("\\Microsoft\\Edge\\Application\\msedge.exe"),
      p + QStringLiteral("\\Google\\Chrome\\Application\\chrome.exe"),
      x + QStringLiteral("\\Google\\Chrome\\Application\\chrome.exe"),
  };
  // Without the variable this path would start at "\Google", so the per-user location is tried
  // only when it is set.
  if (!l.isEmpty()) candidates.append(l + QStringLiteral("\\Google\\Chrome\\Application\\chrome.exe"));
  candidates.append(p + QStringLiteral("\\BraveSoftware\\Brave-Browser\\Application\\brave.exe"));
  for (const QString &c : candidates)
    if (QFileInfo(c).isFile()) return c;
  // Elsewhere the browsers are programs on the search path.
  for (const char *name : {"chromium", "chromium-browser", "google-chrome", "microsoft-edge", "brave-browser"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return std::nullopt;
}

// Prints the page through a file in a scratch folder and a throwaway browser profile, both named
// after `tag`. Whatever prevents the print gives false, which makes downloadReportPdf draw the
// report itself.
QCoro::Task<bool> DesktopPrintService::tryChromiumHtmlToPdf(QString html, QString outputPath, QString tag) {
  if (isTestMode()) co_return false;
  const std::optional<QString> browser = findChromiumExecutable();
  if (!browser) co_return false;
  const PrintScratchFolder scratch = makePrintScratchFolder();
  if (scratch.path.isEmpty()) co_return false;

  const QString htmlPath = QDir(scratch.path).filePath(QStringLiteral("qor_") + tag + QStringLiteral(".html"));
  const QString profile = QDir(scratch.path).filePath(QStringLiteral("qor_pdf_prof_") + tag);
  // True when nothing of this print is left in the temporary folder.
  const auto cleanUp = [&] {
    if (QFileInfo::exists(htmlPath)) QFile::remove(htmlPath);
    if (QFileInfo::exists(profile)) QDir(profile).removeRecursively();
    // A folder that was not made for this print stays; only the page and the profile are taken out
    // of it.
    if (scratch.ownFolder) QDir(scratch.path).removeRecursively();
    // The disk is looked at again and the results of the removals are ignored, so the retry loop
    // below depends on what is really left.
    return !QFileInfo::exists(htmlPath) && !QFileInfo::exists(profile) &&
           !(scratch.ownFolder && QFileInfo::exists(scratch.path));
  };

  bool ok = false;
  try {
    writeFileFlushed(htmlPath, html.toUtf8());
    const QString pageUri = QUrl::fromLocalFile(QFileInfo(htmlPath).absoluteFilePath()).toString();
    // Each attempt gets the full limit, so a print that needs both can take up to twice as long.
    const std::chrono::milliseconds limit = pdfExportLimits().browserAttempt;

    const QStringList modern{QStringLiteral("--headless=new"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-extensions"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--user-data-dir=") + profile,
                             QStringLiteral("--print-to-pdf-no-header"),
                             QStringLiteral("--no-pdf-header-footer"),
                             QStringLiteral("--print-to-pdf=") + outputPath,
                             pageUri};
    // An older file under the same name must not pass for this print when
    // a browser exits with 0 without writing.
    QFile::remove(outputPath);
    // The hand-off is looked up for each run, never held across a wait: the
    // one in place when the print began may have been replaced (and freed)
    // by the time the first browser has ended.
    QCoro::Task<ProcessRunResult> running = SystemHandoff::current().run(*browser, modern, limit, QString());
    const ProcessRunResult first = co_await std::move(running);
    // A browser that cannot start or passes the limit (the hand-off has ended
    // it by then) gets no second attempt.
    if (first.started && !first.timedOut) {
      ok = printedPdfOk(first, outputPath);
      if (!ok) {
        // Reached when the first browser ended in time but left no usable file. This run uses the
        // older headless switch and drops --no-pdf-header-footer and --disable-extensions, while
        // profile, page and output stay the same.
        const QStringList legacy{QStringLiteral("--headless"),
                                 QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--no-first-run"),
                                 QStringLiteral("--user-data-dir=") + profile,
                                 QStringLiteral("--print-to-pdf-no-header"),
                                 QStringLiteral("--print-to-pdf=") + outputPath,
                                 pageUri};
        // Whatever the first attempt left must go, or the second could be judged by it.
        QFile::remove(outputPath);
        QCoro::Task<ProcessRunResult> retrying = SystemHandoff::current().run(*browser, legacy, limit, QString());
        const ProcessRunResult second = co_await std::move(retrying);
        ok = second.started && !second.timedOut && printedPdfOk(second, outputPath);
      }
    }
  } catch (...) {
    // The exception ends here so that the clean-up still runs; its waits could not stand inside
    // the handler, where co_await is not allowed.
    ok = false;
  }
  // A browser that has just been ended may still hold files of its profile
  // (Windows refuses to remove a folder while a file in it is open, and the
  // file vanishes only later, leaving the folder behind): try again for a
  // short while.
  for (int attempt = 0; !cleanUp() && attempt < 40; ++attempt) {
    // The clean-up runs once before any pause, then after each of up to 40 pauses of 50 ms, about
    // two seconds in all. Leftovers after that are given up and do not change the result.
    const Async::LaterOwned<QTimer> pause(new QTimer);
    pause->setSingleShot(true);
    pause->start(50);
    co_await qCoro(pause.get(), &QTimer::timeout);
  }
  co_return ok;
}

// Takes a cached picture as a file URL or an uncached one as a web address; other sources, data
// URLs included, give nothing. Each failure also gives nothing, so a bad picture does not stop the
// export.
QCoro::Task<std::optional<PdfEmbeddedImage>> DesktopPrintService::decodeAssetForPdf(std::optional<QString> source) {
  try {
    const QString src = source.value_or(QString()).trimmed();
    if (src.isEmpty()) co_return std::nullopt;
    QByteArray bytes;
    const QString lower = src.toLower();
    if (src.startsWith(QLatin1String("file://"))) {
      const QString local = QUrl(src).toLocalFile();
      QFile file(local);
      if (local.isEmpty() || !file.open(QIODevice::ReadOnly)) co_return std::nullopt;
      bytes = file.readAll();
    } else if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
      const QUrl url(src);
      if (!url.isValid()) co_return std::nullopt;
      QCoro::Task<std::optional<QByteArray>> fetching = fetchImageBytes(url, pdfExportLimits().imageFetch);
      const std::optional<QByteArray> body = co_await std::move(fetching);
      if (!body) co_return std::nullopt;
      bytes = *body;
    } else {
      co_return std::nullopt;
    }
    QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() < 1 || image.height() < 1) co_return std::nullopt;
    // flattenOnWhite relies on this byte layout. The conversion can itself return a null image,
    // for instance when memory runs out, hence the second check.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) co_return std::nullopt;
    co_return PdfEmbeddedImage::fromRgb(image.width(), image.height(), flattenOnWhite(image));
  } catch (...) {
    co_return std::nullopt;
  }
}

// Tries the browser first and draws the report itself only if that fails; test mode goes straight
// to drawing, without images. The returned path is the file in the downloads folder, not the later
// copy.
QCoro::Task<QString> DesktopPrintService::downloadReportPdf(QString apiBaseUrl, QList<TestCatalogItem> tests,
                                                            QList<ReferralDoctorModel> doctors, LabInfo lab,
                                                            DiagnosticReportModel report, bool openAfterSave) {
  QCoro::Task<QString> dirTask = downloadsDir();
  const QString dir = co_await std::move(dirTask);
  // Characters outside ASCII letters, digits, "_" and "-" become "_", so "LAB/12 7" is saved as
  // "Report_LAB_12_7.pdf" and the slash cannot act as a folder separator.
  const QString safe = safeFileToken(report.reportNumber);
  const QString target = QDir(dir).filePath(QStringLiteral("Report_") + safe + QStringLiteral(".pdf"));
  const bool testMode = isTestMode();

  PrintAssetMap assets;
  bool printed = false;
  if (!testMode) {
    QCoro::Task<PrintAssetMap> assetsTask = resolvePrintAssetCache(lab, apiBaseUrl, pdfExportLimits().assetFetch);
    assets = co_await std::move(assetsTask);
    const QString html = buildReportHtml(apiBaseUrl, assets, tests, doctors, lab, report);
    // The time in milliseconds keeps the scratch names of repeated prints of one report apart.
    const QString tag = safe + QLatin1Char('_') + QString::number(Clock::nowMs());
    QCoro::Task<bool> printing = tryChromiumHtmlToPdf(html, target, tag);
    printed = co_await std::move(printing);
  }

  if (!printed) {
    std::optional<PdfEmbeddedImage> header;
    std::optional<PdfEmbeddedImage> footer;
    if (!testMode) {
      // The asset map is keyed by resolved URL, so header and footer must be resolved from the
      // same inputs as in resolvePrintAssetCache. A differing URL would miss the cached file and
      // be fetched again.
      const std::optional<QString> headerUrl =
          resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(lab.settings, "report_header_path")), apiBaseUrl);
      const std::optional<QString> footerUrl =
          resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(lab.settings, "report_footer_path")), apiBaseUrl);
      QCoro::Task<std::optional<PdfEmbeddedImage>> decodingHeader = decodeAssetForPdf(cachedOrUrl(headerUrl, assets));
      header = co_await std::move(decodingHeader);
      QCoro::Task<std::optional<PdfEmbeddedImage>> decodingFooter = decodeAssetForPdf(cachedOrUrl(footerUrl, assets));
      footer = co_await std::move(decodingFooter);
    }
    // The footer goes before the header here. Both have the same type, so the compiler would not
    // notice a swap.
    const QByteArray bytes = ReportPdf::buildReportPdfBytes(tests, doctors, footer, header, lab, report);
    writeFileFlushed(target, bytes);
    // The file handed back must be this one: should anything of the browser
    // print have written to it after all, it is written again.
    if (readFileBytes(target) != bytes) {
      writeFileFlushed(target, bytes);
      // One rewrite is allowed; if the file still differs, the export fails with an exception and
      // no path is returned.
      if (readFileBytes(target) != bytes) {
        throw FileSystemError(
            QStringLiteral("%1 was changed while it was written").arg(QDir::toNativeSeparators(target)), target);
      }
    }
  }

  // The copy in the Reports folder is an extra: if it fails, the export still succeeds with the
  // file already saved.
  try {
    QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Reports"));
    const QString reports = co_await std::move(dirTask);
    // downloadsDir falls back to this same Reports folder when it finds no Downloads folder.
    // Without the comparison, the removal below would then delete the PDF just saved.
    if (QDir::cleanPath(reports).compare(QDir::cleanPath(dir), Qt::CaseInsensitive) != 0) {
      const QString copy = QDir(reports).filePath(QFileInfo(target).fileName());
      // QFile::copy does not overwrite, so an earlier copy has to go first.
      if (QFileInfo::exists(copy)) QFile::remove(copy);
      QFile::copy(target, copy);
    }
  } catch (...) {}

  if (openAfterSave && !testMode) {
    // openTarget swallows its exceptions, so a file that cannot be opened still counts as saved.
    QCoro::Task<> opening = openTarget(target);
    co_await std::move(opening);
  }
  co_return target;
}
