// The workstation's local files: where they live, their exact form, the
// protected token, unreadable files and overlapping saves.
#include "services/local_storage_service.h"
#include "services/atomic_file.h"

#include "storage_test_util.h"
#include "support/fake_secret_protector.h"
#include "support/refused_writes.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

OfflineQueueAction queued(QString id, QString type, Json payload, QString createdAt) {
  OfflineQueueAction a;
  a.id = std::move(id);
  a.type = std::move(type);
  a.payload = std::move(payload);
  a.createdAt = std::move(createdAt);
  return a;
}

class LocalStorageTest : public ::testing::Test {
protected:
  std::shared_ptr<FakeSecretProtector> fake = std::make_shared<FakeSecretProtector>();
  LocalStorageService storage{QStringLiteral("windows11"), fake};
};

// --- where the files live ---------------------------------------------------

TEST_F(LocalStorageTest, RootFollowsAppDataThenUserProfileThenTheUsersFolders) {
  QTemporaryDir elsewhere;
  const QString config = elsewhere.path() + QStringLiteral("/config");
  const QString home = elsewhere.path() + QStringLiteral("/home");
  const QString cwd = elsewhere.path() + QStringLiteral("/cwd");
  QDir().mkpath(cwd);
  const QString previousCwd = QDir::currentPath();
  QDir::setCurrent(cwd);

  struct Case {
    const char *what;
    bool appData, userProfile, xdg, homeSet;
    QString expectedBase;
  };
  const Case cases[] = {
      {"APPDATA wins", true, true, true, true, testenv::appDataDir()},
      {"USERPROFILE without APPDATA", false, true, true, true, testenv::userProfileDir()},
#ifdef Q_OS_WIN
      // Windows has no stand-ins for its profile: the current folder is the
      // last resort whatever XDG_CONFIG_HOME and HOME say.
      {"configuration folder without either", false, false, true, true, cwd},
      {"~/.config without XDG_CONFIG_HOME", false, false, false, true, cwd},
#else
      {"configuration folder without either", false, false, true, true, config},
      {"~/.config without XDG_CONFIG_HOME", false, false, false, true, home + QStringLiteral("/.config")},
#endif
      {"current folder when nothing is known", false, false, false, false, cwd},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv a("APPDATA", c.appData ? std::optional(testenv::appDataDir().toUtf8()) : std::nullopt);
    ScopedEnv u("USERPROFILE", c.userProfile ? std::optional(testenv::userProfileDir().toUtf8()) : std::nullopt);
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg ? std::optional(config.toUtf8()) : std::nullopt);
    ScopedEnv h("HOME", c.homeSet ? std::optional(home.toUtf8()) : std::optional(QByteArray()));
    const QString expected =
        QDir(c.expectedBase).absolutePath() + QStringLiteral("/Qor_Lab_ERP/windows11/last_user.json");
    testenv::run(storage.saveLastEmail(QStringLiteral("a@b.c")));
    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
    QFile::remove(expected);
  }
  QDir::setCurrent(previousCwd);
}

TEST_F(LocalStorageTest, DeletedFolderIsMadeAgainAndMissingFilesReadEmpty) {
  testenv::run(storage.saveLastEmail(QStringLiteral("a@b.c")));
  ASSERT_TRUE(QDir(storageDir()).removeRecursively());
  EXPECT_FALSE(testenv::run(storage.loadSession()));
  EXPECT_FALSE(testenv::run(storage.loadBootstrapCache()));
  EXPECT_FALSE(testenv::run(storage.loadLastEmail()));
  EXPECT_TRUE(testenv::run(storage.loadPendingQueue()).isEmpty());
  EXPECT_TRUE(testenv::run(storage.loadOfflineAuthStore()).empty());
  EXPECT_FALSE(testenv::run(storage.getOfflineAccount(QStringLiteral("a@b.c"))));
  EXPECT_FALSE(storage.pendingQueueUnreadable());
  testenv::run(storage.saveSession(sampleSession()));
  EXPECT_TRUE(QFile::exists(storageFile(QStringLiteral("session.json"))));
}

