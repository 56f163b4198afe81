// The workstation's local files: where they live, their exact form, protected
// tokens, offline accounts, unreadable files and overlapping saves.
#include "services/local_storage_service.h"

#include "support/fake_secret_protector.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString storageDir() { return testenv::appDataDir() + QStringLiteral("/Qor_Lab_ERP/windows11"); }

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

LabSession sampleSession(const QString &token = QStringLiteral("tok-SECRET-123")) {
  LabSession s;
  s.baseUrl = QStringLiteral("https://lab.example");
  s.token = token;
  s.workstationName = QStringLiteral("WIN11-FRONT");
  s.user.id = 7;
  s.user.email = QStringLiteral("ana@lab.example");
  s.lab.id = 3;
  s.lastSyncedAt = QStringLiteral("2026-12-15T09:30:00.000");
  return s;
}

class LocalStorageTest : public ::testing::Test {
protected:
  std::shared_ptr<FakeSecretProtector> fake = std::make_shared<FakeSecretProtector>();
  LocalStorageService storage{QStringLiteral("windows11"), fake};
};

TEST_F(LocalStorageTest, SessionRoundTripKeepsTokenOutOfFile) {
  testenv::run(storage.saveSession(sampleSession()));
  const QByteArray text = readBytes(storageDir() + QStringLiteral("/session.json"));
  EXPECT_FALSE(text.contains("tok-SECRET-123"));
  EXPECT_TRUE(text.contains("qsec1:fake:"));
  const std::optional<LabSession> back = testenv::run(storage.loadSession());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sampleSession());
}

} // namespace

namespace {
TEST_F(LocalStorageTest, PlainTokenWrittenEarlierLoadsAndIsProtectedAtNextSave) {
  Json j = sampleSession(QStringLiteral("plain-token-42")).toJson();
  writeBytes(storageDir() + QStringLiteral("/session.json"), dumpJson(j));
  const std::optional<LabSession> loaded = testenv::run(storage.loadSession());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->token, QStringLiteral("plain-token-42"));
  testenv::run(storage.saveSession(*loaded));
  EXPECT_FALSE(readBytes(storageDir() + QStringLiteral("/session.json")).contains("plain-token-42"));
  EXPECT_EQ(testenv::run(storage.loadSession())->token, QStringLiteral("plain-token-42"));
}
} // namespace
