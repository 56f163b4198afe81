#pragma once
// Makes the workstation's data folder refuse the offline queue's writes at
// the operating system's level, for one scope, and puts everything back
// afterwards.
//
// For an ordinary user a folder and files without write permission do that
// (the whole folder is then read-only, as on a locked-down workstation).
// Root is let through permission bits: when a probe shows that, the queue
// file's path becomes a folder instead, which no one can write a file over
// or append its journal beside. A queue file already there is moved aside
// for the scope, so the test compares the queue in memory and keeps the one
// it had on disk.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

class RefusedQueueWrites {
public:
  explicit RefusedQueueWrites(QString folder) : m_folder(std::move(folder)) {
    QDir().mkpath(m_folder);
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) m_files << files.next();
    for (const QString &f : m_files) QFile::setPermissions(f, QFile::ReadOwner);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(m_folder + QStringLiteral("/.write-probe"));
    if (!probe.open(QIODevice::WriteOnly)) {
      m_byPermissions = true;
      return;
    }
    // Permission bits do not hold for this user.
    probe.close();
    probe.remove();
    restorePermissions();
    const QString queue = queuePath();
    if (QFileInfo(queue).isFile()) QFile::rename(queue, asidePath());
    QDir().mkpath(queue + QStringLiteral("/refused"));
  }
  ~RefusedQueueWrites() {
    if (m_byPermissions) {
      restorePermissions();
      return;
    }
    QDir(queuePath()).removeRecursively();
    if (QFileInfo::exists(asidePath())) QFile::rename(asidePath(), queuePath());
  }
  RefusedQueueWrites(const RefusedQueueWrites &) = delete;
  RefusedQueueWrites &operator=(const RefusedQueueWrites &) = delete;

  // True when the folder is read-only; false when the queue's path is blocked.
  bool byPermissions() const { return m_byPermissions; }

private:
  QString queuePath() const { return m_folder + QStringLiteral("/offline_queue.json"); }
  QString asidePath() const { return m_folder + QStringLiteral("/offline_queue.json.aside"); }
  void restorePermissions() {
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString &f : m_files) QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
  }

  QString m_folder;
  QStringList m_files;
  bool m_byPermissions = false;
};

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

// A full disk for one scope, without a mount: past `bytes` the kernel
// refuses every write to a file of this process (EFBIG, with the signal it
// would send ignored), as it refuses writes to a full disk (ENOSPC).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldSignal);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  rlimit m_old{};
  void (*m_oldSignal)(int) = SIG_DFL;
};
#endif

#ifdef __linux__
#include <sys/mount.h>

// A really full disk (Linux only; needs the right to mount, so a test skips
// where it cannot): a 64 KiB tmpfs mounted over `folder`, the files already
// in the folder copied onto it, then filled to the last byte. `full()` is
// false when the mount was refused. The folder's own files come back when
// it is unmounted at the end of the scope.
class FullTinyDisk {
public:
  explicit FullTinyDisk(QString folder) : m_folder(std::move(folder)) {
    QDir().mkpath(m_folder);
    QMap<QString, QByteArray> kept;
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) kept.insert(QFileInfo(path).fileName(), f.readAll());
    }
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) return;
    m_mounted = true;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
      QFile f(m_folder + QLatin1Char('/') + it.key());
      if (f.open(QIODevice::WriteOnly)) f.write(it.value());
    }
    // Filled in small steps so that not a block is left.
    QFile filler(m_folder + QStringLiteral("/.filler"));
    if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      const QByteArray block(512, 'x');
      while (filler.write(block) == block.size()) {}
      while (filler.write("x", 1) == 1) {}
    }
  }
  ~FullTinyDisk() {
    if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
  }
  FullTinyDisk(const FullTinyDisk &) = delete;
  FullTinyDisk &operator=(const FullTinyDisk &) = delete;

  bool full() const { return m_mounted; }
  // The bytes of a file on the full disk.
  QByteArray bytesOf(const QString &name) const {
    QFile f(m_folder + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private:
  QString m_folder;
  bool m_mounted = false;
};
#endif
