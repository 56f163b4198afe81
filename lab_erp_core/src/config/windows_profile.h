#pragma once
#include <QString>

enum class WindowsTarget { windows11 };

// Text form of the target ("WindowsTarget.windows11") and its bare name,
// which is also the last folder of the local storage root.
QString windowsTargetText(WindowsTarget t);
QString windowsTargetName(WindowsTarget t);

// The constant description of this workstation build; exactly one instance
// (WindowsAppProfile::instance()).
struct WindowsAppProfile {
  WindowsTarget target = WindowsTarget::windows11;
  QString displayLabel = QStringLiteral("Windows 11 Workstation");
  QString shortLabel = QStringLiteral("Win11");
  QString workstationPrefix = QStringLiteral("WIN11");
  // Carried for the shared cards, which receive the whole profile.
  double cardRadius = 12.0;
  double cardGap = 8.0;
  bool compactTouch = false;
  bool desktopPointer = true;

  // "WIN11-" and the computer name (COMPUTERNAME, "WORKSTATION" when unset);
  // "WIN11-Desk" when the name is only blanks.
  QString defaultWorkstationName() const;

  static const WindowsAppProfile &instance();
};
