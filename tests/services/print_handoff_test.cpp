// Hand-off to the operating system: the Windows command lines, the Linux
// process runner's time limit, and what DesktopPrintService hands over.
#include "services/platform/system_handoff.h"
#include "services/platform/windows_commands.h"
#include "services/print/print_service.h"
#include "support/fake_handoff.h"
#include "support/process_checks.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using WindowsCommands::CommandLine;

namespace {

// Leaves test mode for one test (documents then reach the hand-off).
class HandoffWithoutTestMode {
public:
  // Objects live on the stack: the destructor runs even when an ASSERT leaves the test early, so
  // test mode comes back. It sets the variable to "1" rather than to an earlier value, so the
  // suite has to run with "1" outside this scope.
  HandoffWithoutTestMode() { qunsetenv(DesktopPrintService::kTestRunVariable); }
  ~HandoffWithoutTestMode() { qputenv(DesktopPrintService::kTestRunVariable, "1"); }
};

// The path holds a blank, an apostrophe and an ampersand, which matter in turn to the C runtime,
// to PowerShell and to cmd.
const QString kAwkwardPath = QStringLiteral("C:\\Users\\Ann Lee\\Documents\\Qor_Lab_ERP\\Reports\\O'Neil & Co.html");

} // namespace

TEST(WindowsCommands, QuotesArgumentsByTheCRuntimeRules) {
  const struct {
    QString in, out;
  } cases[] = {
      {QStringLiteral("plain"), QStringLiteral("plain")},
      {QString(), QStringLiteral("\"\"")},
      {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
      {QStringLiteral("C:\\dir\\"), QStringLiteral("C:\\dir\\")},
      {QStringLiteral("C:\\my dir\\"), QStringLiteral("\"C:\\my dir\\\\\"")},
      {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
      {QStringLiteral("a\\\"b"), QStringLiteral("\"a\\\\\\\"b\"")},
  };
  for (const auto &c : cases) EXPECT_EQ(WindowsCommands::quoteArgument(c.in), c.out) << c.in.toStdString();
}

TEST(WindowsCommands, OpenTargetTriesThreeWaysWithTheTargetAsData) {
  const QList<CommandLine> cmds = WindowsCommands::openTargetCommands(kAwkwardPath);
  // An ASSERT, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(cmds.size(), 3);

  EXPECT_EQ(cmds[0].program, "rundll32.exe");
  // The list form holds the raw path; only the native line carries the quotes that the blanks call
  // for.
  EXPECT_EQ(cmds[0].arguments, (QStringList{"url.dll,FileProtocolHandler", kAwkwardPath}));
  EXPECT_EQ(cmds[0].nativeArguments,
            "url.dll,FileProtocolHandler \"C:\\Users\\Ann Lee\\Documents\\Qor_Lab_ERP\\Reports\\O'Neil & Co.html\"");

  // The target is one single-quoted PowerShell literal with its apostrophe
  // doubled: Start-Process receives it as a value, never as script.
  EXPECT_EQ(cmds[1].program, "powershell.exe");
  // PowerShell joins what follows -Command into one script text and parses it, so the path needs
  // its own literal quotes even as a separate argument.
  EXPECT_EQ(cmds[1].arguments,
            (QStringList{"-NoProfile", "-NonInteractive", "-Command", "Start-Process", "-FilePath",
                         "'C:\\Users\\Ann Lee\\Documents\\Qor_Lab_ERP\\Reports\\O''Neil & Co.html'"}));
  // Two layers of quoting: the C runtime rules strip the outer double quotes, and PowerShell then
  // reads the single-quoted literal inside.
  EXPECT_EQ(cmds[1].nativeArguments, "-NoProfile -NonInteractive -Command Start-Process -FilePath "
                                     "\"'C:\\Users\\Ann Lee\\Documents\\Qor_Lab_ERP\\Reports\\O''Neil & Co.html'\"");

  // cmd: the quotes themselves are caret-escaped, so cmd never enters its
  // quoted state and "&" cannot start a second command.
  EXPECT_EQ(cmds[2].program, "cmd.exe");
  // The empty "" is the window title. Without it, start would take the first quoted argument as
  // the title and not as the target.
  EXPECT_EQ(cmds[2].nativeArguments,
            "/c start \"\" ^\"C:\\Users\\Ann Lee\\Documents\\Qor_Lab_ERP\\Reports\\O'Neil ^& Co.html^\"");
  EXPECT_EQ(cmds[2].arguments.mid(0, 3), (QStringList{"/c", "start", "\"\""}));
}

TEST(WindowsCommands, MetacharactersNeverBecomeCode) {
  // A messaging link or a path crafted to run commands in each way.
  const QString target = QStringLiteral("https://x.test/send?text=a&b|c>d<e(f)%PATH%^!$(calc);`x`\u2019y'z");
  const QList<CommandLine> cmds = WindowsCommands::openTargetCommands(target);
  EXPECT_EQ(cmds[0].arguments[1], target); // the first two ways receive it unchanged
  // Inside a single-quoted literal PowerShell expands neither $(calc) nor the backtick, so only
  // the two quote characters change: ' and U+2019 are both doubled.
  EXPECT_EQ(cmds[1].arguments[5],
            QStringLiteral("'https://x.test/send?text=a&b|c>d<e(f)%PATH%^!$(calc);`x`\u2019\u2019y''z'"));
  // The caret itself is escaped too: the piece %^! becomes ^%^^^!, three pairs of caret and
  // character. The semicolon, the backtick and the quotes stay as they are.
  EXPECT_EQ(cmds[2].arguments[3],
            QStringLiteral("https://x.test/send?text=a^&b^|c^>d^<e^(f^)^%PATH^%^^^!$^(calc^);`x`\u2019y'z"));

  // PowerShell accepts these typographic quotes as single quotes, so one left undoubled would end
  // the literal. A lone quote must give four characters: the opening quote, the pair and the
  // closing quote.
  for (char16_t q : {u'\'', u'\u2018', u'\u2019', u'\u201A', u'\u201B'}) {
    const QString one(QChar{q});
    EXPECT_EQ(WindowsCommands::powerShellLiteral(one), QStringLiteral("'") + one + one + QStringLiteral("'"));
  }
}

TEST(WindowsCommands, RevealAndClipboardCommandLines) {
  const CommandLine reveal = WindowsCommands::revealCommand(kAwkwardPath);
  EXPECT_EQ(reveal.program, "explorer.exe");
  EXPECT_EQ(reveal.arguments, QStringList{"/select," + kAwkwardPath});
  // Only the path stands inside the quotes and the switch with its comma stays outside, which
  // differs from quoting the argument as a whole.
  EXPECT_EQ(reveal.nativeArguments, "/select,\"" + kAwkwardPath + "\"");
  // Explorer splits at commas too: every path is quoted, blanks or not.
  for (const QString &path : {QStringLiteral("C:\\Reports\\Rao,Anil.pdf"), QStringLiteral("C:\\Reports\\a;b=c.pdf"),
                              QStringLiteral("C:\\Reports\\plain.pdf")}) {
    EXPECT_EQ(WindowsCommands::revealCommand(path).nativeArguments, "/select,\"" + path + "\"") << path.toStdString();
  }

  const CommandLine clip = WindowsCommands::clipboardCommand({kAwkwardPath});
  EXPECT_EQ(clip.program, "powershell.exe");
  ASSERT_EQ(clip.arguments.size(), 5);
  // The Windows Forms clipboard needs a single-threaded apartment, hence -STA.
  EXPECT_EQ(clip.arguments.mid(0, 4), (QStringList{"-NoProfile", "-NonInteractive", "-STA", "-Command"}));
  EXPECT_EQ(clip.arguments[4], "Add-Type -AssemblyName System.Windows.Forms; $sc = New-Object "
                               "System.Collections.Specialized.StringCollection; [void]$sc.Add('C:\\Users\\Ann "
                               "Lee\\Documents\\Qor_Lab_ERP\\Reports\\O''Neil & Co.html'); "
                               "[System.Windows.Forms.Clipboard]::SetFileDropList($sc)");
  // The script goes through quoteArgument as a whole and arrives as one argument, unlike the
  // separate words after -Command in openTargetCommands.
  EXPECT_EQ(clip.nativeArguments,
            "-NoProfile -NonInteractive -STA -Command " + WindowsCommands::quoteArgument(clip.arguments[4]));
}

TEST(WindowsCommands, StartFirstStopsAtTheFirstWayThatStarts) {
  const QList<CommandLine> cmds = WindowsCommands::openTargetCommands("C:\\a.html");
  // The callback reports success on try number "working". With 2, rundll32.exe fails,
  // powershell.exe starts and cmd.exe is not tried. With 0 no try matches, since the list holds at
  // least one entry by then, so all three run and the result is false.
  for (int working = 0; working <= 3; ++working) {
    QStringList tried;
    const bool ok = WindowsCommands::startFirst(cmds, [&](const CommandLine &c) {
      tried << c.program;
      return tried.size() == working;
    });
    EXPECT_EQ(ok, working > 0);
    EXPECT_EQ(tried.size(), working == 0 ? 3 : working);
  }
}

TEST(ProcessRunner, ReportsExitCodesAndOutput) {
  auto handoff = SystemHandoff::createPlatformHandoff();
  // A program that ran and returned 3 counts as started but not as succeeded.
  const ProcessRunResult ok = testenv::run(handoff->run("sh", {"-c", "printf out; exit 3"}, 5000ms));
  EXPECT_TRUE(ok.started);
  EXPECT_FALSE(ok.timedOut);
  EXPECT_EQ(ok.exitCode, 3);
  EXPECT_EQ(ok.standardOutput, "out");
  EXPECT_FALSE(ok.succeeded());

  // A program that cannot be started comes back as an ordinary result with started false.
  const ProcessRunResult missing = testenv::run(handoff->run("/nonexistent/program-xyz", {}, 5000ms));
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
}

TEST(ProcessRunner, EndsTheProcessTreeAtTheLimit) {
  auto handoff = SystemHandoff::createPlatformHandoff();
  QTemporaryDir dir;
  const QString pidFile = dir.filePath("child.pid");
  // The shell starts a grandchild, writes its pid and waits for it.
  const QString script = QStringLiteral("sleep 60 & echo $! > '%1'; wait").arg(pidFile);
  QElapsedTimer t;
  t.start();
  const ProcessRunResult r = testenv::run(handoff->run("sh", {"-c", script}, 300ms));
  // The sleep inherits the shell's output, so a runner that ended only the shell and then read to
  // the end of the output could hang here for 60 seconds.
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.succeeded());

  QFile f(pidFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const qint64 child = f.readAll().trimmed().toLongLong();
  // toLongLong gives 0 for empty or unreadable text, so this also catches a pid that was not
  // written in time.
  ASSERT_GT(child, 0);
  // The grandchild is gone too (reaped by init, or at least killed).
  EXPECT_TRUE(testenv::waitUntil([child] { return testenv::processEnded(child); }));
}

TEST(PrintHandoff, OpenRevealAndClipboardReachTheHandoff) {
  ScopedFakeHandoff fake;
  QTemporaryDir dir;
  const QString file = dir.filePath("Report O'Neil & Co.html");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();

  testenv::run(DesktopPrintService::openTarget(file));
  ASSERT_EQ(fake->calls.size(), 1); // opening makes no test-mode check
  EXPECT_EQ(fake->calls[0].kind, "openTarget");
  EXPECT_EQ(fake->calls[0].arguments, QStringList{file});

  // In test mode nothing is revealed or copied.
  testenv::run(DesktopPrintService::revealInExplorer(file));
  EXPECT_FALSE(testenv::run(DesktopPrintService::copyFileToClipboard(file)));
  EXPECT_EQ(fake->calls.size(), 1);

  // Stays in force to the end of the test, so the checks that need test mode have to come before
  // it.
  HandoffWithoutTestMode live;
  testenv::run(DesktopPrintService::revealInExplorer(file));
  EXPECT_TRUE(testenv::run(DesktopPrintService::copyFileToClipboard(file)));
  EXPECT_FALSE(testenv::run(DesktopPrintService::copyFileToClipboard(dir.filePath("missing.pdf"))));
  ASSERT_EQ(fake->calls.size(), 3); // the missing file never reached the hand-off
  EXPECT_EQ(fake->calls[1].kind, "revealFile");
  EXPECT_EQ(fake->calls[2].kind, "copyFilesToClipboard");
  EXPECT_EQ(fake->calls[2].arguments, QStringList{file});
  EXPECT_EQ(fake->calls[2].limit, 5000ms);

  // The result of the hand-off must reach the caller, even though the file exists.
  fake->clipboardSucceeds = false;
  EXPECT_FALSE(testenv::run(DesktopPrintService::copyFileToClipboard(file)));
}

TEST(LinuxHandoff, RevealSendsAPathWithCommasAsOneItem) {
  // A stand-in dbus-send records its arguments, one per line.
  QTemporaryDir bin;
  const QString record = bin.filePath("args.txt");
  QFile script(bin.filePath("dbus-send"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() + "'; done\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  // The temporary folder comes first, so a lookup of dbus-send finds the script before an
  // installed one.
  qputenv("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");

  // The percent sign matters as well as the comma: it has to be encoded itself, or decoding the
  // URI would not give this name back.
  const QString path = bin.filePath("Rao,Anil & Co, 50%.pdf");
  auto handoff = SystemHandoff::createPlatformHandoff();
  testenv::run(handoff->revealFile(path));
  // Put back before the assertions, because a failing ASSERT returns at once and would leave the
  // changed PATH to later tests.
  qputenv("PATH", oldPath);

  QFile f(record);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  const QStringList items = args.filter(QRegularExpression("^array:string:"));
  ASSERT_EQ(items.size(), 1) << args.join(' ').toStdString();
  // dbus-send splits the array at commas: the URI must hold none, and it
  // must still name the file.
  const QString uri = items[0].mid(QStringLiteral("array:string:").size());
  EXPECT_FALSE(uri.contains(',')) << uri.toStdString();
  // toLocalFile undoes the percent-encoding, so %2C turns into a comma again and the whole path
  // can be compared.
  EXPECT_EQ(QUrl(uri).toLocalFile(), path);
}

TEST(LinuxHandoff, ClipboardHoldsTheFilesAsUrls) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Report O'Neil.pdf");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  auto handoff = SystemHandoff::createPlatformHandoff();
  const QStringList paths{file};
  ASSERT_TRUE(testenv::run(handoff->copyFilesToClipboard(paths, 5000ms)));
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
  // File managers of the GNOME family read this format: the word "copy" on the first line, then
  // the encoded URIs.
  EXPECT_EQ(mime->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(file).toEncoded());
}
