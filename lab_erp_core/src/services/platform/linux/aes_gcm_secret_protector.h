#pragma once
// Secret protection where the system offers no per-user data protection:
// AES-256-GCM with a random 256-bit key kept in "local_secret.key" beside the
// data, created readable and writable by the user alone. Protected values are
// "qsec1:aes256gcm:" + Base64(12-byte nonce | ciphertext | 16-byte tag).
#include "services/secret_protector.h"

#include <QByteArray>
#include <mutex>

class AesGcmSecretProtector final : public SecretProtector {
public:
  static constexpr const char *kKeyFileName = "local_secret.key";

  explicit AesGcmSecretProtector(std::function<QString()> keyFolder);

  std::optional<QString> protect(const QString &plain) override;
  std::optional<QString> unprotect(const QString &value) override;

private:
  // The key of the current folder; `create` makes one when there is none (or
  // moves a damaged one aside first). Empty on failure.
  QByteArray key(bool create);

  std::function<QString()> m_keyFolder;
  // The key is read from its file at every use (it is tiny), so a data folder
  // deleted while the program runs never leaves secrets under a key that no
  // longer exists on disk. The mutex keeps two threads from creating two keys.
  std::mutex m_mutex;
};
