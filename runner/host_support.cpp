/*
 * Prepares the process for the host and styles its window frame. Launch arguments flow from the
 * process command line through launchArgumentsFrom(), which converts them one at a time with
 * toUtf8(). The frame theme is read and written through a ThemeSystem, whose real form here uses
 * the registry and DWM.
 */
#include "host_support.h"

#include "view_controller.h"

#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace orvanta {

void attachDebugConsole(EngineLibrary &engine) {
  if (!AllocConsole()) return;
  FILE *unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  engine.resyncOutputStreams();
}

std::vector<std::string> launchArgumentsFrom(const wchar_t *commandLine) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t **argv = CommandLineToArgvW(commandLine, &count);
  if (argv == nullptr) return arguments;
  // Starts at 1 to skip the program name: "app.exe --x y" gives a count of 3 and two arguments.
  for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(argv[i]));
  LocalFree(argv);
  return arguments;
}

std::vector<std::string> collectLaunchArguments() { return launchArgumentsFrom(GetCommandLineW()); }

std::string toUtf8(const wchar_t *text) {
  if (text == nullptr) return {};
  // The terminator is not counted, so neither the byte count nor the result includes it. A cut in
  // the middle of a surrogate pair makes the text invalid, and the whole result is then empty.
  const int units = static_cast<int>(wcsnlen(text, maxArgumentUnits));
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes == 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, out.data(), bytes, nullptr, nullptr) == 0)
    return {};
  return out;
}

namespace {

class RealThemeSystem final : public ThemeSystem {
public:
  std::optional<DWORD> readAppsUseLightTheme() override {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
  }
  void setWindowAttribute(HWND window, DWORD attribute, DWORD value) override {
    DwmSetWindowAttribute(window, attribute, &value, sizeof(value));
  }
};

} // namespace

ThemeSystem &systemTheme() {
  // Built on first use and kept until the process ends, so windows may hold its address.
  static RealThemeSystem real;
  return real;
}

void applySystemTheme(HWND window, ThemeSystem &system) {
  if (const std::optional<DWORD> light = system.readAppsUseLightTheme()) {
    // Only 0 means dark; any other value asks for a light frame.
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    system.setWindowAttribute(window, dwmUseImmersiveDarkMode, static_cast<DWORD>(dark));
  }
  system.setWindowAttribute(window, dwmWindowCornerPreference, dwmCornerRound);
}

} // namespace orvanta
