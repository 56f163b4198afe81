// Document folders, the print-asset cache and the hand-off of files and URLs
// to the operating system.
#include "models/lab_links.h"
#include "services/http_transport.h"
#include "services/platform/system_handoff.h"
#include "services/platform/user_folders.h"
#include "services/reply_finished.h"
#include "services/print/print_service.h"

#include "models/text_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

bool startsWithHttp(const QString &s) {
  return s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"));
}

QString trimmedOrEmpty(const std::optional<QString> &s) { return s ? unicodeTrim(*s) : QString(); }

// The text of an absolute URL with its scheme and authority replaced; the
// rest (path, query, fragment) is kept byte for byte.
QString withOrigin(const QString &url, const QString &scheme, const QString &authority) {
  const int sep = url.indexOf(QLatin1String("://"));
  int end = url.size();
  for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
    const int i = url.indexOf(stop, sep + 3);
    if (i >= 0 && i < end) end = i;
  }
  return scheme + QStringLiteral("://") + authority + url.mid(end);
}

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// An absolute http(s) URL read the way a browser's address bar reads it, so
// that an uploaded "Letter Head.png" is one well-formed URL like any other:
// tabs and line breaks are dropped, a backslash before the query is a path
// separator, and a character that may not stand in a URL as it is (a blank,
// a control, " < > \ ^ ` { | }, a "%" not starting an escape, a second "#")
// is percent-encoded. Escapes already present and non-ASCII text (which URL
// parsers take as it is) are kept, so a well-formed URL comes back unchanged.
QString browserFormUrl(const QString &url) {
  const int sep = url.indexOf(QLatin1String("://"));
  QString out;
  out.reserve(url.size() + 16);
  bool inQuery = false;
  bool inFragment = false;
  for (int i = 0; i < url.size(); ++i) {
    const QChar c = url.at(i);
    const char16_t u = c.unicode();
    if (u == '\t' || u == '\n' || u == '\r') continue;
    if (i < sep + 3) {
      out += c;
      continue;
    }
    if (u == '#' && !inFragment) {
      inFragment = true;
      out += c;
      continue;
    }
    if (u == '?' && !inQuery && !inFragment) {
      inQuery = true;
      out += c;
      continue;
    }
    if (u == '\\' && !inQuery && !inFragment) {
      out += QLatin1Char('/');
      continue;
    }
    if (u == '%' && i + 2 < url.size() && isHexDigit(url.at(i + 1)) && isHexDigit(url.at(i + 2))) {
      out += c;
      continue;
    }
    const bool encode = u < 0x20 || u == 0x7F || u == ' ' || u == '"' || u == '<' || u == '>' || u == '\\' ||
                        u == '^' || u == '`' || u == '{' || u == '|' || u == '}' || u == '%' || u == '#';
    if (encode) {
      out += QLatin1Char('%') + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

QString hostText(const QString &host) {
  return host.contains(QLatin1Char(':')) ? QStringLiteral("[") + host + QStringLiteral("]") : host;
}

} // namespace

bool DesktopPrintService::isTestMode() { return qEnvironmentVariableIsSet(kTestRunVariable); }

QCoro::Task<QString> DesktopPrintService::exportDir(QString subfolder) {
  // The printouts go where the user keeps documents: %USERPROFILE%\Documents
  // on Windows (and in tests, which set USERPROFILE), the documents folder of
  // the desktop on Linux. Never the folder the program was started from,
  // unless a Windows session really has no profile.
  const QString profile = qEnvironmentVariable("USERPROFILE");
  QString documents = profile.isEmpty() ? UserFolders::documentsFallback() : profile + QStringLiteral("/Documents");
  if (documents.isEmpty()) documents = QDir::currentPath() + QStringLiteral("/Documents");
  const QString dir = QDir::cleanPath(documents + QStringLiteral("/Qor_Lab_ERP/") + subfolder);
  if (!QDir().mkpath(dir)) {
    throw FileSystemError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dir)), dir);
  }
  co_return dir;
}

QCoro::Task<QString> DesktopPrintService::downloadsDir() {
  if (isTestMode()) {
    const QString dir = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/qor_lab_erp_test_downloads"));
    if (!QDir().mkpath(dir)) {
      throw FileSystemError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dir)), dir);
    }
    co_return dir;
  }
  const QString profile = qEnvironmentVariable("USERPROFILE");
  if (!profile.isEmpty()) {
    const QString downloads = QDir::cleanPath(profile + QStringLiteral("/Downloads"));
    if (QFileInfo(downloads).isDir()) co_return downloads;
  }
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Reports"));
  co_return co_await std::move(dirTask);
}

