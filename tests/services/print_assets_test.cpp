// Document folders, image URL resolution, escaping and the print-asset cache
// against a loopback server.
#include "services/print/print_service.h"
#include "support/print_test_access.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Access = DesktopPrintServiceTestAccess;
using std::nullopt;
using OptStr = std::optional<QString>;

namespace {

// Checks where the print service puts its folders, how it turns image settings into full URLs, and
// how it keeps downloaded images on disk. The folder tests steer the results through environment
// variables, so they depend on when each variable is set and put back. The asset tests start with
// pure string functions and then run resolvePrintAssetCache against a loopback server. Its map
// from resolved URL to file URI is compared with names that the helpers below work out on their
// own.
class WithoutTestMode {
public:
  // The variable stays unset for the lifetime of the object. The destructor writes "1" instead of
  // a saved value, so the environment is left as it was only if the variable held "1" before.
  WithoutTestMode() { qunsetenv(DesktopPrintService::kTestRunVariable); }
  ~WithoutTestMode() { qputenv(DesktopPrintService::kTestRunVariable, "1"); }
};

// The argument is appended as it stands: "Reports" names a folder, while "AssetCache/" is a prefix
// for a file name.
QString docs(const QString &sub) { return testenv::userProfileDir() + "/Documents/Qor_Lab_ERP/" + sub; }

// Hashes the UTF-8 bytes and gives 40 lowercase hex digits, so expected cache names don't come
// from the code under test.
QString sha1(const QString &s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString fileUri(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

TEST(PrintFolders, DocumentFoldersFollowTheProfile) {
  // The call has to create the folder as well as name it, which the exists() check confirms.
  const QString reports = testenv::run(Access::exportDir("Reports"));
  EXPECT_EQ(reports, docs("Reports"));
  EXPECT_TRUE(QDir(reports).exists());

  // Test mode sends report PDFs to a folder of the system temporary folder.
  EXPECT_EQ(testenv::run(Access::downloadsDir()), QDir::tempPath() + "/qor_lab_erp_test_downloads");
  EXPECT_TRUE(QDir(QDir::tempPath() + "/qor_lab_erp_test_downloads").exists());

  // Test mode stays off from here to the end of the test, so the checks on the temporary folder
  // have to come before this line.
  WithoutTestMode live;
  // No Downloads folder: the documents' Reports, and Downloads is not created.
  EXPECT_EQ(testenv::run(Access::downloadsDir()), docs("Reports"));
  EXPECT_FALSE(QDir(testenv::userProfileDir() + "/Downloads").exists());
  ASSERT_TRUE(QDir().mkpath(testenv::userProfileDir() + "/Downloads"));
  // The same call gives another answer once the folder exists, so the choice must be made on each
  // call and not remembered.
  EXPECT_EQ(testenv::run(Access::downloadsDir()), testenv::userProfileDir() + "/Downloads");
}

TEST(PrintFolders, WithoutProfileTheUsersDocumentsFolderIsTheBaseNeverTheCurrentFolder) {
  // Started from a checkout on Linux, without USERPROFILE: the printouts go to
  // the documents folder of the user's home, not beside the program.
  QTemporaryDir cwd, home;
  const QString old = QDir::currentPath();
  // A failed ASSERT_TRUE leaves the test at once. It stands before the first environment change,
  // so it can't skip the lines that restore the variables.
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  qunsetenv("USERPROFILE");
  const QByteArray oldHome = qgetenv("HOME");
  // qgetenv returns an empty array for an unset variable and for an empty one alike, so whether it
  // was set is kept separately.
  const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  // Without this variable Qt looks for user folder settings in .config under HOME. That is the
  // empty temporary home here, so the settings of the person running the tests can't move
  // Documents.
  qunsetenv("XDG_CONFIG_HOME");
  const QString bills = testenv::run(Access::exportDir("Bills"));
  QString reports;
  {
    // The inner scope turns test mode back on right after the call. Inside it the new home has no
    // Downloads folder, so Reports is the expected answer.
    WithoutTestMode live;
    reports = testenv::run(Access::downloadsDir());
  }
  // Everything is restored before the results are compared. Leaving cwd also matters because
  // QTemporaryDir deletes that folder when the test returns.
  QDir::setCurrent(old);
  qputenv("HOME", oldHome);
  if (hadXdg) qputenv("XDG_CONFIG_HOME", oldXdg);
  qputenv("USERPROFILE", testenv::userProfileDir().toUtf8());
  EXPECT_EQ(bills, home.path() + "/Documents/Qor_Lab_ERP/Bills");
  EXPECT_EQ(reports, home.path() + "/Documents/Qor_Lab_ERP/Reports");
  EXPECT_TRUE(QDir(bills).exists());
  EXPECT_FALSE(QDir(cwd.path() + "/Documents").exists());
}

TEST(PrintFolders, AFolderThatCannotBeMadeIsAnError) {
  // The profile is a file, so nothing can be created beneath it.
  const QString file = testenv::userProfileDir() + "/not-a-folder";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  qputenv("USERPROFILE", file.toUtf8());
  EXPECT_THROW(testenv::run(Access::exportDir("Reports")), FileSystemError);
}

TEST(PrintAssets, ResolveAssetUrlTable) {
  const QString api = "https://api.lab.test/";
  const struct {
    // A primary that isn't blank wins over path. The two differ when relative: primary
    // "uploads/h.png" is joined to the base directly, while path "logo.png" goes under /storage/
    // unless it already starts with "storage/" or a slash.
    OptStr primary, path;
    // A trailing slash is not doubled when joining. A blank base leaves a path such as
    // "/storage/logo.png" without a host.
    QString base;
    // Empty means there is no image at all. For a loopback address the base supplies scheme and
    // host, and its port if it has one: port 8000 survives a base without a port but becomes 8443
    // under a base with that port. An address already on the base's host only takes over the
    // scheme, and other hosts are left alone.
    OptStr expected;
  } cases[] = {
      {"https://cdn.test/h.png", "ignored.png", api, "https://cdn.test/h.png"},
      {"   ", "logo.png", api, "https://api.lab.test/storage/logo.png"},
      {nullopt, " storage/a.png ", api, "https://api.lab.test/storage/a.png"},
      {nullopt, "/uploads/a.png", api, "https://api.lab.test/uploads/a.png"},
      {"uploads/h.png", nullopt, api, "https://api.lab.test/uploads/h.png"},
      {nullopt, "logo.png", "", "/storage/logo.png"},
      {nullopt, "storage/a.png", "  ", "/storage/a.png"},
      {nullopt, "/a.png", "", "/a.png"},
      {"data:image/png;base64,AAAA", nullopt, api, "data:image/png;base64,AAAA"},
      {nullopt, "data:image/png;base64,BBBB", api, "data:image/png;base64,BBBB"},
      {nullopt, nullopt, api, nullopt},
      {"", "  ", api, nullopt},
      // Addresses on the server's own machine move to the base's host.
      {"http://localhost:8000/storage/x.png", nullopt, "https://api.lab.test",
       "https://api.lab.test:8000/storage/x.png"},
      {"http://127.0.0.1:8000/a.png?v=1#top", nullopt, "https://api.lab.test:8443/",
       "https://api.lab.test:8443/a.png?v=1#top"},
      {"http://[::1]:9000/a.png", nullopt, "http://10.0.0.5", "http://10.0.0.5:9000/a.png"},
      {"http://api.lab.test/a.png", nullopt, "https://api.lab.test", "https://api.lab.test/a.png"},
      {"http://api.lab.test/a.png", nullopt, "http://api.lab.test", "http://api.lab.test/a.png"},
      {"http://other.test/a.png", nullopt, "https://api.lab.test", "http://other.test/a.png"},
      {"http://localhost/a.png", nullopt, "api.lab.test", "http://localhost/a.png"}, // base without authority
      {"http://localhost/a.png", nullopt, "", "http://localhost/a.png"},
      // Uploaded names with blanks or symbols are read as a browser reads
      // them, so the rewrites above still apply.
      {"http://localhost:8000/storage/Letter Head.png", nullopt, "https://api.lab.test",
       "https://api.lab.test:8000/storage/Letter%20Head.png"},
      {"http://api.lab.test/up|loads/{a}\"b\".png", nullopt, "https://api.lab.test",
       "https://api.lab.test/up%7Cloads/%7Ba%7D%22b%22.png"},
      {nullopt, "Letter Head.png", api, "https://api.lab.test/storage/Letter%20Head.png"},
      {"http://other.test/a\\b c.png?x=1 2|3\\#f g#h", nullopt, api,
       "http://other.test/a/b%20c.png?x=1%202%7C3%5C#f%20g%23h"},
      {"http://other.test/50%.png", nullopt, "", "http://other.test/50%25.png"},
      {"http://other.test/a%20b.png?q=%7C&r=\u00e9", nullopt, api, "http://other.test/a%20b.png?q=%7C&r=\u00e9"},
  };
  // The last rows fix the encoding. A backslash becomes a slash in the path but %5C in the query,
  // and a second "#" becomes %23. A lone "%" turns into %25, while an existing %20 is not encoded
  // twice.
  for (const auto &c : cases) {
    EXPECT_EQ(DesktopPrintService::resolveAssetUrl(c.primary, c.path, c.base), c.expected)
        << c.primary.value_or("<none>").toStdString() << " | " << c.path.value_or("<none>").toStdString() << " | "
        << c.base.toStdString();
  }
}

TEST(PrintAssets, EscapingAndCacheLookup) {
  // The apostrophe is not escaped, so escaped text belongs in double-quoted attributes only.
  EXPECT_EQ(DesktopPrintService::esc(QString("<b a=\"1\">Tom & Jerry's</b>")),
            "&lt;b a=&quot;1&quot;&gt;Tom &amp; Jerry's&lt;/b&gt;");
  EXPECT_EQ(DesktopPrintService::esc(QString("plain / text")), "plain / text");
  EXPECT_EQ(DesktopPrintService::esc(nullopt), "");

  // Keys are resolved URLs. A miss returns the URL itself, so an image that couldn't be cached
  // still has an address for the page.
  const PrintAssetMap map{{"https://a/x.png", "file:///c/x.png"}};
  EXPECT_EQ(DesktopPrintService::cachedOrUrl(QString("https://a/x.png"), map), OptStr("file:///c/x.png"));
  EXPECT_EQ(DesktopPrintService::cachedOrUrl(QString("https://a/y.png"), map), OptStr("https://a/y.png"));
  EXPECT_EQ(DesktopPrintService::cachedOrUrl(nullopt, map), nullopt);

  // Slash and blank become underscores, so a report number can't add a folder level to a file
  // name.
  EXPECT_EQ(DesktopPrintService::safeFileToken("OFF/12 A"), "OFF_12_A");
  EXPECT_EQ(DesktopPrintService::safeFileToken("LAB-2026_0001"), "LAB-2026_0001");
}

TEST(PrintAssets, CacheFileNames) {
  // The extension comes from the last path segment in lower case, without the query. A dot in a
  // folder name doesn't count, and an ending of five characters passes while one of eight falls
  // back to .img.
  const struct {
    QString url, ext;
  } cases[] = {
      {"http://h.test/x/Head.PNG", ".png"},
      {"http://h.test/x/logo.webp", ".webp"},
      {"http://h.test/x/a.jpeg?v=2.toolongext", ".jpeg"},
      {"http://h.test/x/file", ".img"},
      {"http://h.test/x.dir/file", ".img"},
      {"http://h.test/x/a.verylong", ".img"},
      {"http://h.test/x/a.tiff2", ".tiff2"},
      {"http://h.test/x/a.p%20g", ".img"}, // only letters and digits reach a file name
  };
  // The hash covers the whole URL with its query, so "?v=2" and "?v=3" would be separate files.
  for (const auto &c : cases) EXPECT_EQ(Access::assetCacheFileName(c.url), sha1(c.url) + c.ext) << c.url.toStdString();
}

TEST(PrintAssets, LabWithoutImagesTouchesNothing) {
  LabInfo lab;
  lab.settings = Json{{"sig1_image_path", "data:image/png;base64,AAAA"}, {"logo_path", "  "}};
  EXPECT_TRUE(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, "http://127.0.0.1:9")).isEmpty());
  // A relative path (no base) is never fetched either.
  lab.settings = Json{{"report_header_path", "head.png"}};
  EXPECT_TRUE(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, "")).isEmpty());
  // An empty map alone could also follow from failed requests. The absent folder shows that no
  // caching was begun, which needs a profile whose cache no earlier test has filled.
  EXPECT_FALSE(QDir(docs("AssetCache")).exists());
}

