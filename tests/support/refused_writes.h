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
