#pragma once
// One running program per data folder. Two programs on the same folder would
// each replay the whole offline queue, so every queued change would reach
// the server twice, and their saves would overwrite each other's files.
// The lock is a file in the data folder held for the whole run; the system
// takes it back when the program ends, also when it crashes.
#include <QLockFile>
#include <QString>

class SingleInstanceLock {
public:
  explicit SingleInstanceLock(const QString &dataFolder);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock &) = delete;
  SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

  // True when this program now holds the folder (or already did); false
  // when another running program holds it, or the lock cannot be made.
  bool acquire();
  bool isHeld() const { return m_lock.isLocked(); }
  // After a failed acquire(): another running program holds the folder (as
  // against a folder where no lock can be made, which does not stop a start).
  bool heldByAnother() const { return m_lock.error() == QLockFile::LockFailedError; }

  static constexpr const char *kFileName = "instance.lock";
  // What a second start says before it ends.
  static QString alreadyRunningTitle();
  static QString alreadyRunningMessage();

private:
  QString m_folder;
  QLockFile m_lock;
};
