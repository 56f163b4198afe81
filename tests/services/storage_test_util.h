/*
 * Gives the storage tests raw access to the files beside the service under test, a ready-made
 * session and scoped environment changes. Paths start from the test environment's data directory,
 * so readBytes and writeBytes reach the same files as the service. The session's default token is
 * the text that tests search for in those files. Tasks run to their end through testenv::run.
 */
#pragma once
// Small helpers shared by the local storage tests.
#include "models/json.h"
#include "models/session.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace storagetest {

inline QString storageDir() { return testenv::appDataDir() + QStringLiteral("/Qor_Lab_ERP/windows11"); }
inline QString storageFile(const QString &name) { return storageDir() + QLatin1Char('/') + name; }

// A missing or unreadable file gives the same empty array as an empty file.
inline QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves just this helper, so the calling test goes on after
// a failed open.
inline void writeBytes(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

inline std::vector<std::string> keysOf(const Json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

inline LabSession sampleSession(const QString &token = QStringLiteral("tok-SECRET-123")) {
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

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
  // Whether the variable was set is recorded apart from its value, so one that was set but empty
  // is restored as empty and not removed.
  ScopedEnv(const char *name, std::optional<QByteArray> value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
    if (m_had) m_old = qgetenv(name);
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      qputenv(m_name, m_old);
    } else {
      qunsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  // The pointer is kept, not the text, so the name must outlive this object; a string literal
  // does.
  const char *m_name;
  bool m_had;
  QByteArray m_old;
};

// Runs a task and gives the text of the StorageError it ends with (empty when
// it succeeds).
template <typename Task> std::string failureOf(Task task) {
  try {
    testenv::run(std::move(task));
  } catch (const std::exception &e) {
    return e.what();
  }
  return {};
}

} // namespace storagetest
