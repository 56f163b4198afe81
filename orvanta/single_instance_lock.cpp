#include "single_instance_lock.h"

#include "services/serial_file_writer.h"

SingleInstanceLock::SingleInstanceLock(const QString &dataFolder)
    : m_folder(dataFolder), m_lock(dataFolder + QLatin1Char('/') + QLatin1String(kFileName)) {
  // Held for the whole run, however long: never taken over for its age. A
  // lock left by a program that ended without removing it is still taken
  // over, since its process is gone.
  m_lock.setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() {
  if (m_lock.isLocked()) m_lock.unlock();
}

bool SingleInstanceLock::acquire() {
  if (m_lock.isLocked()) return true;
  if (!SerialFileWriter::makePrivateFolder(m_folder)) return false;
  return m_lock.tryLock(0);
}

QString SingleInstanceLock::alreadyRunningTitle() { return QStringLiteral("Qor Lab ERP Is Already Running"); }

QString SingleInstanceLock::alreadyRunningMessage() {
  return QStringLiteral("Qor Lab ERP is already running on this computer for this user. "
                        "Switch to the open window; this one will close.");
}
