// The Linux secret protector: AES-256-GCM with a user-only key file beside the
// data, as the storage service uses it by default.
#include "services/platform/linux/aes_gcm_secret_protector.h"

#include "services/local_storage_service.h"
#include "storage_test_util.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace storagetest;

namespace {

QString keyFile() { return storageFile(QString::fromLatin1(AesGcmSecretProtector::kKeyFileName)); }

std::shared_ptr<SecretProtector> protector() {
  return SecretProtector::createPlatformDefault([] { return storageDir(); });
}

// Each sample is sealed twice and both results are opened: plain ASCII, text with a character
// outside the basic plane, and 3000 characters. The two sealed forms must differ because a GCM
// nonce may not repeat under one key.
TEST(AesGcmSecretProtector, RoundTripsWithAFreshNonceAndAUserOnlyKey) {
  auto p = protector();
  for (const QString &plain : {QStringLiteral("tok-SECRET-123"), QStringLiteral("\u20b9 r\u00e9sum\u00e9 \U0001F600"),
                               QString(3000, QLatin1Char('x'))}) {
    const std::optional<QString> a = p->protect(plain), b = p->protect(plain);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(SecretProtector::isProtected(*a));
    EXPECT_TRUE(a->startsWith(QStringLiteral("qsec1:aes256gcm:")));
    EXPECT_FALSE(a->contains(plain));
    EXPECT_NE(*a, *b);
    EXPECT_EQ(p->unprotect(*a), plain);
    EXPECT_EQ(p->unprotect(*b), plain);
  }
  // An empty text gives an optional that holds an empty string; nullopt would mean failure.
  EXPECT_EQ(p->protect(QString()), QString());
  // Text without the prefix is handed back as it is, so a value that was never sealed stays
  // readable.
  EXPECT_EQ(p->unprotect(QStringLiteral("plain text")), QStringLiteral("plain text"));

  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST(AesGcmSecretProtector, ChangedValuesAndOtherKeysDoNotOpen) {
  auto p = protector();
  const QString sealed = *p->protect(QStringLiteral("tok-SECRET-123"));
  // The prefix is 16 characters long, so mid(16) leaves just the Base64 part.
  QByteArray blob = QByteArray::fromBase64(sealed.mid(16).toLatin1());
  // One flipped bit at the start, at byte 12 or at the end is enough for the GCM authentication to
  // refuse the whole value.
  for (int i : {0, 12, int(blob.size()) - 1}) {
    QByteArray changed = blob;
    changed[i] = char(changed[i] ^ 0x01);
    EXPECT_FALSE(p->unprotect(QStringLiteral("qsec1:aes256gcm:") + QString::fromLatin1(changed.toBase64()))) << i;
  }
  // Valid Base64, but it decodes to three bytes, too few to hold even a GCM tag.
  EXPECT_FALSE(p->unprotect(QStringLiteral("qsec1:aes256gcm:AAAA")));
  EXPECT_FALSE(p->unprotect(QStringLiteral("qsec1:aes256gcm:not base64!")));
  EXPECT_FALSE(p->unprotect(QStringLiteral("qsec1:dpapi:AAAA")));

  // A new key (the old one lost) cannot open what the old one sealed.
  ASSERT_TRUE(QFile::remove(keyFile()));
  // The object that sealed this value fails too, so it does not go on using a key from memory once
  // the file is gone.
  EXPECT_FALSE(p->unprotect(sealed));
  EXPECT_FALSE(QFile::exists(keyFile())); // reading makes no key
  ASSERT_TRUE(p->protect(QStringLiteral("x")));
  EXPECT_FALSE(p->unprotect(sealed));
}

TEST(AesGcmSecretProtector, DamagedKeyIsKeptAsideAndReplaced) {
  // Five bytes cannot be a 32-byte key.
  writeBytes(keyFile(), "short");
  auto p = protector();
  const std::optional<QString> sealed = p->protect(QStringLiteral("tok"));
  ASSERT_TRUE(sealed);
  EXPECT_EQ(p->unprotect(*sealed), QStringLiteral("tok"));
  const QStringList aside = QDir(storageDir()).entryList({QStringLiteral("local_secret.key.unreadable-*")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readBytes(storageDir() + QLatin1Char('/') + aside[0]), QByteArray("short"));
}

TEST(AesGcmSecretProtector, ThreadsRacingForTheFirstKeyShareOne) {
  std::vector<std::shared_ptr<SecretProtector>> protectors;
  for (int i = 0; i < 8; ++i) protectors.push_back(protector()); // as separate program instances would
  // Sized before the threads start, so each one writes its own element without a lock or a
  // reallocation.
  std::vector<std::optional<QString>> sealed(protectors.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < protectors.size(); ++i)
    threads.emplace_back([&, i] { sealed[i] = protectors[i]->protect(QStringLiteral("secret-%1").arg(i)); });
  for (auto &t : threads) t.join();
  for (size_t i = 0; i < protectors.size(); ++i) {
    ASSERT_TRUE(sealed[i]);
    // One protector opens all eight values, which works only if every thread sealed with the same
    // key.
    EXPECT_EQ(protectors[0]->unprotect(*sealed[i]), QStringLiteral("secret-%1").arg(i));
  }
}

TEST(AesGcmSecretProtector, StorageServiceUsesItByDefaultWithTheKeyBesideTheData) {
  LocalStorageService storage;
  testenv::run(storage.saveSession(sampleSession()));
  EXPECT_TRUE(QFile::exists(keyFile()));
  // Reads the raw file, past the service, to see that the token is sealed on disk.
  const QByteArray file = readBytes(storageFile(QStringLiteral("session.json")));
  EXPECT_TRUE(file.contains("qsec1:aes256gcm:"));
  EXPECT_FALSE(file.contains("tok-SECRET-123"));
  EXPECT_EQ(testenv::run(storage.loadSession())->token, QStringLiteral("tok-SECRET-123"));
  EXPECT_EQ(storage.secrets().unprotect(*storage.secrets().protect(QStringLiteral("staff pw"))),
            QStringLiteral("staff pw"));
}

} // namespace