#ifdef Q_OS_UNIX
// The folder holds the protected token and the offline accounts' verifiers:
// on a shared machine no other user may list it or read a file in it, also
// after the atomic replace of a file an older version left readable by all.
TEST_F(LocalStorageTest, TheDataFolderAndItsFilesAreTheOwnersAlone) {
  const QString appFolder = testenv::appDataDir() + QStringLiteral("/Qor_Lab_ERP");
  ASSERT_TRUE(QDir(appFolder).removeRecursively());
  storage.setPasswordIterations(50);
  const auto saveEverything = [&] {
    testenv::run(storage.saveSession(sampleSession()));
    testenv::run(storage.saveOfflineAccount(QStringLiteral("a@b.c"), QString(), QStringLiteral("pw"), sampleSession()));
    testenv::run(storage.savePendingQueue({queued("Q-1", "save_patient", Json::object(), "2026-01-01T10:00:00.000")}));
    testenv::run(storage.saveLastEmail(QStringLiteral("a@b.c")));
    testenv::run(storage.saveBootstrapCache(Json{{"patients", Json::array()}}));
  };
  const auto modeOf = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  for (const bool olderLaxFiles : {false, true}) {
    SCOPED_TRACE(olderLaxFiles ? "replacing files readable by all" : "a new folder");
    if (olderLaxFiles) {
      for (const QString &name : QDir(storageDir()).entryList(QDir::Files))
        ::chmod(QFile::encodeName(storageFile(name)).constData(), 0644);
      ::chmod(QFile::encodeName(storageDir()).constData(), 0755);
    }
    saveEverything();
    EXPECT_EQ(modeOf(storageDir()), 0700);
    if (!olderLaxFiles) {
      EXPECT_EQ(modeOf(appFolder), 0700) << "made by the program, so its own too";
    }
    const QStringList files = QDir(storageDir()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 5) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : files) EXPECT_EQ(modeOf(storageFile(name)), 0600) << name.toStdString();
  }
}
#endif

// --- exact file forms -------------------------------------------------------

TEST_F(LocalStorageTest, FilesAreCompactJsonWithTheirKeysInOrder) {
  const OfflineQueueAction action =
      queued(QStringLiteral("Q-1765791000000"), QStringLiteral("create_patient"),
             Json::parse(R"({"z":1,"a":{"y":2.0,"b":null}})"), QStringLiteral("2026-12-15T09:30:00.000"));
  testenv::run(storage.savePendingQueue({action, action}));
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("offline_queue.json"))),
            QByteArray(R"([{"id":"Q-1765791000000","type":"create_patient","payload":{"z":1,"a":{"y":2.0,"b":null}},)"
                       R"("created_at":"2026-12-15T09:30:00.000"},{"id":"Q-1765791000000","type":"create_patient",)"
                       R"("payload":{"z":1,"a":{"y":2.0,"b":null}},"created_at":"2026-12-15T09:30:00.000"}])"));

  testenv::run(storage.saveLastEmail(QStringLiteral("  Ana.Rao@Lab.Example \t")));
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("last_user.json"))), QByteArray(R"({"email":"ana.rao@lab.example"})"));
  EXPECT_EQ(testenv::run(storage.loadLastEmail()), QStringLiteral("ana.rao@lab.example"));

  const Json cache = Json::parse(R"({"patients":[{"id":-5}],"lab":{"name":"X"},"amount":12.50,"count":3})");
  testenv::run(storage.saveBootstrapCache(cache));
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("bootstrap_cache.json"))), dumpJson(cache));
  EXPECT_EQ(testenv::run(storage.loadBootstrapCache()), cache);

  testenv::run(storage.saveSession(sampleSession()));
  const Json session = parseJson(readBytes(storageFile(QStringLiteral("session.json"))));
  EXPECT_EQ(keysOf(session), keysOf(sampleSession().toJson()));
}

TEST_F(LocalStorageTest, QueueReadsObjectsInOrderAndSkipsOthers) {
  writeBytes(
      storageFile(QStringLiteral("offline_queue.json")),
      R"([{"id":"Q-1","type":"a","payload":{"k":1},"created_at":"t1"},42,{"id":"Q-2","type":"b","payload":[1]}])");
  const QList<OfflineQueueAction> actions = testenv::run(storage.loadPendingQueue());
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0], queued("Q-1", "a", Json::parse(R"({"k":1})"), "t1"));
  EXPECT_EQ(actions[1], queued("Q-2", "b", Json::object(), ""));
  EXPECT_FALSE(storage.pendingQueueUnreadable());
}

