#pragma once
// A recording SystemHandoff for tests: nothing reaches the OS. Each call is
// kept in order; runs answer from a script (by default: started, exit 0).
#include "services/platform/system_handoff.h"

#include <QList>
#include <functional>
#include <memory>

struct FakeHandoffCall {
  QString kind; // "startDetached", "run", "openTarget", "revealFile", "copyFilesToClipboard"
  QString program;
  QStringList arguments; // arguments, or the target/paths of the high-level calls
  std::chrono::milliseconds limit{0};
};

class FakeHandoff : public SystemHandoff {
public:
  QList<FakeHandoffCall> calls;
  bool startSucceeds = true;
  bool clipboardSucceeds = true;
  // Answer of openTargetChecked() (recorded as an "openTarget" call).
  bool openSucceeds = true;
  // Answer of run(); the default starts and exits with 0.
  std::function<ProcessRunResult(const FakeHandoffCall &)> runScript;
  // When set (and no runScript is given), run() and startDetached() reach the
  // platform's real processes; the opening, reveal and clipboard calls stay
  // recorded only. Every test starts with such a hand-off installed, so no
  // test opens a window or touches the clipboard by accident.
  bool forwardProcesses = false;

  bool startDetached(const QString &program, const QStringList &arguments) override;
  QCoro::Task<ProcessRunResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                    QString workingDirectory) override;
  QCoro::Task<> openTarget(QString target) override;
  QCoro::Task<bool> openTargetChecked(QString target) override;
  QCoro::Task<> revealFile(QString path) override;
  QCoro::Task<bool> copyFilesToClipboard(QStringList paths, std::chrono::milliseconds limit) override;

  QList<FakeHandoffCall> callsOf(const QString &kind) const;
};

// Installs a FakeHandoff for the scope and restores the platform's on exit.
class ScopedFakeHandoff {
public:
  ScopedFakeHandoff();
  ~ScopedFakeHandoff();
  FakeHandoff &operator*() { return *m_fake; }
  FakeHandoff *operator->() { return m_fake.get(); }

private:
  std::shared_ptr<FakeHandoff> m_fake;
};

// The hand-off every test starts with: real processes, recorded-only opening.
void installTestDefaultHandoff();
