// Offline accounts: the entry's form, its verifier (PBKDF2 for new entries,
// the older single SHA-256 still read), protected tokens and unreadable files.
#include "services/local_storage_service.h"
#include "services/crypto_library.h"

#include "config/build_settings.h"
#include "storage_test_util.h"
#include "support/fake_secret_protector.h"

#include <gtest/gtest.h>

using namespace storagetest;

namespace {

// Fixture for the offline account tests. Checks go two ways: through the service, which hands
// entries back with the token plain, and through storedEntry(), which shows what is really on
// disk.
class OfflineAccountsTest : public ::testing::Test {
protected:
  // A count of 16 keeps each key derivation quick. It also ends up in the stored mark, which the
  // tests compare as "pbkdf2-sha256:16", so changing it here means changing it there.
  OfflineAccountsTest() { storage.setPasswordIterations(16); }

  // Reads the entry straight from the file, past the service, so its token is still in protected
  // form. The save must have been run to its end first, or the file may not hold the entry yet.
  Json storedEntry(const std::string &key) {
    return jsonAt(parseJson(readBytes(storageFile(QStringLiteral("offline_auth.json")))), key);
  }

  // Declared before storage because members are initialised in this order and storage is built
  // from it. The test keeps its own pointer so that it can make protection fail later, on a
  // service already in use.
  std::shared_ptr<FakeSecretProtector> fake = std::make_shared<FakeSecretProtector>();
  LocalStorageService storage{QStringLiteral("windows11"), fake};
};

// Fixed digests pin both formulas. Verifiers already on disk can only be checked by deriving them
// again, so a change that alters a digest here would lock out existing accounts.
TEST(OfflinePasswordHash, OlderFormulaAndPbkdf2MatchKnownValues) {
  EXPECT_EQ(LocalStorageService::hashPassword(QStringLiteral("secret pass"), QStringLiteral("QDX_PEPR_1849")),
            QStringLiteral("e0a39da869fc7d2934e4bc9db87ae9c0ec99ac53e4197bb4a4dd7009e4e0e7cd"));
  // Characters outside ASCII in password and salt pin the way text is turned into bytes before
  // hashing.
  EXPECT_EQ(LocalStorageService::hashPassword(QStringLiteral("p\u20b9ss"), QStringLiteral("s\u00e4lt")),
            QStringLiteral("9f89666385d5d4eb09bc6f739cdd5e1caa92424a6719d483efd3f9ecac84dd1c"));
  // The same input and digest as the first pbkdf2Sha256WithQt check below: the two ways must
  // agree, or an entry made by one could not be verified by the other.
  EXPECT_EQ(LocalStorageService::pbkdf2Hash(QStringLiteral("password"), QStringLiteral("salt"), 2),
            QStringLiteral("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"));
  // A count of zero gives an empty result instead of some weak hash; the Qt derivation below keeps
  // the same rule.
  EXPECT_EQ(LocalStorageService::pbkdf2Hash(QStringLiteral("password"), QStringLiteral("salt"), 0), QString());
  // Without libcrypto the program derives the same verifiers itself; 40
  // bytes take a second block.
  EXPECT_EQ(CryptoLibrary::pbkdf2Sha256WithQt("password", "salt", 2, 32).toHex(),
            "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
  // SHA-256 yields 32 bytes a block, so the last 8 of these 40 come from block two, cut short.
  EXPECT_EQ(
      CryptoLibrary::pbkdf2Sha256WithQt("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40)
          .toHex(),
      "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
  EXPECT_EQ(CryptoLibrary::pbkdf2Sha256WithQt("password", "salt", 0, 32), QByteArray());
}

TEST_F(OfflineAccountsTest, EntryIsKeyedByTrimmedLowerCaseEmailWithKeysInOrder) {
  // The clock is fixed so that last_online_login can be compared exactly, down to its 250
  // milliseconds.
  testenv::fixClock(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0, 250)));
  testenv::run(storage.saveOfflineAccount(QStringLiteral("  Ana.Rao@Lab.EXAMPLE "), QString(), QStringLiteral("pw"),
                                          sampleSession()));
  const Json entry = storedEntry("ana.rao@lab.example");
  // Compares the order of the keys as well as their names, so a new or moved field shows up here.
  EXPECT_EQ(keysOf(entry), (std::vector<std::string>{"email", "password_hash", "salt", "session", "last_online_login",
                                                     "password_kdf"}));
  EXPECT_EQ(entry["email"], "ana.rao@lab.example");
  EXPECT_EQ(entry["last_online_login"], "2026-12-15T09:30:00.250");
  EXPECT_EQ(entry["password_kdf"], "pbkdf2-sha256:16");
  EXPECT_EQ(keysOf(entry["session"]), keysOf(sampleSession().toJson()));
  // Empty workstation salt: the build's default stays part of the entry's salt.
  const QString salt = asStr(entry["salt"]);
  // Only the start can be compared: what follows the colon differs from entry to entry.
  EXPECT_TRUE(salt.startsWith(BuildSettings::defaultOfflineSalt() + QLatin1Char(':'))) << salt.toStdString();
  // 32 bytes of derived key written as 64 hex digits.
  EXPECT_EQ(asStr(entry["password_hash"]).size(), 64);

  // The lookup has to trim and lower-case what was typed just as the save did, or the key would
  // not be found.
  for (const char *typed : {"ana.rao@lab.example", " ANA.RAO@LAB.EXAMPLE\t"}) {
    const std::optional<Json> found = testenv::run(storage.getOfflineAccount(QString::fromLatin1(typed)));
    ASSERT_TRUE(found) << typed;
    EXPECT_EQ(LabSession::fromJson((*found)["session"]), sampleSession());
  }
  EXPECT_FALSE(testenv::run(storage.getOfflineAccount(QStringLiteral("other@lab.example"))));
}

TEST_F(OfflineAccountsTest, EachEntryGetsItsOwnSaltAndVerifiesOnlyTheExactPassword) {
  testenv::run(storage.saveOfflineAccount(QStringLiteral("a@lab.example"), QStringLiteral("WS-1"),
                                          QStringLiteral("pass word"), sampleSession()));
  testenv::run(storage.saveOfflineAccount(QStringLiteral("b@lab.example"), QStringLiteral("WS-1"),
                                          QStringLiteral("pass word"), sampleSession()));
  const Json a = storedEntry("a@lab.example"), b = storedEntry("b@lab.example");
  // Password and workstation salt are the same for both accounts, so the difference can only come
  // from the part each entry adds after "WS-1:". Equal passwords therefore don't show as equal
  // verifiers in the file.
  EXPECT_NE(a["salt"], b["salt"]);
  EXPECT_NE(a["password_hash"], b["password_hash"]);
  EXPECT_TRUE(asStr(a["salt"]).startsWith(QStringLiteral("WS-1:")));

  const Json entry = *testenv::run(storage.getOfflineAccount(QStringLiteral("a@lab.example")));
  struct Case {
    const char *password;
    bool ok;
  };
  // Unlike the e-mail, the password is taken as typed: a space at either end or a change of case
  // makes it a different one.
  for (const Case &c : {Case{"pass word", true}, Case{"pass word ", false}, Case{" pass word", false}, Case{"", false},
                        Case{"Pass word", false}}) {
    EXPECT_EQ(storage.verifyOfflinePassword(entry, QString::fromLatin1(c.password)), c.ok) << '"' << c.password << '"';
  }
}

TEST_F(OfflineAccountsTest, OlderEntriesVerifyByTheirFormulaAndAreUpgradedAtTheNextSave) {
  // The older form hashes once with a salt shared by all its entries, which is why the same
  // verifier can serve both accounts below.
  const QString oldHash = LocalStorageService::hashPassword(QStringLiteral("pw"), QStringLiteral("QDX_PEPR_1849"));
  Json old = Json::object();
  old["email"] = "ana@lab.example";
  old["password_hash"] = jsonText(oldHash);
  old["salt"] = "QDX_PEPR_1849";
  old["session"] = sampleSession(QStringLiteral("plain-old-token")).toJson();
  old["last_online_login"] = "2026-01-01T08:00:00.000";
  Json store = Json::object();
  store["ana@lab.example"] = old;
  store["zed@lab.example"] = old;
  store["zed@lab.example"]["email"] = "zed@lab.example";
  writeBytes(storageFile(QStringLiteral("offline_auth.json")), dumpJson(store));

  const Json entry = *testenv::run(storage.getOfflineAccount(QStringLiteral("ana@lab.example")));
  // A token without the protected form's prefix is passed through as it stands, so older files
  // stay readable.
  EXPECT_EQ(asStr(entry["session"]["token"]), QStringLiteral("plain-old-token"));
  // The entry has no password_kdf, and that absence is what selects the older formula.
  EXPECT_TRUE(storage.verifyOfflinePassword(entry, QStringLiteral("pw")));
  EXPECT_FALSE(storage.verifyOfflinePassword(entry, QStringLiteral("pw ")));

  // Entries without a salt fall back to the default; an empty verifier never matches.
  Json noSalt = old;
  // This holds only while the default salt equals the one the old verifier was made with; another
  // default would shut out entries stored without a salt.
  noSalt.erase("salt");
  EXPECT_TRUE(storage.verifyOfflinePassword(noSalt, QStringLiteral("pw")));
  Json nullSalt = old;
  nullSalt["salt"] = nullptr;
  EXPECT_TRUE(storage.verifyOfflinePassword(nullSalt, QStringLiteral("pw")));
  Json noHash = old;
  noHash["password_hash"] = "";
  // Both sides are empty here, so a bare comparison of texts could take them for a match.
  EXPECT_FALSE(storage.verifyOfflinePassword(noHash, QStringLiteral("")));

  // The next online sign-in rewrites the entry in the new form, in its place,
  // and protects the plain token of the entry it did not touch.
  testenv::run(storage.saveOfflineAccount(QStringLiteral("ana@lab.example"), QString(), QStringLiteral("pw"),
                                          sampleSession(QStringLiteral("new-token"))));
  const QByteArray file = readBytes(storageFile(QStringLiteral("offline_auth.json")));
  EXPECT_EQ(keysOf(parseJson(file)), (std::vector<std::string>{"ana@lab.example", "zed@lab.example"}));
  const Json upgraded = storedEntry("ana@lab.example");
  EXPECT_TRUE(jsonHas(upgraded, "password_kdf"));
  EXPECT_NE(asStr(upgraded["password_hash"]), oldHash);
  EXPECT_TRUE(storage.verifyOfflinePassword(upgraded, QStringLiteral("pw")));
  EXPECT_FALSE(file.contains("plain-old-token"));
  EXPECT_FALSE(file.contains("new-token"));
  // Only the token of this entry was rewritten. Its password was not at hand during the other
  // account's sign-in, so its verifier stays in the older form and must still work.
  const Json zed = *testenv::run(storage.getOfflineAccount(QStringLiteral("zed@lab.example")));
  EXPECT_EQ(asStr(zed["session"]["token"]), QStringLiteral("plain-old-token"));
  EXPECT_TRUE(storage.verifyOfflinePassword(zed, QStringLiteral("pw")));
}

TEST_F(OfflineAccountsTest, TamperedOrUnknownVerifierMarksNeverVerify) {
  testenv::run(
      storage.saveOfflineAccount(QStringLiteral("a@lab.example"), QString(), QStringLiteral("pw"), sampleSession()));
  const Json entry = storedEntry("a@lab.example");
  // In turn: a zero count, a negative one, one that is no number, an unknown scheme and an empty
  // mark. Each is refused even though the password is right.
  for (const char *mark : {"pbkdf2-sha256:0", "pbkdf2-sha256:-5", "pbkdf2-sha256:x", "scrypt:16", ""}) {
    Json changed = entry;
    changed["password_kdf"] = mark;
    EXPECT_FALSE(storage.verifyOfflinePassword(changed, QStringLiteral("pw"))) << mark;
  }
  // Older entries may fall back to the default salt, but a marked entry can't: its salt had a part
  // of its own that no default can supply.
  Json noSalt = entry;
  noSalt.erase("salt");
  EXPECT_FALSE(storage.verifyOfflinePassword(noSalt, QStringLiteral("pw")));
}

TEST_F(OfflineAccountsTest, ProductionCountIsAtLeast310000) {
  // A service of its own, because the fixture's has its count lowered to 16. Both use the same
  // folder, so storedEntry() finds the entry.
  LocalStorageService production{QStringLiteral("windows11"), fake};
  testenv::run(
      production.saveOfflineAccount(QStringLiteral("a@lab.example"), QString(), QStringLiteral("pw"), sampleSession()));
  const Json entry = storedEntry("a@lab.example");
  // The comparison is exact, so raising the production count means changing this line too.
  EXPECT_EQ(entry["password_kdf"], "pbkdf2-sha256:310000");
  EXPECT_TRUE(production.verifyOfflinePassword(entry, QStringLiteral("pw")));
}

TEST_F(OfflineAccountsTest, TokenIsProtectedInTheFileAndReadBackPlain) {
  testenv::run(
      storage.saveOfflineAccount(QStringLiteral("a@lab.example"), QString(), QStringLiteral("pw"), sampleSession()));
  const QByteArray file = readBytes(storageFile(QStringLiteral("offline_auth.json")));
  EXPECT_FALSE(file.contains("tok-SECRET-123"));
  EXPECT_TRUE(asStr(storedEntry("a@lab.example")["session"]["token"]).startsWith(FakeSecretProtector::prefix()));
  const Json entry = *testenv::run(storage.getOfflineAccount(QStringLiteral("a@lab.example")));
  EXPECT_EQ(asStr(entry["session"]["token"]), QStringLiteral("tok-SECRET-123"));

  // A token that cannot be turned back reads as empty.
  Json store = parseJson(file);
  store["a@lab.example"]["session"]["token"] = "qsec1:dpapi:AAAA";
  writeBytes(storageFile(QStringLiteral("offline_auth.json")), dumpJson(store));
  // The account itself is still found and only its token is lost, whereas loadSession() reports no
  // session at all in that case.
  EXPECT_EQ(asStr((*testenv::run(storage.getOfflineAccount(QStringLiteral("a@lab.example"))))["session"]["token"]),
            QString());
}

TEST_F(OfflineAccountsTest, FailedProtectionLeavesTheAccountsFileAsItWas) {
  testenv::run(
      storage.saveOfflineAccount(QStringLiteral("a@lab.example"), QString(), QStringLiteral("pw"), sampleSession()));
  const QByteArray before = readBytes(storageFile(QStringLiteral("offline_auth.json")));
  // Switched on only after the first save, so that there is a good file to lose.
  fake->failProtect = true;
  EXPECT_NE(failureOf(storage.saveOfflineAccount(QStringLiteral("b@lab.example"), QString(), QStringLiteral("pw"),
                                                 sampleSession(QStringLiteral("other-token")))),
            "");
  // Byte for byte the same: the failed save neither added the new account nor rewrote the old one.
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("offline_auth.json"))), before);
}