TEST_F(LocalStorageTest, EmptyOrMissingValuesReadAsNothing) {
  struct Case {
    const char *file;
    QByteArray content;
  };
  const Case sessions[] = {
      {"session.json", dumpJson(sampleSession(QString()).toJson())},
      {"session.json", R"({"base_url":"https://lab.example","user":{}})"},
      {"session.json", "  \n"},
      {"session.json", "[1,2]"},
      {"session.json", "{\"token\":\"t\xff\"}"},
  };
  for (const Case &c : sessions) {
    SCOPED_TRACE(c.content.toStdString());
    writeBytes(storageFile(QString::fromLatin1(c.file)), c.content);
    EXPECT_FALSE(testenv::run(storage.loadSession()));
  }
  writeBytes(storageFile(QStringLiteral("last_user.json")), R"({"email":""})");
  EXPECT_FALSE(testenv::run(storage.loadLastEmail()));
  writeBytes(storageFile(QStringLiteral("bootstrap_cache.json")), "not json");
  EXPECT_FALSE(testenv::run(storage.loadBootstrapCache()));
}

// --- the token on disk ------------------------------------------------------

TEST_F(LocalStorageTest, SessionRoundTripKeepsTokenOutOfFile) {
  testenv::run(storage.saveSession(sampleSession()));
  const QByteArray text = readBytes(storageFile(QStringLiteral("session.json")));
  EXPECT_FALSE(text.contains("tok-SECRET-123"));
  EXPECT_TRUE(text.contains("qsec1:fake:"));
  const std::optional<LabSession> back = testenv::run(storage.loadSession());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sampleSession());
}

TEST_F(LocalStorageTest, PlainTokenWrittenEarlierLoadsAndIsProtectedAtNextSave) {
  writeBytes(storageFile(QStringLiteral("session.json")),
             dumpJson(sampleSession(QStringLiteral("plain-token-42")).toJson()));
  const std::optional<LabSession> loaded = testenv::run(storage.loadSession());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->token, QStringLiteral("plain-token-42"));
  testenv::run(storage.saveSession(*loaded));
  EXPECT_FALSE(readBytes(storageFile(QStringLiteral("session.json"))).contains("plain-token-42"));
  EXPECT_EQ(testenv::run(storage.loadSession())->token, QStringLiteral("plain-token-42"));
}

TEST_F(LocalStorageTest, TokenThatCannotBeTurnedBackCountsAsNoSession) {
  Json j = sampleSession().toJson();
  j["token"] = "qsec1:dpapi:AAAA"; // protected on another system
  writeBytes(storageFile(QStringLiteral("session.json")), dumpJson(j));
  EXPECT_FALSE(testenv::run(storage.loadSession()));
}

TEST_F(LocalStorageTest, FailedProtectionFailsTheSaveAndKeepsTheOldFile) {
  testenv::run(storage.saveSession(sampleSession(QStringLiteral("first"))));
  const QByteArray before = readBytes(storageFile(QStringLiteral("session.json")));
  fake->failProtect = true;
  EXPECT_NE(failureOf(storage.saveSession(sampleSession(QStringLiteral("second")))), "");
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("session.json"))), before);
  EXPECT_FALSE(readBytes(storageFile(QStringLiteral("session.json"))).contains("second"));
}

TEST_F(LocalStorageTest, ClearSessionDeletesTheFileAfterEarlierSaves) {
  auto save = storage.saveSession(sampleSession());
  auto clear = storage.clearSession();
  testenv::run(std::move(save));
  testenv::run(std::move(clear));
  EXPECT_FALSE(QFile::exists(storageFile(QStringLiteral("session.json"))));
  EXPECT_FALSE(testenv::run(storage.loadSession()));
  testenv::run(storage.clearSession()); // nothing to delete is fine
}

