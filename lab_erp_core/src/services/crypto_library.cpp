/*
 * Resolves libcrypto's functions by name at run time and derives PBKDF2 keys with the fastest
 * implementation that can be had, ending at one that needs only Qt. The table of pointers is
 * filled once inside get() and is constant afterwards, so threads share it without a lock. A
 * derivation asks the table first and falls back when its pointers are null; random bytes bypass
 * the table entirely.
 */
#include "services/crypto_library.h"

#ifdef Q_OS_WIN
#include "services/platform/win/pbkdf2_core.h"
#endif

#include <QLibrary>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <type_traits>

const CryptoLibrary &CryptoLibrary::get() {
  // A failed load is remembered too: later calls get the same table of null pointers and do not
  // try again.
  static const CryptoLibrary loaded = [] {
    CryptoLibrary c;
#ifdef Q_OS_WIN
    QLibrary lib(QStringLiteral("libcrypto-%1-x64").arg(OPENSSL_VERSION_MAJOR));
#else
    // The major version comes from the headers the pointer types were taken from, so a library
    // with other signatures is not picked up; major 3 asks for libcrypto.so.3 on Linux.
    QLibrary lib(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
#endif
    if (!lib.load()) return c;
    // A name the library lacks leaves its pointer null, which is why callers ask hasCipher() or
    // hasPbkdf2() first.
    const auto find = [&lib](auto &fn, const char *name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(lib.resolve(name));
    };
    find(c.cipherNew, "EVP_CIPHER_CTX_new");
    find(c.cipherFree, "EVP_CIPHER_CTX_free");
    find(c.cipherCtrl, "EVP_CIPHER_CTX_ctrl");
    find(c.aes256Gcm, "EVP_aes_256_gcm");
    find(c.encryptInit, "EVP_EncryptInit_ex");
    find(c.encryptUpdate, "EVP_EncryptUpdate");
    find(c.encryptFinal, "EVP_EncryptFinal_ex");
    find(c.decryptInit, "EVP_DecryptInit_ex");
    find(c.decryptUpdate, "EVP_DecryptUpdate");
    find(c.decryptFinal, "EVP_DecryptFinal_ex");
    find(c.sha256, "EVP_sha256");
    find(c.pbkdf2, "PKCS5_PBKDF2_HMAC");
    return c; // QLibrary leaves the library loaded when it goes
  }();
  return loaded;
}

QByteArray CryptoLibrary::pbkdf2Sha256(const QByteArray &pass, const QByteArray &salt, int iterations, int length) {
  if (iterations < 1 || length < 1) return {};
  const CryptoLibrary &crypto = get();
  if (!crypto.hasPbkdf2()) {
#ifdef Q_OS_WIN
    // Windows' own derivation, on every Windows machine; Qt's only if the
    // system refuses it.
    const pbkdf2::Result derived =
        pbkdf2::sha256(std::string_view(pass.constData(), std::size_t(pass.size())),
                       std::string_view(salt.constData(), std::size_t(salt.size())), iterations, length);
    if (derived.ok) return QByteArray(derived.key.data(), qsizetype(derived.key.size()));
#endif
    return pbkdf2Sha256WithQt(pass, salt, iterations, length);
  }
  QByteArray out(length, Qt::Uninitialized);
  if (crypto.pbkdf2(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                    int(salt.size()), iterations, crypto.sha256(), length,
                    reinterpret_cast<unsigned char *>(out.data())) != 1)
    return {};
  return out;
}

QByteArray CryptoLibrary::pbkdf2Sha256WithQt(const QByteArray &pass, const QByteArray &salt, int iterations,
                                             int length) {
  if (iterations < 1 || length < 1) return {};
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, pass);
  QByteArray out;
  // Block i is U1 ^ U2 ^ ... ^ Uc, U1 = HMAC(salt || i as 4 big-endian
  // bytes), each next U the HMAC of the one before.
  for (quint32 block = 1; out.size() < length; ++block) {
    char index[4];
    qToBigEndian(block, index);
    mac.reset();
    mac.addData(salt);
    mac.addData(index, 4);
    QByteArray u = mac.result();
    QByteArray t = u;
    // U1 already counts as the first round, so this runs iterations - 1 times.
    for (int i = 1; i < iterations; ++i) {
      mac.reset();
      mac.addData(u);
      u = mac.result();
      for (qsizetype k = 0; k < t.size(); ++k) t[k] = char(t[k] ^ u[k]);
    }
    out += t;
  }
  out.truncate(length);
  return out;
}

void CryptoLibrary::fillRandom(void *out, std::size_t size) {
  auto *at = static_cast<unsigned char *>(out);
  while (size > 0) {
    const quint32 word = QRandomGenerator::system()->generate();
    // Ten bytes are filled as 4, 4 and 2.
    const std::size_t n = std::min(size, sizeof word);
    std::memcpy(at, &word, n);
    at += n;
    size -= n;
  }
}
