#pragma once
// The system's libcrypto, opened the first time the program needs it rather
// than linked: linking it made every start bind its few thousand symbols
// before main, and most starts (the sign-in screen, a restored session that
// seals nothing) never call it. Used for what Qt lacks or does slowly: the
// AES-256-GCM of the Linux stand-in for the system's data protection, and
// PBKDF2 (Qt's own takes five times as long for the offline accounts'
// 310,000 rounds; Windows without libcrypto derives with bcrypt.dll).
#include <QByteArray>

#include <cstddef>

#include <openssl/evp.h>

struct CryptoLibrary {
  decltype(&EVP_CIPHER_CTX_new) cipherNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) cipherFree = nullptr;
  decltype(&EVP_CIPHER_CTX_ctrl) cipherCtrl = nullptr;
  decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
  decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
  decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
  decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
  decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
  decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
  decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;

  bool hasCipher() const {
    return cipherNew && cipherFree && cipherCtrl && aes256Gcm && encryptInit && encryptUpdate && encryptFinal &&
           decryptInit && decryptUpdate && decryptFinal;
  }
  bool hasPbkdf2() const { return sha256 && pbkdf2; }

  // The library, loaded once for the rest of the run (from any thread);
  // every pointer is null when it could not be opened.
  static const CryptoLibrary &get();

  // PBKDF2-HMAC-SHA256 of `length` bytes: libcrypto's when it is there,
  // else on Windows the system's (platform/win/pbkdf2_core), else
  // pbkdf2Sha256WithQt. Empty when it fails or `iterations` < 1.
  static QByteArray pbkdf2Sha256(const QByteArray &pass, const QByteArray &salt, int iterations, int length);
  // The same derivation with Qt's HMAC, about five times slower.
  static QByteArray pbkdf2Sha256WithQt(const QByteArray &pass, const QByteArray &salt, int iterations, int length);

  // `size` bytes from the system's generator (getrandom, the Windows
  // cryptographic provider), fit for keys and salts; libcrypto is not needed.
  static void fillRandom(void *out, std::size_t size);
};
