#pragma once
// Process preparation and small helpers of the Windows host: the debug
// console, the launch arguments as UTF-8 and the light/dark window frame.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

class EngineLibrary;

// The longest argument handed on, in UTF-16 units (longer ones are cut).
inline constexpr size_t maxArgumentUnits = 32767;

// Opens a console of the process's own and points the C and C++ standard
// streams (and the engine's) at it. Does nothing when no console can be made.
void attachDebugConsole(EngineLibrary &engine);

// The process's command line split as Windows does, without the program name,
// each argument as UTF-8 (one that cannot be converted stays as "").
std::vector<std::string> collectLaunchArguments();
// The same for a given command line; empty when it cannot be split.
std::vector<std::string> launchArgumentsFrom(const wchar_t *commandLine);

// UTF-16 to UTF-8: "" for null or invalid UTF-16 (an unpaired surrogate);
// only the first maxArgumentUnits units are read.
std::string toUtf8(const wchar_t *text);

// The parts of the system that the frame theme touches, so tests can watch
// the attribute calls.
class ThemeSystem {
public:
  virtual ~ThemeSystem() = default;
  // "AppsUseLightTheme" of the current user, when it reads as a DWORD.
  virtual std::optional<DWORD> readAppsUseLightTheme() = 0;
  // A 4-byte DWM window attribute; the result is of no interest.
  virtual void setWindowAttribute(HWND window, DWORD attribute, DWORD value) = 0;
};

ThemeSystem &systemTheme();

// DWM attribute numbers and values that older SDK headers lack.
inline constexpr DWORD dwmUseImmersiveDarkMode = 20;
inline constexpr DWORD dwmWindowCornerPreference = 33;
inline constexpr DWORD dwmCornerRound = 2;

// Dark frame exactly when the user's apps use the dark mode (left as it is
// when the setting cannot be read), and rounded corners always.
void applySystemTheme(HWND window, ThemeSystem &system = systemTheme());

} // namespace orvanta