TEST_F(LocalStorageTest, WriteErrorsReachTheCaller) {
  // A folder where the file should be: the rename over it fails.
  QDir().mkpath(storageFile(QStringLiteral("last_user.json")) + QStringLiteral("/blocker"));
  const std::string failure = failureOf(storage.saveLastEmail(QStringLiteral("a@b.c")));
  EXPECT_EQ(failure,
            "Could not save the last e-mail used to sign in on this computer: a folder of that name is in the way.");
}

// --- unreadable queue file --------------------------------------------------

TEST_F(LocalStorageTest, UnreadableQueueFileIsMovedAsideBeforeTheNextSave) {
  testenv::fixClock(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5, 120)));
  const QByteArray broken[] = {R"([{"id":"Q-1","type":"a","payload":{})", R"({"id":"Q-1"})", "\xff\xfe[]"};
  for (const QByteArray &content : broken) {
    SCOPED_TRACE(content.toStdString());
    writeBytes(storageFile(QStringLiteral("offline_queue.json")), content);
    EXPECT_TRUE(testenv::run(storage.loadPendingQueue()).isEmpty());
    EXPECT_TRUE(storage.pendingQueueUnreadable());

    const OfflineQueueAction fresh =
        queued(QStringLiteral("Q-9"), QStringLiteral("b"), Json::object(), QStringLiteral("t"));
    testenv::run(storage.savePendingQueue({fresh}));
    EXPECT_FALSE(storage.pendingQueueUnreadable());
    ASSERT_FALSE(storage.setAsidePaths().isEmpty());
    const QString aside = storage.setAsidePaths().last();
    EXPECT_TRUE(aside.startsWith(storageFile(QStringLiteral("offline_queue.unreadable-20261215-093005-120"))))
        << aside.toStdString();
    EXPECT_EQ(readBytes(aside), content);
    EXPECT_EQ(testenv::run(storage.loadPendingQueue()), QList<OfflineQueueAction>{fresh});
  }
  const QStringList aside = storage.setAsidePaths();
  EXPECT_EQ(QSet<QString>(aside.begin(), aside.end()).size(), 3);
}

// The replay records each outcome as one journal line beside the queue file;
// a read applies the journal, a whole write (and a read) folds it back in.
TEST_F(LocalStorageTest, QueueJournalLinesAreAppliedInOrderAndFoldedIntoTheFile) {
  OfflineQueueAction a = queued("Q-1", "create_sample", {{"n", 1}}, "t1");
  OfflineQueueAction b = queued("Q-2", "create_branch", {{"n", 2}}, "t2");
  a.requestId = QStringLiteral("ka");
  b.requestId = QStringLiteral("kb");
  testenv::run(storage.savePendingQueue({a, b}));
  OfflineQueueAction a2 = a;
  a2.payload = {{"n", 10}};
  OfflineQueueAction c = queued("Q-3", "save_income", {{"n", 3}}, "t3");
  c.requestId = QStringLiteral("kc");
  testenv::run(storage.journalPut(a2));
  testenv::run(storage.journalDrop(QStringLiteral("kb")));
  testenv::run(storage.journalPut(c));
  // A crash in the middle of an append leaves a torn last line.
  QFile journal(storageFile(QStringLiteral("offline_queue.journal")));
  ASSERT_TRUE(journal.open(QIODevice::Append));
  journal.write("{\"drop\":\"k");
  journal.close();

  const QList<OfflineQueueAction> read = testenv::run(storage.loadPendingQueue());
  EXPECT_EQ(read, (QList<OfflineQueueAction>{a2, c}));
  EXPECT_FALSE(QFile::exists(storageFile(QStringLiteral("offline_queue.journal")))) << "folded in by the read";
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("offline_queue.json"))),
            QByteArray(R"([{"id":"Q-1","type":"create_sample","payload":{"n":10},"request_id":"ka","created_at":"t1"},)"
                       R"({"id":"Q-3","type":"save_income","payload":{"n":3},"request_id":"kc","created_at":"t3"}])"));
}

