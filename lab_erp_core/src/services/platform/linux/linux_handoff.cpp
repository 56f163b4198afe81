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
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr char kRunTagVariable[] = "QOR_LAB_ERP_RUN_TAG";

// A tag no other run carries: this process, a counter and a random part.
QByteArray newRunTag() {
  static quint64 counter = 0;
  return QByteArray::number(QCoreApplication::applicationPid()) + '-' + QByteArray::number(++counter) + '-' +
         QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// Sends SIGKILL to every process of this user whose environment carries
// `entry` ("NAME=tag"). The environment is inherited by everything a program
// starts, so this reaches helpers that left its process group (a browser's
// crash handler calls setsid and is adopted by init). Returns how many were
// still alive; zombies hold no environment and no longer count.
int killTaggedProcesses(const QByteArray &entry) {
  int alive = 0;
  const qint64 self = QCoreApplication::applicationPid();
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &name : pids) {
    bool numeric = false;
    const qint64 pid = name.toLongLong(&numeric);
    if (!numeric || pid <= 1 || pid == self) continue;
    QFile envFile(QStringLiteral("/proc/") + name + QStringLiteral("/environ"));
    if (!envFile.open(QIODevice::ReadOnly)) continue; // gone, or another user's
    const QByteArray block = envFile.readAll();
    if (!block.startsWith(entry + '\0') && !block.contains('\0' + entry + '\0')) continue;
    if (::kill(pid_t(pid), SIGKILL) == 0) ++alive;
  }
  return alive;
}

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
    // A helper that left the group is found by the run's tag in its
    // environment; whatever is left once the program has ended, by itself or
    // at the limit, is ended too.
    const QByteArray tag = newRunTag();
    const QByteArray entry = QByteArray(kRunTagVariable) + '=' + tag;
    o.prepare = [tag](QProcess &p) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kRunTagVariable), QString::fromLatin1(tag));
      p.setProcessEnvironment(env);
      p.setChildProcessModifier([] { ::setpgid(0, 0); });
    };
    o.endTree = [entry](QProcess &p) {
      const qint64 pid = p.processId();
      if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
      killTaggedProcesses(entry);
    };
    o.endLeftovers = [entry] { return killTaggedProcesses(entry) > 0; };
    co_return co_await ProcessRun::run(std::move(o));
  }

  QCoro::Task<> openTarget(QString target) override {
    const QStringList args{target};
    startDetached(QStringLiteral("xdg-open"), args);
    co_return;
  }

  QCoro::Task<bool> openTargetChecked(QString target) override {
    // xdg-open answers 3 or 4 when no program takes the file. It may also
    // wait for the program it started (a plain desktop): one still running
    // after a while has been taken; it is left running, not ended.
    ProcessRun::Options o;
    o.program = QStringLiteral("xdg-open");
    o.arguments = QStringList{target};
    o.limit = std::chrono::milliseconds(4000);
    QCoro::Task<ProcessRunResult> running = ProcessRun::run(std::move(o));
    const ProcessRunResult r = co_await std::move(running);
    co_return r.started && (r.timedOut || r.exitCode == 0);
  }

  QCoro::Task<> revealFile(QString path) override {
    // dbus-send splits an array argument at every comma and knows no escape,
    // so a comma of the path (legal in a URI) is sent percent-encoded.
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri.replace(QLatin1Char(','), QLatin1String("%2C"));
    // g++ 12 cannot keep a braced list alive across co_await: name it first.
    const QStringList args{QStringLiteral("--session"),
                           QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.freedesktop.FileManager1"),
                           QStringLiteral("--type=method_call"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                           QStringLiteral("array:string:") + uri,
                           QStringLiteral("string:")};
    QCoro::Task<ProcessRunResult> running =
        run(QStringLiteral("dbus-send"), args, std::chrono::milliseconds(3000), QString());
    const ProcessRunResult r = co_await std::move(running);
    if (!r.succeeded()) {
      QCoro::Task<> opening = openTarget(QFileInfo(path).absolutePath());
      co_await std::move(opening);
    }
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
