// The hand-off on Windows: the exact command lines of WindowsCommands, handed
// to CreateProcess as native arguments so that Qt's own quoting cannot change
// them.
#include "services/platform/process_run.h"
#include "services/platform/system_handoff.h"
#include "services/platform/win/process_job_core.h"
#include "services/platform/win/shell_open_core.h"
#include "services/platform/windows_commands.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

bool startNative(const WindowsCommands::CommandLine &c) {
  QProcess p;
  p.setProgram(c.program);
  p.setNativeArguments(c.nativeArguments);
  return p.startDetached();
}

class WindowsHandoff final : public SystemHandoff {
public:
  bool startDetached(const QString &program, const QStringList &arguments) override {
    return startNative({program, arguments, WindowsCommands::joinArguments(arguments)});
  }

  QCoro::Task<ProcessRunResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                    QString workingDirectory) override {
    ProcessRun::Options o;
    o.program = program;
    o.nativeArguments = WindowsCommands::joinArguments(arguments);
    o.workingDirectory = workingDirectory;
    o.limit = limit;
    // The run's processes share one job: a helper the child starts stays in
    // it even after its parent has exited (where taskkill /T no longer finds
    // it), so at the limit, and once the child has ended, whatever is left of
    // the run ends with the job.
    auto job = std::make_shared<processjob::Job>();
    o.prepare = [native = o.nativeArguments, job](QProcess &p) {
      p.setArguments({});
      p.setNativeArguments(native);
      QObject::connect(&p, &QProcess::started, &p, [job, &p] { job->add(static_cast<unsigned long>(p.processId())); });
    };
    // taskkill /T ends the processes the child started (a browser's helpers)
    // before the child itself is killed.
    o.endTree = [job](QProcess &p) {
      const qint64 pid = p.processId();
      if (pid > 0) {
        QProcess::execute(QStringLiteral("taskkill.exe"),
                          {QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/T"), QStringLiteral("/F")});
      }
      job->terminateAll();
    };
    o.endLeftovers = [job] {
      job->terminateAll();
      return job->activeProcesses() > 0;
    };
    co_return co_await ProcessRun::run(std::move(o));
  }

  QCoro::Task<> openTarget(QString target) override {
    // Local files get backslashes; URLs stay exactly as given.
    const bool localFile = !target.contains(QStringLiteral("://")) && QFileInfo::exists(target);
    const QString t = localFile ? QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) : target;
    WindowsCommands::startFirst(WindowsCommands::openTargetCommands(t), startNative);
    co_return;
  }

  QCoro::Task<bool> openTargetChecked(QString target) override {
    const bool localFile = !target.contains(QStringLiteral("://")) && QFileInfo::exists(target);
    const QString t = localFile ? QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) : target;
    // The openers start even for a file no program takes (rundll32 then
    // shows nothing at all), so a local file is refused when its type has
    // no program; an unanswered question still tries.
    if (localFile && shellopen::openerFor(t.toStdWString()) == shellopen::Opener::none) co_return false;
    co_return WindowsCommands::startFirst(WindowsCommands::openTargetCommands(t), startNative);
  }

  QCoro::Task<> revealFile(QString path) override {
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!startNative(WindowsCommands::revealCommand(native))) {
      QCoro::Task<> opening = openTarget(QFileInfo(path).absolutePath());
      co_await std::move(opening);
    }
  }

  QCoro::Task<bool> copyFilesToClipboard(QStringList paths, std::chrono::milliseconds limit) override {
    QStringList native;
    for (const QString &p : paths) native << QDir::toNativeSeparators(QFileInfo(p).absoluteFilePath());
    const WindowsCommands::CommandLine c = WindowsCommands::clipboardCommand(native);
    ProcessRun::Options o;
    o.program = c.program;
    o.limit = limit;
    o.prepare = [native = c.nativeArguments](QProcess &p) { p.setNativeArguments(native); };
    o.endTree = [](QProcess &p) { p.kill(); };
    const ProcessRunResult r = co_await ProcessRun::run(std::move(o));
    co_return r.succeeded();
  }
};

} // namespace

std::shared_ptr<SystemHandoff> SystemHandoff::createPlatformHandoff() { return std::make_shared<WindowsHandoff>(); }
