#include "services/platform/win/shell_open_core.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace shellopen {

Opener openerFor(const std::wstring &path) {
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Opener::unknown;
  // FindExecutable looks up the "open" program of the file's type, as the
  // shell would use it, and starts nothing.
  wchar_t program[MAX_PATH + 1] = {};
  const auto answer = reinterpret_cast<INT_PTR>(FindExecutableW(path.c_str(), nullptr, program));
  if (answer > 32) return Opener::found;
  if (answer == SE_ERR_NOASSOC) return Opener::none;
  return Opener::unknown;
}

} // namespace shellopen
