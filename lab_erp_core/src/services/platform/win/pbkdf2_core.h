#pragma once
// PBKDF2-HMAC-SHA256 by Windows' own cryptography (bcrypt.dll), without any
// Qt, so that it builds with the cross compiler and is tested on its own.
// Used for the offline accounts when libcrypto is not on the machine: the
// system's derivation is several times faster than one over Qt's HMAC.
#include <string>
#include <string_view>

namespace pbkdf2 {

struct Result {
  bool ok = false;
  std::string key; // `length` bytes when ok
  long status = 0; // the NTSTATUS of the failing call when !ok
};

// An empty or failed result for `iterations` < 1, `length` < 1 or inputs
// larger than the system takes.
Result sha256(std::string_view password, std::string_view salt, long long iterations, long long length);

} // namespace pbkdf2
