#pragma once
// Protection of secrets that wait on disk (the bearer token, a queued staff
// password): they are written only in a form bound to the signed-in user and
// turned back into plain text where they are used.
//
// Every protected value is text that starts with kProtectedMarker followed by
// the scheme and the Base64 of the protected bytes, e.g.
// "qsec1:aes256gcm:AAAA...". Text without the marker is a plain value written
// before protection existed; it is read as it stands.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SecretProtector {
public:
  static constexpr const char *kProtectedMarker = "qsec1:";

  virtual ~SecretProtector() = default;

  // The protected form of `plain`, or nothing when protection failed (the
  // caller must then refuse to write). An empty text stays empty: there is
  // nothing to hide in it.
  virtual std::optional<QString> protect(const QString &plain) = 0;

  // The plain text of `value`. A value without the marker is returned as it
  // stands; a protected value that cannot be turned back (another user's,
  // damaged, a lost key) gives nothing.
  virtual std::optional<QString> unprotect(const QString &value) = 0;

  // True when `value` carries the marker of a protected value (of any scheme).
  static bool isProtected(const QString &value) { return value.startsWith(QLatin1String(kProtectedMarker)); }

  // The protector of this platform: the data protection API of the current
  // Windows user on Windows; elsewhere AES-256-GCM with a random key kept in a
  // file readable only by the user, in the folder that `keyFolder` names at
  // the time of use (the local data folder). Implementations are thread-safe.
  static std::shared_ptr<SecretProtector> createPlatformDefault(std::function<QString()> keyFolder);
};