TEST_F(OfflineAccountsTest, UnreadableAccountsFileIsKeptAsideAndReplacedByTheNewEntry) {
  writeBytes(storageFile(QStringLiteral("offline_auth.json")), R"({"a@lab.example": {"email": )");
  // Reading yields an empty store and raises the flag. The broken file is moved aside by the save
  // that follows.
  EXPECT_TRUE(testenv::run(storage.loadOfflineAuthStore()).empty());
  EXPECT_TRUE(storage.offlineAuthUnreadable());
  testenv::run(
      storage.saveOfflineAccount(QStringLiteral("b@lab.example"), QString(), QStringLiteral("pw"), sampleSession()));
  EXPECT_FALSE(storage.offlineAuthUnreadable());
  ASSERT_EQ(storage.setAsidePaths().size(), 1);
  EXPECT_TRUE(storage.setAsidePaths()[0].contains(QStringLiteral("/offline_auth.unreadable-")));
  // The cut-off text is kept exactly, so whatever it still holds can be recovered by hand.
  EXPECT_EQ(readBytes(storage.setAsidePaths()[0]), QByteArray(R"({"a@lab.example": {"email": )"));
  EXPECT_EQ(keysOf(testenv::run(storage.loadOfflineAuthStore())), std::vector<std::string>{"b@lab.example"});
}

TEST_F(OfflineAccountsTest, SignInsCloseTogetherKeepBothEntries) {
  auto first =
      storage.saveOfflineAccount(QStringLiteral("a@lab.example"), QString(), QStringLiteral("pw"), sampleSession());
  auto second =
      storage.saveOfflineAccount(QStringLiteral("b@lab.example"), QString(), QStringLiteral("pw"), sampleSession());
  testenv::run(std::move(first));
  testenv::run(std::move(second));
  EXPECT_EQ(keysOf(testenv::run(storage.loadOfflineAuthStore())),
            (std::vector<std::string>{"a@lab.example", "b@lab.example"}));
}

} // namespace