void DesktopPrintService::writeFileFlushed(const QString &path, const QByteArray &bytes) {
  // QSaveFile writes a temporary file and renames it over the old one, so a
  // reader never sees half a page and a failed write keeps the old file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()),
                          path);
  }
}

QString DesktopPrintService::safeFileToken(const QString &reportNumber) {
  QString out = reportNumber;
  for (QChar &c : out) {
    const char16_t u = c.unicode();
    const bool keep =
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    if (!keep) c = QLatin1Char('_');
  }
  return out;
}

std::optional<QString> DesktopPrintService::resolveAssetUrl(const std::optional<QString> &primaryUrl,
                                                            const std::optional<QString> &settingsPath,
                                                            const QString &apiBaseUrl) {
  const QString base = LabLinks::base(apiBaseUrl);

  QString url = trimmedOrEmpty(primaryUrl);
  if (url.isEmpty()) {
    const QString path = trimmedOrEmpty(settingsPath);
    if (path.isEmpty()) return std::nullopt;
    if (startsWithHttp(path) || path.startsWith(QLatin1String("data:")) || path.startsWith(QLatin1Char('/'))) {
      url = path;
    } else if (path.startsWith(QLatin1String("storage/"))) {
      url = QLatin1Char('/') + path;
    } else {
      url = QStringLiteral("/storage/") + path;
    }
  }
  if (url.startsWith(QLatin1String("data:"))) return url;
  if (!startsWithHttp(url)) {
    if (base.isEmpty()) return url;
    return browserFormUrl(url.startsWith(QLatin1Char('/')) ? base + url : base + QLatin1Char('/') + url);
  }
  url = browserFormUrl(url);
  if (base.isEmpty()) return url;
  const QUrl u(url, QUrl::StrictMode);
  const QUrl b(base, QUrl::StrictMode);
  if (!u.isValid() || !b.isValid() || b.host().isEmpty()) return url;

  const QString host = u.host().toLower();
  if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")) {
    QString authority = u.userInfo().isEmpty() ? QString() : u.userInfo(QUrl::FullyEncoded) + QLatin1Char('@');
    authority += hostText(b.host());
    const int port = b.port() != -1 ? b.port() : u.port();
    if (port != -1) authority += QLatin1Char(':') + QString::number(port);
    return withOrigin(url, b.scheme(), authority);
  }
  if (host == b.host().toLower() && b.scheme() == QLatin1String("https") && u.scheme() == QLatin1String("http")) {
    return QStringLiteral("https://") + url.mid(7);
  }
  return url;
}

QString DesktopPrintService::assetCacheFileName(const QString &url) {
  const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString path = QUrl(url).path();
  const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const int dot = segment.lastIndexOf(QLatin1Char('.'));
  QString ext = dot >= 0 ? segment.mid(dot).toLower() : QString();
  // The extension comes from a server's URL and becomes part of a local file
  // name: only letters and digits are kept, anything else falls back.
  bool plain = true;
  for (int i = 1; i < ext.size(); ++i) {
    const char16_t c = ext.at(i).unicode();
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) plain = false;
  }
  if (ext.isEmpty() || ext.size() > 6 || !plain) ext = QStringLiteral(".img");
  return QString::fromLatin1(digest) + ext;
}

