// The hand-off on Linux desktops: xdg-open for files and URLs, the desktop's
// file manager over D-Bus (or the parent folder) for reveal, and the Qt
// clipboard with file URLs.
#include "services/platform/process_run.h"
#include "services/platform/system_handoff.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace {

class LinuxHandoff final : public SystemHandoff {
public:
  bool startDetached(const QString &program, const QStringList &arguments) override {
    return QProcess::startDetached(program, arguments);
  }

  QCoro::Task<ProcessRunResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                    QString workingDirectory) override {
    ProcessRun::Options o;
    o.program = program;
    o.arguments = arguments;
    o.workingDirectory = workingDirectory;
    o.limit = limit;
    // Each child leads its own process group, so at the limit the whole tree
    // (a browser's helper processes too) is ended, not just the first process.
    o.prepare = [](QProcess &p) { p.setChildProcessModifier([] { ::setpgid(0, 0); }); };
    o.endTree = [](QProcess &p) {
      const qint64 pid = p.processId();
      if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    };
    co_return co_await ProcessRun::run(std::move(o));
  }

  QCoro::Task<> openTarget(QString target) override {
    const QStringList args{target};
    startDetached(QStringLiteral("xdg-open"), args);
    co_return;
  }

  QCoro::Task<> revealFile(QString path) override {
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // g++ 12 cannot keep a braced list alive across co_await: name it first.
    const QStringList args{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                           QStringLiteral("array:string:") + uri, QStringLiteral("string:")};
    const ProcessRunResult r = co_await run(QStringLiteral("dbus-send"), args, std::chrono::milliseconds(3000), QString());
    if (!r.succeeded()) co_await openTarget(QFileInfo(path).absolutePath());
  }

  QCoro::Task<bool> copyFilesToClipboard(QStringList paths, std::chrono::milliseconds) override {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app) co_return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) co_return false;
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const QString &p : paths) {
      const QUrl u = QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
      urls << u;
      gnome += '\n' + u.toEncoded();
    }
    auto *mime = new QMimeData; // the clipboard takes ownership
    mime->setUrls(urls);
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    clipboard->setMimeData(mime);
    co_return true;
  }
};

} // namespace

std::shared_ptr<SystemHandoff> SystemHandoff::createPlatformHandoff() { return std::make_shared<LinuxHandoff>(); }
