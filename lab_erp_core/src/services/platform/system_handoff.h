#pragma once
// The small operating-system layer: starting programs, running one under a
// time limit, opening files and URLs with their default program, showing a
// file in the file manager and putting files on the clipboard. One
// implementation per OS (platform/linux, platform/win) and a recording fake
// for tests; business code reaches the OS only through SystemHandoff::current().
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

// How one run of a program ended.
struct ProcessRunResult {
  bool started = false;  // false: the program could not be started at all
  bool timedOut = false; // the limit passed; the process (and its children) were ended
  bool crashed = false;  // ended by a signal or crash rather than by exiting
  int exitCode = -1;     // meaningful only when started, not timed out and not crashed
  QByteArray standardOutput;
  QByteArray standardError;

  // True only for a normal exit with code 0.
  bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

class SystemHandoff {
public:
  virtual ~SystemHandoff() = default;

  // Starts `program` with `arguments` (passed as data, never through a shell)
  // without waiting for it. True when the process started.
  virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;

  // Runs `program` with `arguments` and waits for it to exit, at most `limit`.
  // A program still running at the limit is ended together with the processes
  // it started, so nothing it does can land after the caller has given up. On
  // Linux this includes helpers that left its process group, and helpers it
  // leaves running when it ends by itself are ended as well.
  // `workingDirectory` empty: the current directory.
  virtual QCoro::Task<ProcessRunResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                            QString workingDirectory = QString()) = 0;

  // Opens a file path or URL with the system's default handler. Never fails.
  virtual QCoro::Task<> openTarget(QString target) = 0;

  // The same, answering whether the system took it: false when no handler
  // could be started or the opener said it found none. By default every
  // opening counts as taken.
  virtual QCoro::Task<bool> openTargetChecked(QString target);

  // Shows the file selected in the file manager; falls back to opening its
  // parent folder. Never fails.
  virtual QCoro::Task<> revealFile(QString path) = 0;

  // Puts the files on the clipboard as a file list, waiting at most `limit`.
  // True when they are on the clipboard.
  virtual QCoro::Task<bool> copyFilesToClipboard(QStringList paths, std::chrono::milliseconds limit) = 0;

  // The hand-off in use: the platform's own unless a test installed another.
  static SystemHandoff &current();
  // Installs a replacement (tests); nullptr restores the platform's own.
  static void install(std::shared_ptr<SystemHandoff> handoff);
  // The platform's own implementation (defined in platform/<os>/).
  static std::shared_ptr<SystemHandoff> createPlatformHandoff();
};