QCoro::Task<PrintAssetMap> DesktopPrintService::resolvePrintAssetCache(LabInfo lab, QString apiBaseUrl,
                                                                       std::chrono::milliseconds fetchTimeout) {
  const Json &s = lab.settings;
  const std::optional<QString> images[] = {
      resolveAssetUrl(lab.reportHeaderUrl, asNullableStr(jsonAt(s, "report_header_path")), apiBaseUrl),
      resolveAssetUrl(lab.reportFooterUrl, asNullableStr(jsonAt(s, "report_footer_path")), apiBaseUrl),
      resolveAssetUrl(lab.logoUrl, asNullableStr(jsonAt(s, "logo_path")), apiBaseUrl),
      resolveAssetUrl(std::nullopt, asNullableStr(jsonAt(s, "sig1_image_path")), apiBaseUrl),
      resolveAssetUrl(std::nullopt, asNullableStr(jsonAt(s, "sig2_image_path")), apiBaseUrl),
      resolveAssetUrl(std::nullopt, asNullableStr(jsonAt(s, "sig3_image_path")), apiBaseUrl),
  };
  QStringList urls;
  for (const auto &img : images) {
    if (img && startsWithHttp(*img) && !urls.contains(*img)) urls << *img;
  }
  PrintAssetMap map;
  if (urls.isEmpty()) co_return map;

  try {
    QCoro::Task<QString> dirTask = exportDir(QStringLiteral("AssetCache"));
    const QString dir = co_await std::move(dirTask);

    // A plain transport of our own: no API headers, no token, no cookies
    // shared with the REST client.
    const std::unique_ptr<HttpTransport> http = openHttpTransport();
    if (!http) co_return map;
    struct Pending {
      QString url;
      QString file;
      std::unique_ptr<HttpReply> reply;
    };
    std::vector<Pending> pending;
    for (const QString &url : urls) {
      const QUrl parsed(url, QUrl::StrictMode);
      if (!parsed.isValid() || parsed.host().isEmpty()) continue;
      const QString file = dir + QLatin1Char('/') + assetCacheFileName(url);
      const QFileInfo info(file);
      if (info.isFile() && info.size() > 0) {
        map.insert(url, QUrl::fromLocalFile(info.absoluteFilePath()).toString());
        continue;
      }
      HttpRequest request;
      request.url = parsed;
      pending.push_back({url, file, http->send(request)});
    }
    if (!pending.empty()) {
      // One deadline for all requests together: they run side by side, so a
      // slow server delays the page by the limit at most.
      QTimer deadline;
      deadline.setSingleShot(true);
      QObject::connect(&deadline, &QTimer::timeout, &deadline, [&pending] {
        for (const Pending &p : pending)
          if (!p.reply->isFinished()) p.reply->abort();
      });
      deadline.start(fetchTimeout);
      for (Pending &p : pending) {
        co_await ReplyFinished(p.reply.get());
      }
      deadline.stop();
      for (Pending &p : pending) {
        if (!p.reply->body()) continue;
        const QString scheme = p.reply->url().scheme();
        const bool okScheme = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (p.reply->failure() == HttpFailure::none && p.reply->status() == 200 && okScheme) {
          const QByteArray body = p.reply->body()->readAll();
          if (!body.isEmpty()) {
            try {
              writeFileFlushed(p.file, body);
              map.insert(p.url, QUrl::fromLocalFile(QFileInfo(p.file).absoluteFilePath()).toString());
            } catch (const FileSystemError &) {}
          }
        }
      }
    }
  } catch (...) {}
  co_return map;
}

QCoro::Task<> DesktopPrintService::warmPrintAssets(LabInfo lab, QString apiBaseUrl) {
  co_await resolvePrintAssetCache(std::move(lab), std::move(apiBaseUrl), kWarmAssetTimeout);
}

QCoro::Task<> DesktopPrintService::openTarget(QString target) {
  try {
    QCoro::Task<> opening = SystemHandoff::current().openTarget(target);
    co_await std::move(opening);
  } catch (...) {}
}

QCoro::Task<bool> DesktopPrintService::openTargetChecked(QString target) {
  bool taken = false;
  try {
    QCoro::Task<bool> opening = SystemHandoff::current().openTargetChecked(target);
    taken = co_await std::move(opening);
  } catch (...) {
    taken = false;
  }
  co_return taken;
}

QCoro::Task<> DesktopPrintService::revealInExplorer(QString path) {
  if (isTestMode()) co_return;
  try {
    QCoro::Task<> revealing = SystemHandoff::current().revealFile(path);
    co_await std::move(revealing);
  } catch (...) {}
}

QCoro::Task<bool> DesktopPrintService::copyFileToClipboard(QString path) {
  if (isTestMode()) co_return false;
  if (!QFileInfo(path).isFile()) co_return false;
  try {
    const QStringList paths{path};
    QCoro::Task<bool> copying = SystemHandoff::current().copyFilesToClipboard(paths, kClipboardTimeout);
    co_return co_await std::move(copying);
  } catch (...) {}
  co_return false;
}

QString DesktopPrintService::esc(const std::optional<QString> &text) {
  if (!text) return QString();
  QString out;
  out.reserve(text->size() + 16);
  for (const QChar c : *text) {
    switch (c.unicode()) {
    case '&': out += QLatin1String("&amp;"); break;
    case '<': out += QLatin1String("&lt;"); break;
    case '>': out += QLatin1String("&gt;"); break;
    case '"': out += QLatin1String("&quot;"); break;
    default: out += c;
    }
  }
  return out;
}

std::optional<QString> DesktopPrintService::cachedOrUrl(const std::optional<QString> &url,
                                                        const PrintAssetMap &assets) {
  if (!url) return std::nullopt;
  const auto it = assets.constFind(*url);
  return it != assets.constEnd() ? *it : *url;
}
