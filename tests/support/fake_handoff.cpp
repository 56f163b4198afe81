/*
 * Stands in for the system hand-off in tests: calls are written to a list and answered from preset
 * flags or a script, and processes can be passed on to the real platform. ScopedFakeHandoff
 * installs a fresh fake, and its destructor puts a default one in place.
 */
#include "support/fake_handoff.h"

bool FakeHandoff::startDetached(const QString &program, const QStringList &arguments) {
  calls << FakeHandoffCall{QStringLiteral("startDetached"), program, arguments, {}};
  if (forwardProcesses) return SystemHandoff::createPlatformHandoff()->startDetached(program, arguments);
  return startSucceeds;
}

QCoro::Task<ProcessRunResult> FakeHandoff::run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                               QString workingDirectory) {
  FakeHandoffCall call{QStringLiteral("run"), program, arguments, limit};
  calls << call;
  // The script comes before forwarding, so a scripted run never starts a real process.
  if (runScript) co_return runScript(call);
  if (forwardProcesses) {
    auto platform = SystemHandoff::createPlatformHandoff();
    co_return co_await platform->run(program, arguments, limit, workingDirectory);
  }
  // Without script or forwarding, a run counts as started and finished with exit code 0.
  ProcessRunResult r;
  r.started = true;
  r.exitCode = 0;
  co_return r;
}

QCoro::Task<> FakeHandoff::openTarget(QString target) {
  calls << FakeHandoffCall{QStringLiteral("openTarget"), QString(), {target}, {}};
  co_return;
}

QCoro::Task<bool> FakeHandoff::openTargetChecked(QString target) {
  // Logged under the same kind as openTarget, so callsOf("openTarget") finds both.
  calls << FakeHandoffCall{QStringLiteral("openTarget"), QString(), {target}, {}};
  co_return openSucceeds;
}

QCoro::Task<> FakeHandoff::revealFile(QString path) {
  calls << FakeHandoffCall{QStringLiteral("revealFile"), QString(), {path}, {}};
  co_return;
}

QCoro::Task<bool> FakeHandoff::copyFilesToClipboard(QStringList paths, std::chrono::milliseconds limit) {
  calls << FakeHandoffCall{QStringLiteral("copyFilesToClipboard"), QString(), paths, limit};
  co_return clipboardSucceeds;
}

QList<FakeHandoffCall> FakeHandoff::callsOf(const QString &kind) const {
  QList<FakeHandoffCall> out;
  for (const auto &c : calls)
    if (c.kind == kind) out << c;
  return out;
}

ScopedFakeHandoff::ScopedFakeHandoff() : m_fake(std::make_shared<FakeHandoff>()) { SystemHandoff::install(m_fake); }
ScopedFakeHandoff::~ScopedFakeHandoff() { installTestDefaultHandoff(); }

void installTestDefaultHandoff() {
  auto fake = std::make_shared<FakeHandoff>();
  // Processes really run by default, while opening, revealing and copying are only recorded.
  fake->forwardProcesses = true;
  SystemHandoff::install(fake);
}
