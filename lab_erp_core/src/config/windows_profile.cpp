/*
 * Derives the default workstation name from the computer's environment and hands out the single
 * shared profile, built on the first call to instance() and kept until exit.
 */
#include "config/windows_profile.h"

#include "models/text_util.h"

#include <QProcessEnvironment>

QString windowsTargetText(WindowsTarget t) { return QStringLiteral("WindowsTarget.") + windowsTargetName(t); }
QString windowsTargetName(WindowsTarget) { return QStringLiteral("windows11"); }

QString WindowsAppProfile::defaultWorkstationName() const {
  const auto env = QProcessEnvironment::systemEnvironment();
  const QString raw = env.contains(QStringLiteral("COMPUTERNAME")) ? env.value(QStringLiteral("COMPUTERNAME"))
                                                                   : QStringLiteral("WORKSTATION");
  const QString name = unicodeTrim(raw);
  // A COMPUTERNAME that is set but blank ends here; an unset one gives "WIN11-WORKSTATION".
  if (name.isEmpty()) return workstationPrefix + QStringLiteral("-Desk");
  return workstationPrefix + QStringLiteral("-") + name;
}

const WindowsAppProfile &WindowsAppProfile::instance() {
  static const WindowsAppProfile profile;
  return profile;
}
