#include "services/platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace UserFolders {

QString environmentFolder(const char *name) { return qEnvironmentVariable(name); }

QString appDataFallback() {
  const QString xdg = environmentFolder("XDG_CONFIG_HOME");
  // XDG base directories must be absolute paths; a relative value is ignored.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  const QString home = userProfileFallback();
  return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

QString userProfileFallback() {
  const QString home = environmentFolder("HOME");
  if (!home.isEmpty()) return home;
  const QString fromSystem = QDir::homePath();
  // QDir::homePath() answers the root folder when it knows no home.
  return fromSystem == QDir::rootPath() ? QString() : fromSystem;
}

QString documentsFallback() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

} // namespace UserFolders
