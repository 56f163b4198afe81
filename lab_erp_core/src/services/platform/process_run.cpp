#include "services/platform/process_run.h"

#include "services/async_util.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QTimer>

namespace ProcessRun {

QCoro::Task<ProcessRunResult> run(Options options) {
  ProcessRunResult result;
  // Deleted later: this coroutine resumes from its finished signal and ends
  // right there (Async::LaterDeleter).
  const Async::LaterOwned<QProcess> owned(new QProcess);
  QProcess &process = *owned;
  process.setProgram(options.program);
  process.setArguments(options.arguments);
  if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
  if (options.prepare) options.prepare(process);

  // One deadline for the whole run, starting included.
  QTimer deadline;
  deadline.setSingleShot(true);
  bool expired = false;
  QObject::connect(&deadline, &QTimer::timeout, &process, [&] {
    expired = true;
    if (process.state() != QProcess::NotRunning) {
      if (options.endTree) options.endTree(process);
      process.kill();
    }
  });
  deadline.start(options.limit);

  process.start();
  // Leaves Starting for Running, or for NotRunning when it cannot start (or
  // the deadline killed it meanwhile).
  while (process.state() == QProcess::Starting) {
    co_await qCoro(&process, &QProcess::stateChanged);
  }
  if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
    co_return result;
  }
  result.started = true;
  if (process.state() != QProcess::NotRunning) {
    co_await qCoro(&process, &QProcess::finished);
  }
  deadline.stop();
  if (options.endLeftovers) {
    QElapsedTimer waited;
    waited.start();
    while (options.endLeftovers() && waited.elapsed() < options.leftoverPatience.count()) {
      const Async::LaterOwned<QTimer> pause(new QTimer);
      pause->setSingleShot(true);
      pause->start(10);
      co_await qCoro(pause.get(), &QTimer::timeout);
    }
  }
  result.standardOutput = process.readAllStandardOutput();
  result.standardError = process.readAllStandardError();
  result.timedOut = expired;
  result.crashed = process.exitStatus() == QProcess::CrashExit;
  result.exitCode = process.exitCode();
  co_return result;
}

} // namespace ProcessRun
