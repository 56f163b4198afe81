/*
 * Starts the program: takes the single-instance lock, then creates, places and runs the root
 * widget.
 */
#include "application_root.h"
#include "config/windows_profile.h"
#include "services/local_storage_service.h"
#include "single_instance_lock.h"
#include "window_placement.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qor Lab ERP"));
  SingleInstanceLock instance(
      LocalStorageService::dataFolderOf(windowsTargetName(WindowsAppProfile::instance().target)));
  // Only a lock held by another instance ends the start; if acquiring fails otherwise, the program
  // still opens.
  if (!instance.acquire() && instance.heldByAnother()) {
    QMessageBox::information(nullptr, SingleInstanceLock::alreadyRunningTitle(),
                             SingleInstanceLock::alreadyRunningMessage());
    return 0;
  }
  // Declared after app, so it is destroyed first.
  const std::unique_ptr<QWidget> root = orvanta::createApplicationRoot();
  orvanta::showPlaced(*root);
  return app.exec();
}
