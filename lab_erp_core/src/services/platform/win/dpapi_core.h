#pragma once
// The Windows data protection API for the current user, without any Qt, so
// that it builds with the cross compiler and its round trip can be tested on
// its own. Blobs are bound to the signed-in Windows user and to this program
// (a fixed extra entropy); no prompt is ever shown.
#include <string>
#include <string_view>

namespace dpapi {

struct Result {
  bool ok = false;
  std::string data;            // protected blob, or the plain bytes
  unsigned long errorCode = 0; // GetLastError() when !ok
};

Result protect(std::string_view plain);
Result unprotect(std::string_view blob);

} // namespace dpapi
