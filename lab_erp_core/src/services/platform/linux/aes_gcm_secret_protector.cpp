#include "services/platform/linux/aes_gcm_secret_protector.h"

#include "models/clock.h"
#include "services/crypto_library.h"
#include "services/serial_file_writer.h"

#include <QDir>
#include <QFile>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr const char *kScheme = "aes256gcm:";
// Binds every value to this program's use, so a blob made for something
// else with the same key never decrypts here.
constexpr const char *kAssociatedData = "Qor_Lab_ERP secret v1";

QString protectedPrefix() { return QLatin1String(SecretProtector::kProtectedMarker) + QLatin1String(kScheme); }

// Null when libcrypto or one of its cipher functions is missing: nothing is
// then sealed or opened, as when the key cannot be read.
const CryptoLibrary *crypto() {
  const CryptoLibrary &c = CryptoLibrary::get();
  return c.hasCipher() ? &c : nullptr;
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX *ctx) const {
    if (ctx) crypto()->cipherFree(ctx);
  }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Overwrites a key's bytes in a way the compiler keeps.
void wipe(void *data, size_t size) {
  volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
  while (size--) *p++ = 0;
}

QByteArray readKeyFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(kKeyBytes + 1);
  return bytes.size() == kKeyBytes ? bytes : QByteArray();
}

// Writes a new key to `path` unless one appears there first. A temporary file
// created with owner-only access is linked into place, so the key file is
// never seen half-written and an existing key is never replaced.
bool createKeyFile(const QString &path) {
  unsigned char key[kKeyBytes];
  CryptoLibrary::fillRandom(key, kKeyBytes);
  unsigned char tag[8];
  CryptoLibrary::fillRandom(tag, sizeof tag);
  const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp-") +
                                           QString::fromLatin1(QByteArray(reinterpret_cast<char *>(tag), 8).toHex()));
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  bool ok = ::write(fd, key, kKeyBytes) == kKeyBytes && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  wipe(key, kKeyBytes);
  if (ok) {
    // link() fails with EEXIST when another process made a key meanwhile; that
    // key then serves.
    ok = ::link(tmp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
  }
  ::unlink(tmp.constData());
  return ok;
}

} // namespace

AesGcmSecretProtector::AesGcmSecretProtector(std::function<QString()> keyFolder) : m_keyFolder(std::move(keyFolder)) {}

QByteArray AesGcmSecretProtector::key(bool create) {
  const QString folder = m_keyFolder ? m_keyFolder() : QString();
  if (folder.isEmpty()) return {};
  const QString path = folder + QLatin1Char('/') + QLatin1String(kKeyFileName);
  std::lock_guard lock(m_mutex);
  QByteArray key = readKeyFile(path);
  if (!key.isEmpty() || !create) return key;
  if (QFile::exists(path)) {
    // Another instance may have linked its new key in since the read above;
    // that key is whole (it appears complete or not at all), so read again
    // before calling the file damaged: moving it aside would lose every
    // secret sealed with it.
    key = readKeyFile(path);
    if (!key.isEmpty()) return key;
    // A damaged key opens nothing any more; keep it for inspection and start
    // a new one so new secrets can still be saved.
    const QString aside =
        path + QStringLiteral(".unreadable-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (!QFile::rename(path, aside)) return {};
  }
  if (!SerialFileWriter::makePrivateFolder(folder) || !createKeyFile(path)) return {};
  return readKeyFile(path);
}

std::optional<QString> AesGcmSecretProtector::protect(const QString &plain) {
  if (plain.isEmpty()) return QString();
  const CryptoLibrary *c = crypto();
  if (!c) return std::nullopt;
  QByteArray k = key(true);
  if (k.isEmpty()) return std::nullopt;

  const QByteArray input = plain.toUtf8();
  QByteArray out(kNonceBytes + input.size() + kTagBytes, Qt::Uninitialized);
  auto *nonce = reinterpret_cast<unsigned char *>(out.data());
  auto *body = nonce + kNonceBytes;
  CryptoLibrary::fillRandom(nonce, kNonceBytes);
  Cipher ctx(c->cipherNew());
  int len = 0;
  const auto *aad = reinterpret_cast<const unsigned char *>(kAssociatedData);
  const bool ok =
      ctx && c->encryptInit(ctx.get(), c->aes256Gcm(), nullptr, nullptr, nullptr) == 1 &&
      c->cipherCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
      c->encryptInit(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(k.constData()), nonce) == 1 &&
      c->encryptUpdate(ctx.get(), nullptr, &len, aad, int(qstrlen(kAssociatedData))) == 1 &&
      c->encryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char *>(input.constData()),
                       int(input.size())) == 1 &&
      c->encryptFinal(ctx.get(), body + len, &len) == 1 &&
      c->cipherCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + input.size()) == 1;
  wipe(k.data(), size_t(k.size()));
  if (!ok) return std::nullopt;
  return protectedPrefix() + QString::fromLatin1(out.toBase64());
}

std::optional<QString> AesGcmSecretProtector::unprotect(const QString &value) {
  if (!isProtected(value)) return value;
  if (!value.startsWith(protectedPrefix())) return std::nullopt; // another platform's scheme
  const auto decoded = QByteArray::fromBase64Encoding(value.mid(protectedPrefix().size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const QByteArray &blob = decoded.decoded;
  const CryptoLibrary *c = crypto();
  if (!c) return std::nullopt;
  QByteArray k = key(false);
  if (k.isEmpty()) return std::nullopt;

  const int bodySize = int(blob.size()) - kNonceBytes - kTagBytes;
  const auto *nonce = reinterpret_cast<const unsigned char *>(blob.constData());
  const auto *body = nonce + kNonceBytes;
  QByteArray tag = blob.right(kTagBytes);
  QByteArray plain(bodySize, Qt::Uninitialized);
  Cipher ctx(c->cipherNew());
  int len = 0;
  const auto *aad = reinterpret_cast<const unsigned char *>(kAssociatedData);
  const bool ok =
      ctx && c->decryptInit(ctx.get(), c->aes256Gcm(), nullptr, nullptr, nullptr) == 1 &&
      c->cipherCtrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
      c->decryptInit(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(k.constData()), nonce) == 1 &&
      c->decryptUpdate(ctx.get(), nullptr, &len, aad, int(qstrlen(kAssociatedData))) == 1 &&
      c->decryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len, body, bodySize) == 1 &&
      c->cipherCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      // Fails when the tag does not match: a changed value or another key.
      c->decryptFinal(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len, &len) == 1;
  wipe(k.data(), size_t(k.size()));
  if (!ok) return std::nullopt;
  return QString::fromUtf8(plain);
}

std::shared_ptr<SecretProtector> SecretProtector::createPlatformDefault(std::function<QString()> keyFolder) {
  return std::make_shared<AesGcmSecretProtector>(std::move(keyFolder));
}
