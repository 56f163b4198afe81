#pragma once
// Whether a process the tests started (or had killed) can do nothing more.
#include <QFile>
#include <QString>

#include <signal.h>
#include <sys/types.h>

namespace testenv {

// True once `pid` is gone, or is a zombie (or being reaped) that waits for
// its parent or init: either way it runs no more code. A killed process gives
// up its memory before the kernel marks it a zombie, so callers wait for this
// with waitUntil rather than check it once.
inline bool processEnded(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  return line.contains(") Z ") || line.contains(") X ");
}

} // namespace testenv