TEST(PrintAssets, CachesImagesWithPlainRequests) {
  TestServer server;
  server.on("GET", "/img/Head.PNG", TestServer::text(200, "PNG-BYTES", "image/png"));
  server.on("GET", "/storage/logo", TestServer::text(200, "LOGO", "image/png"));
  server.on("GET", "/img/missing.png", TestServer::empty(404));
  server.on("GET", "/img/empty.png", TestServer::text(200, "", "image/png"));

  const QString base = server.baseUrl();
  LabInfo lab;
  lab.reportHeaderUrl = base + "/img/Head.PNG";
  lab.reportFooterUrl = base + "/img/Head.PNG"; // the same image twice is fetched once
  lab.settings = Json{{"logo_path", "logo"},
                      {"sig1_image_path", (base + "/img/missing.png").toStdString()},
                      {"sig2_image_path", (base + "/img/empty.png").toStdString()},
                      {"sig3_image_path", "data:image/png;base64,AAAA"}};

  const PrintAssetMap map = testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, base));
  const QString head = docs("AssetCache/") + sha1(base + "/img/Head.PNG") + ".png";
  // The server sends image/png, yet the file ends in .img because the name depends on the URL
  // alone.
  const QString logo = docs("AssetCache/") + sha1(base + "/storage/logo") + ".img";
  // Failed downloads and the data URL have no entry in the map.
  EXPECT_EQ(map, (PrintAssetMap{{base + "/img/Head.PNG", fileUri(head)}, {base + "/storage/logo", fileUri(logo)}}));

  const auto requests = server.requests();
  // Four requests: the shared banner once, the logo, the missing image and the empty one.
  ASSERT_EQ(requests.size(), 4u);
  for (const auto &r : requests) {
    EXPECT_EQ(r.method, "GET") << r.line();
    // Image URLs may point to foreign hosts, so login and lab headers must not go out with them.
    EXPECT_FALSE(r.hasHeader("Authorization")) << r.line();
    EXPECT_FALSE(r.hasHeader("X-Lab-Id")) << r.line();
  }
  QFile h(head);
  ASSERT_TRUE(h.open(QIODevice::ReadOnly));
  EXPECT_EQ(h.readAll(), "PNG-BYTES");
  h.close();
  // The 404 and the empty answer leave nothing behind.
  EXPECT_EQ(QDir(docs("AssetCache")).entryList(QDir::Files).size(), 2);

  // Cached copies are used without asking the server again...
  server.clearRequests();
  EXPECT_EQ(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, base)), map);
  ASSERT_EQ(server.requestCount(), 2u); // only the two that failed are tried again
  // ...except an empty file, which counts as missing.
  ASSERT_TRUE(h.open(QIODevice::WriteOnly | QIODevice::Truncate));
  h.close();
  server.clearRequests();
  EXPECT_EQ(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, base)), map);
  EXPECT_EQ(server.requests("GET", "/img/Head.PNG").size(), 1u);
  // The emptied banner plus the two earlier failures make three; the logo still comes from its
  // file.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(PrintAssets, UrlsWithBlanksAndSymbolsAreCachedToo) {
  TestServer server;
  server.on("GET", "/storage/Letter%20Head.png", TestServer::text(200, "HEAD", "image/png"));
  server.on("GET", "/img/a%7Cb%7B1%7D.png", TestServer::text(200, "LOGO", "image/png"));
  const QString base = server.baseUrl();
  LabInfo lab;
  lab.logoUrl = base + "/img/a|b{1}.png";
  lab.settings = Json{{"report_header_path", "Letter Head.png"}};

  // Map keys and file hashes both use the encoded form. Hashing the raw "Letter Head.png" would
  // give another name, and the copy would never be found again.
  const QString head = base + "/storage/Letter%20Head.png";
  const QString logo = base + "/img/a%7Cb%7B1%7D.png";
  const PrintAssetMap expected{{head, fileUri(docs("AssetCache/") + sha1(head) + ".png")},
                               {logo, fileUri(docs("AssetCache/") + sha1(logo) + ".png")}};
  EXPECT_EQ(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, base)), expected);
  EXPECT_EQ(server.requestCount(), 2u);
  // The page looks the images up under the same resolved URLs.
  EXPECT_EQ(
      DesktopPrintService::cachedOrUrl(DesktopPrintService::resolveAssetUrl(lab.logoUrl, nullopt, base), expected),
      expected.value(logo));
  // A later print uses the copies without asking the server.
  server.clearRequests();
  EXPECT_EQ(testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, base)), expected);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(PrintAssets, ASlowServerIsCutOffAtTheDeadline) {
  TestServer server;
  server.on("GET", "/slow/head.png", TestServer::hanging());
  server.on("GET", "/slow/foot.png", TestServer::hanging());
  LabInfo lab;
  lab.reportHeaderUrl = server.baseUrl() + "/slow/head.png";
  lab.reportFooterUrl = server.baseUrl() + "/slow/foot.png";

  QElapsedTimer t;
  t.start();
  // Reaching the deadline is treated like any failed download: the call returns normally with an
  // empty map and doesn't throw.
  const PrintAssetMap map = testenv::run(DesktopPrintService::resolvePrintAssetCache(lab, server.baseUrl(), 150ms));
  // Both requests wait side by side under one deadline.
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_TRUE(map.isEmpty());
  // Both requests reached the server although neither was answered, so the second didn't wait for
  // the first.
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_TRUE(QDir(docs("AssetCache")).entryList(QDir::Files).isEmpty());
}
