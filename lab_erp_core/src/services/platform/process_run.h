#pragma once
// Running a child process under an overall time limit, shared by the
// platform hand-offs. The platform supplies how a process tree is ended.
#include "services/platform/system_handoff.h"

#include <QProcess>
#include <functional>

namespace ProcessRun {

struct Options {
  QString program;
  QStringList arguments;
  QString nativeArguments; // Windows: the exact command-line tail (used when set)
  QString workingDirectory;
  std::chrono::milliseconds limit{0};
  // Called on the running process when the limit passes, before it is killed.
  std::function<void(QProcess &)> endTree;
  // Applied to the QProcess before it starts (native arguments, process group).
  std::function<void(QProcess &)> prepare;
  // Called once the program has ended, by itself or at the limit: ends what
  // it left running (helpers that escaped its process group or tree) and
  // answers whether any of them is still alive. Asked again every few
  // milliseconds until none is, for at most `leftoverPatience`, so the run
  // returns only when nothing it started can still touch the caller's files.
  std::function<bool()> endLeftovers;
  std::chrono::milliseconds leftoverPatience{2000};
};

QCoro::Task<ProcessRunResult> run(Options options);

} // namespace ProcessRun
