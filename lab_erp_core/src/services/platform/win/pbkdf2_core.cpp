#include "services/platform/win/pbkdf2_core.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <bcrypt.h>

namespace pbkdf2 {

namespace {

constexpr long kInvalidParameter = static_cast<long>(0xC000000DL); // STATUS_INVALID_PARAMETER

// The HMAC-SHA256 provider, opened once for the rest of the run: opening one
// costs far more than a short derivation, and a provider handle may be used
// from any thread.
BCRYPT_ALG_HANDLE provider(NTSTATUS &status) {
  static NTSTATUS opened = 0;
  static const BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    opened = BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return opened >= 0 ? h : nullptr;
  }();
  status = opened;
  return handle;
}

PUCHAR bytesOf(std::string_view s) {
  // The system does not write to the password or the salt; it only declares
  // them without const.
  return reinterpret_cast<PUCHAR>(const_cast<char *>(s.data()));
}

} // namespace

Result sha256(std::string_view password, std::string_view salt, long long iterations, long long length) {
  Result r;
  if (iterations < 1 || length < 1 || length > 0x7fffffffLL || password.size() > 0x7fffffffu ||
      salt.size() > 0x7fffffffu) {
    r.status = kInvalidParameter;
    return r;
  }
  NTSTATUS status = 0;
  const BCRYPT_ALG_HANDLE alg = provider(status);
  if (!alg) {
    r.status = status;
    return r;
  }
  std::string key(static_cast<std::size_t>(length), '\0');
  status = BCryptDeriveKeyPBKDF2(alg, password.empty() ? nullptr : bytesOf(password),
                                 static_cast<ULONG>(password.size()), salt.empty() ? nullptr : bytesOf(salt),
                                 static_cast<ULONG>(salt.size()), static_cast<ULONGLONG>(iterations),
                                 reinterpret_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0);
  if (status < 0) {
    SecureZeroMemory(key.data(), key.size());
    r.status = status;
    return r;
  }
  r.ok = true;
  r.key = std::move(key);
  return r;
}

} // namespace pbkdf2
