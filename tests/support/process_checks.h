#pragma once
// Whether a process the tests started (or had killed) can do nothing more.
#include <QFile>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

namespace testenv {

#ifdef Q_OS_WIN
// True once the process `pid` has ended (or never was).
inline bool processEnded(qint64 pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return true;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}
#else
// True once `pid` is gone, or is a zombie (or being reaped) that waits for
// its parent or init: either way it runs no more code. A killed process gives
// up its memory before the kernel marks it a zombie, so callers wait for this
// with waitUntil rather than check it once.
inline bool processEnded(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0) return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  return line.contains(") Z ") || line.contains(") X ");
}
#endif

} // namespace testenv