// A journal that is there but cannot be read (a folder in its way here; on
// Windows, a handle that does not share reading) makes the queue unreadable.
// It used to be passed over: the queue read without its changes, and the
// next whole write removed the journal, and with it the changes, for good.
TEST_F(LocalStorageTest, AJournalThatCannotBeReadMakesTheQueueUnreadable) {
  const OfflineQueueAction kept = queued("Q-1", "create_sample", {{"n", 1}}, "t1");
  testenv::run(storage.savePendingQueue({kept}));
  const QByteArray file = readBytes(storageFile(QStringLiteral("offline_queue.json")));
  ASSERT_TRUE(QDir().mkpath(storageFile(QStringLiteral("offline_queue.journal/held"))));

  EXPECT_TRUE(testenv::run(storage.loadPendingQueue()).isEmpty());
  EXPECT_TRUE(storage.pendingQueueUnreadable());
  testenv::run(storage.savePendingQueue({}));
  const QStringList aside = storage.setAsidePaths();
  ASSERT_EQ(aside.size(), 2) << "the queue and its journal, together";
  EXPECT_EQ(readBytes(aside[0]), file);
  EXPECT_TRUE(QFileInfo(aside[1]).isDir());
  EXPECT_TRUE(QFileInfo::exists(aside[1] + QStringLiteral("/held")));
}

TEST_F(LocalStorageTest, QueueFileThatReadsWellAgainIsOverwrittenNormally) {
  writeBytes(storageFile(QStringLiteral("offline_queue.json")), "[");
  testenv::run(storage.loadPendingQueue());
  writeBytes(storageFile(QStringLiteral("offline_queue.json")), "[]"); // mended by hand
  testenv::run(storage.loadPendingQueue());
  EXPECT_FALSE(storage.pendingQueueUnreadable());
  testenv::run(storage.savePendingQueue({}));
  EXPECT_TRUE(storage.setAsidePaths().isEmpty());
}

// --- overlapping saves ------------------------------------------------------

// Holds the writer thread until released, so saves pile up behind it.
struct WriterGate {
  std::atomic<bool> open{false};
  std::atomic<bool> entered{false};
  void block(LocalStorageService &storage, std::optional<QCoro::Task<>> &task) {
    task.emplace(storage.writeAtomicAsync(storageFile(QStringLiteral("gate.bin")), [this] {
      entered = true;
      while (!open) QThread::yieldCurrentThread();
      return QByteArray("gate");
    }));
    ASSERT_TRUE(testenv::waitUntil([this] { return entered.load(); }));
  }
};

TEST_F(LocalStorageTest, LaterStartedSaveWinsAndSupersededProducersNeverRun) {
  WriterGate gate;
  std::optional<QCoro::Task<>> gateTask;
  gate.block(storage, gateTask);

  std::atomic<int> produced{0};
  QThread *producerThread = nullptr;
  auto saveOf = [&](int n) {
    return storage.saveBootstrapCache(std::function<Json()>([&, n] {
      ++produced;
      producerThread = QThread::currentThread();
      return Json{{"version", n}};
    }));
  };
  auto first = saveOf(1);
  auto second = saveOf(2);
  auto third = saveOf(3);
  gate.open = true;
  testenv::run(std::move(*gateTask));
  testenv::run(std::move(first));
  testenv::run(std::move(second));
  testenv::run(std::move(third));

  EXPECT_EQ(readBytes(storageFile(QStringLiteral("bootstrap_cache.json"))), QByteArray(R"({"version":3})"));
  EXPECT_EQ(produced.load(), 1);
  EXPECT_NE(producerThread, QThread::currentThread()); // serialised off the caller's thread
}

TEST_F(LocalStorageTest, SupersededSaveSharesTheOutcomeOfTheSaveThatReplacedIt) {
  WriterGate gate;
  std::optional<QCoro::Task<>> gateTask;
  gate.block(storage, gateTask);
  auto first = storage.saveBootstrapCache(Json{{"version", 1}});
  auto second =
      storage.saveBootstrapCache(std::function<Json()>([]() -> Json { throw std::runtime_error("disk full"); }));
  gate.open = true;
  testenv::run(std::move(*gateTask));
  EXPECT_EQ(failureOf(std::move(first)), "disk full");
  EXPECT_EQ(failureOf(std::move(second)), "disk full");
}

