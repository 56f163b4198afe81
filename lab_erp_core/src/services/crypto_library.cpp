#include "services/crypto_library.h"

#include <QLibrary>

#include <type_traits>

const CryptoLibrary &CryptoLibrary::get() {
  static const CryptoLibrary loaded = [] {
    CryptoLibrary c;
#ifdef Q_OS_WIN
    QLibrary lib(QStringLiteral("libcrypto-%1-x64").arg(OPENSSL_VERSION_MAJOR));
#else
    QLibrary lib(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
#endif
    if (!lib.load()) return c;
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
