#include "config/windows_profile.h"
#include "qor_lab_erp_app.h"
#include "services/local_storage_service.h"
#include "services/store/erp_store.h"
#include "single_instance_lock.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qor Lab ERP"));
  SingleInstanceLock instance(
      LocalStorageService::dataFolderOf(windowsTargetName(WindowsAppProfile::instance().target)));
  if (!instance.acquire() && instance.heldByAnother()) {
    QMessageBox::information(nullptr, SingleInstanceLock::alreadyRunningTitle(),
                             SingleInstanceLock::alreadyRunningMessage());
    return 0;
  }
  QorLabErpApp root(WindowsAppProfile::instance());
  root.resize(1366, 768);
  root.show();
  return app.exec();
}
