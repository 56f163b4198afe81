// The opener question of the Windows hand-off: a type with a registered
// program has one, a type nobody registered has none, a missing file gives
// no answer (so the hand-off still tries to open it).
#include "services/platform/win/shell_open_core.h"
#include "win_test.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

std::wstring tempFile(const wchar_t *name) {
  wchar_t dir[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + name;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
  }
  return path;
}

} // namespace

// Settings files open in Notepad on Windows and under wine alike.
WIN_TEST(aSettingsFileHasItsRegisteredOpener) {
  const std::wstring path = tempFile(L"qor shell open, test.ini");
  WIN_CHECK(shellopen::openerFor(path) == shellopen::Opener::found);
  DeleteFileW(path.c_str());
}

WIN_TEST(aTypeNobodyRegisteredHasNone) {
  const std::wstring path = tempFile(L"qor shell open test.qorunregistered");
  WIN_CHECK(shellopen::openerFor(path) == shellopen::Opener::none);
  DeleteFileW(path.c_str());
}

WIN_TEST(aMissingFileGivesNoAnswer) {
  WIN_CHECK(shellopen::openerFor(L"C:\\no such folder\\Report_REP-1.html") == shellopen::Opener::unknown);
  WIN_CHECK(shellopen::openerFor(L"") == shellopen::Opener::unknown);
}

WIN_TEST_MAIN()
