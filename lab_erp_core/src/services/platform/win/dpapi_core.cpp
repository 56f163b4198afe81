/*
 * Encrypts and decrypts byte strings for the signed-in Windows user. Both directions wrap their
 * input and the same fixed entropy in blobs, call the system, and let one helper turn the outcome
 * into a Result. No state is kept between calls.
 */
#include "services/platform/win/dpapi_core.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dpapi.h>

namespace dpapi {

namespace {

// Mixed into every blob: changing a single character makes all blobs protected earlier
// undecryptable.
constexpr char kEntropy[] = "Qor_Lab_ERP secret v1";

// Copies nothing, so the viewed bytes must outlive the system call.
DATA_BLOB blobOf(std::string_view bytes) {
  DATA_BLOB b;
  b.cbData = static_cast<DWORD>(bytes.size());
  b.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()));
  return b;
}

Result take(BOOL ok, DATA_BLOB &out, bool wipe) {
  Result r;
  if (!ok) {
    // Read first, before another system call can overwrite it; `out` holds nothing to free here.
    r.errorCode = GetLastError();
    return r;
  }
  r.ok = true;
  r.data.assign(reinterpret_cast<const char *>(out.pbData), out.cbData);
  if (wipe) SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return r;
}

} // namespace

Result protect(std::string_view plain) {
  // The blob length is a 32-bit DWORD, so a larger size must not reach the cast in blobOf.
  if (plain.size() > 0x7fffffffu) return Result{false, {}, ERROR_INVALID_PARAMETER};
  DATA_BLOB in = blobOf(plain);
  DATA_BLOB entropy = blobOf(std::string_view(kEntropy, sizeof kEntropy - 1));
  DATA_BLOB out{0, nullptr};
  const BOOL ok = CryptProtectData(&in, L"Qor Lab ERP", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  return take(ok, out, false);
}

Result unprotect(std::string_view blob) {
  if (blob.empty() || blob.size() > 0x7fffffffu) return Result{false, {}, ERROR_INVALID_DATA};
  DATA_BLOB in = blobOf(blob);
  DATA_BLOB entropy = blobOf(std::string_view(kEntropy, sizeof kEntropy - 1));
  DATA_BLOB out{0, nullptr};
  const BOOL ok = CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  // The plain bytes are a secret: wipe the system's copy before freeing it.
  return take(ok, out, true);
}

} // namespace dpapi
