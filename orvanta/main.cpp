#include "config/windows_profile.h"
#include "qor_lab_erp_app.h"
#include "services/store/erp_store.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qor Lab ERP"));
  QorLabErpApp root(WindowsAppProfile::instance());
  root.resize(1366, 768);
  root.show();
  return app.exec();
}