TEST_F(LocalStorageTest, ReadsSeeTheSavesStartedBeforeThem) {
  const OfflineQueueAction action =
      queued(QStringLiteral("Q-1"), QStringLiteral("a"), Json::object(), QStringLiteral("t"));
  for (int round = 0; round < 20; ++round) {
    auto save = storage.savePendingQueue(QList<OfflineQueueAction>(round % 3, action));
    const QList<OfflineQueueAction> loaded = testenv::run(storage.loadPendingQueue());
    EXPECT_EQ(loaded.size(), round % 3);
    testenv::run(std::move(save));
  }
}

// A file that something else has open for a moment (a virus scanner, a
// backup, a reader of this program) is still replaced: Windows refuses to
// rename over a file that is open without delete sharing, as QFile opens
// every file, so the save tries again until the file is let go.
TEST_F(LocalStorageTest, AFileHeldOpenForAMomentIsStillReplaced) {
  testenv::run(storage.saveBootstrapCache(Json{{"saved", 1}}));
  QFile reader(storageFile(QStringLiteral("bootstrap_cache.json")));
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  QTimer::singleShot(150, &reader, [&reader] { reader.close(); });
  EXPECT_NO_THROW(testenv::run(storage.saveBootstrapCache(Json{{"saved", 2}})));
  EXPECT_EQ(readBytes(storageFile(QStringLiteral("bootstrap_cache.json"))), QByteArray(R"({"saved":2})"));
  EXPECT_EQ(QDir(storageDir()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

// A reader beside the writer (the cases' servers read the program's files
// while it writes them) always finds the file, old or new, whole. On Windows
// the rename over the file holds the new one without read-and-delete
// sharing for a moment; a reader that does not share deleting was refused
// then and took the file for missing.
TEST_F(LocalStorageTest, AFileBeingReplacedIsAlwaysThereForAReader) {
  const QString path = storageFile(QStringLiteral("offline_queue_ids.json"));
  QDir().mkpath(storageDir());
  ASSERT_EQ(AtomicFile::replace(path, [](QFileDevice &f) { return f.write("0") == 1; }), QString());
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  QStringList seen;
  std::thread reader([&] {
    while (!done) {
      const AtomicFile::Contents got = AtomicFile::readWhole(path);
      ++reads;
      if (got.kind != AtomicFile::Contents::read || got.bytes.isEmpty() || got.bytes.size() > 3)
        seen << QStringLiteral("kind %1, %2 bytes").arg(int(got.kind)).arg(got.bytes.size());
      // Room for the writer: a file held open is not renamed over.
      QThread::msleep(1);
    }
  });
  for (int i = 1; i <= 100 || reads < 100; ++i) {
    const QByteArray text = QByteArray::number(i % 1000);
    AtomicFile::replace(path, [&text](QFileDevice &f) { return f.write(text) == text.size(); });
  }
  done = true;
  reader.join();
  EXPECT_EQ(seen, QStringList());
}

TEST_F(LocalStorageTest, OverlappingSavesNeverLeaveHalfAFileOrTemporaries) {
  std::vector<QCoro::Task<>> saves;
  for (int n = 0; n < 40; ++n) {
    Json big = Json::object();
    big["n"] = n;
    big["rows"] = Json::array();
    for (int i = 0; i < 2000; ++i) big["rows"].push_back(Json{{"id", i}, {"name", "patient name"}});
    saves.push_back(storage.saveBootstrapCache(big));
  }
  for (auto &s : saves) testenv::run(std::move(s));
  const std::optional<Json> last = testenv::run(storage.loadBootstrapCache());
  ASSERT_TRUE(last);
  EXPECT_EQ(asInt(jsonAt(*last, "n")), 39);
  EXPECT_EQ(QDir(storageDir()).entryList(QDir::Files), QStringList{QStringLiteral("bootstrap_cache.json")});
}

} // namespace

// --- a disk that takes no more ------------------------------------------------

#ifdef Q_OS_UNIX
namespace {

// Every file the program replaces, each with a save of new content.
struct FileSave {
  const char *file;
  std::function<QCoro::Task<>(LocalStorageService &)> save;
};
QList<FileSave> fileSaves() {
  const QByteArray big(20000, 'b'); // beyond the device's buffer of 16 KiB
  return {
      {"session.json",
       [](LocalStorageService &s) { return s.saveSession(sampleSession(QStringLiteral("new-token"))); }},
      {"bootstrap_cache.json",
       [](LocalStorageService &s) {
         return s.saveBootstrapCache(Json{{"patients", Json::array()}});
       }},
      {"bootstrap_cache.json",
       [big](LocalStorageService &s) { return s.saveBootstrapCacheText([big] { return "{\"x\":\"" + big + "\"}"; }); }},
      {"bootstrap_cache.json",
       [](LocalStorageService &s) {
         return s.saveBootstrapCacheStreamed([](const std::function<void(const QByteArray &)> &sink) {
           sink("{\"patients\":");
           sink("[]}");
         });
       }},
      {"offline_auth.json",
       [](LocalStorageService &s) {
         return s.saveOfflineAccount(QStringLiteral("ana@lab.example"), {}, QStringLiteral("pw"), sampleSession());
       }},
      {"last_user.json", [](LocalStorageService &s) { return s.saveLastEmail(QStringLiteral("new@lab.example")); }},
      {"offline_queue.json",
       [](LocalStorageService &s) {
         return s.savePendingQueue({queued("Q-2", "delete_income", {{"income_id", 2}}, "t")});
       }},
      {"offline_queue_ids.json",
       [](LocalStorageService &s) {
         return s.saveQueueIdMap(Json{{"patient", {{"-1", 5}}}});
       }},
  };
}

// What each file holds before the save that cannot go through.
void writeOldFiles() {
  for (const char *name : {"session.json", "bootstrap_cache.json", "offline_auth.json", "last_user.json",
                           "offline_queue.json", "offline_queue_ids.json"})
    writeBytes(storageFile(QString::fromLatin1(name)), QByteArray("{\"old\":\"") + name + "\"}");
}

void expectFailureInLabWords(const std::string &failure, const char *reason) {
  EXPECT_EQ(failure.rfind("Could not save the ", 0), 0u) << failure;
  EXPECT_NE(failure.find(reason), std::string::npos) << failure;
  EXPECT_EQ(failure.find('/'), std::string::npos) << "no machine path: " << failure;
}

} // namespace

// Mend: with the disk refusing more bytes, a save of a few kilobytes went
// into the device's buffer, commit() failed to write it out and still
// renamed the empty temporary file over the old one (offline_auth.json 921
// -> 0 bytes, no error). Every file the program replaces keeps its old
// content whole, and the save fails with its reason and no path.
TEST_F(LocalStorageTest, ASaveTheDiskRefusesKeepsTheOldFileWhole) {
  storage.setPasswordIterations(1);
  for (const FileSave &f : fileSaves()) {
    SCOPED_TRACE(f.file);
    writeOldFiles();
    const QByteArray before = readBytes(storageFile(QString::fromLatin1(f.file)));
    std::string failure;
    {
      FileSizeLimit full(8);
      failure = failureOf(f.save(storage));
    }
    expectFailureInLabWords(failure, "larger than this computer allows");
    EXPECT_EQ(readBytes(storageFile(QString::fromLatin1(f.file))), before);
    EXPECT_EQ(QDir(storageDir()).entryList(QDir::Files | QDir::Hidden).size(), 6) << "no temporary file is left";
  }
}
#endif

#ifdef __linux__
// The same on a disk that is really full: a 64 KiB tmpfs over the data
// folder, filled to its last byte (skipped where this user may not mount).
TEST_F(LocalStorageTest, ASaveOnAFullDiskKeepsTheOldFileWholeLinux) {
  storage.setPasswordIterations(1);
  for (const FileSave &f : fileSaves()) {
    SCOPED_TRACE(f.file);
    writeOldFiles();
    const QByteArray before = readBytes(storageFile(QString::fromLatin1(f.file)));
    FullTinyDisk disk(storageDir());
    if (!disk.full()) GTEST_SKIP() << "cannot mount a small filesystem here";
    expectFailureInLabWords(failureOf(f.save(storage)), "the disk is full");
    EXPECT_EQ(disk.bytesOf(QString::fromLatin1(f.file)), before);
  }
}
#endif
