#pragma once
// The workstation's local files: the saved sign-in, the local database, the
// offline queue, the last e-mail and the offline accounts, in one folder of
// the user's profile (<APPDATA>/Qor_Lab_ERP/<profileKey>).
//
// Every file operation runs on one serial background thread, in the order the
// calls were made, so the user-interface thread never waits for the disk and a
// read always sees the saves started before it. Each write replaces the whole
// file atomically (temporary file, flush, rename): a crash leaves the old file
// or the new one. When saves of one file pile up, only the latest-started one
// is written; the ones it supersedes complete with its outcome.
//
// Writers report failure by throwing StorageError; readers never fail.
#include "models/json.h"
#include "models/session.h"
#include "services/async_util.h"
#include "services/offline_queue_action.h"
#include "services/secret_protector.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SerialFileWriter;
class OfflineQueueFile;

// A local file could not be written (no access, disk full, a secret that could
// not be protected). what() names the file and the cause.
class StorageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class LocalStorageService {
public:
  static constexpr int kDefaultPasswordIterations = 310000;

  // `secrets` defaults to the platform's protector with its key beside the data.
  explicit LocalStorageService(QString profileKey = QStringLiteral("windows11"),
                               std::shared_ptr<SecretProtector> secrets = nullptr);
  ~LocalStorageService(); // waits for the writes already started
  LocalStorageService(const LocalStorageService &) = delete;
  LocalStorageService &operator=(const LocalStorageService &) = delete;

  QString profileKey() const { return m_profileKey; }

  // The protector used for the token; also for other secrets the store keeps
  // on disk (a queued staff password).
  SecretProtector &secrets() const { return *m_secrets; }

  // --- session.json ---------------------------------------------------------
  // Writes the session with its token in protected form; throws StorageError
  // (also when the token cannot be protected: it is never written in clear).
  QCoro::Task<> saveSession(LabSession session);
  // The saved session with its plain token, or nothing when there is no file,
  // it is unreadable, or its token is empty or cannot be turned back.
  QCoro::Task<std::optional<LabSession>> loadSession();
  QCoro::Task<> clearSession();

  // --- bootstrap_cache.json (the local database) ----------------------------
  QCoro::Task<> saveBootstrapCache(Json map);
  // `produce` runs on the writer thread, so the caller can hand in a cheap
  // snapshot of implicitly shared lists and have them turned into JSON off the
  // user-interface thread. It is not run at all when a later save supersedes
  // this one before it starts.
  QCoro::Task<> saveBootstrapCache(std::function<Json()> produce);
  // As above with the finished JSON text: `produce` runs on the writer thread
  // and returns the compact text of one object.
  QCoro::Task<> saveBootstrapCacheText(std::function<QByteArray()> produce);
  // As above with the text streamed to the file in pieces, in order, as
  // `produce` hands them to its sink (on the writer thread).
  QCoro::Task<>
  saveBootstrapCacheStreamed(std::function<void(const std::function<void(const QByteArray &)> &)> produce);
  QCoro::Task<std::optional<Json>> loadBootstrapCache();
  // The file's bytes as they are (nothing when missing or unreadable), for a
  // reader that parses a large database in parallel; read after the saves
  // started before it, like every read.
  QCoro::Task<std::optional<QByteArray>> loadBootstrapCacheText();
  // The same bytes handed to `use` on the writer thread, in the turn that
  // read them: a caller that parses them there saves a second trip between
  // threads (and a pool thread's start) before the records are ready. With
  // them comes a way to read the file again in that turn, for a caller that
  // gives the bytes' memory back as it reads them and then needs them whole.
  using Reread = std::function<std::optional<QByteArray>()>;
  QCoro::Task<> useBootstrapCacheText(std::function<void(std::optional<QByteArray>, const Reread &)> use);

  // --- offline_queue.json ---------------------------------------------------
  // Queue files have a writer thread of their own: they never wait behind a
  // local-database save.
  // Writes the whole queue (and folds its journal in).
  QCoro::Task<> savePendingQueue(QList<OfflineQueueAction> actions);
  QFuture<QString> startSavingPendingQueue(QList<OfflineQueueAction> actions);
  // One change of the queue, appended to its journal and synced: the action
  // (with its request id) put in place of the stored one or appended, or the
  // action of that request id dropped.
  QCoro::Task<> journalPut(OfflineQueueAction action);
  QCoro::Task<> journalDrop(QString requestId);
  // As the two above, without waiting; each returns the write in progress,
  // to be awaited later (or dropped). Calls made close together share one
  // write and one sync.
  QFuture<QString> startJournalLines(QByteArray lines);
  static QByteArray journalPutLine(const OfflineQueueAction &action);
  static QByteArray journalDropLine(const QString &requestId);
  // Never fails: missing, empty or malformed files give an empty list. A
  // journal left beside the queue is applied and folded in.
  QCoro::Task<QList<OfflineQueueAction>> loadPendingQueue();
  // offline_queue_ids.json: what the queue needs to know about records made
  // offline that the server has taken (written whole; an object). Null when
  // missing or unreadable.
  QCoro::Task<> saveQueueIdMap(Json map);
  QFuture<QString> startSavingQueueIdMap(const Json &map);
  // As above with the text made on the queue's thread when it gets to the write.
  QFuture<QString> startSavingQueueIdMap(std::function<QByteArray()> produce);
  QCoro::Task<std::optional<Json>> loadQueueIdMap();
  // Awaits a write started above; the wait counts as an operation in flight
  // (see operationsInFlight), so an owner going away lets it end first.
  QCoro::Task<QString> settle(QFuture<QString> write);
  // Waits for every queue write started so far.
  QCoro::Task<> settleQueueWrites();

  // --- last_user.json -------------------------------------------------------
  QCoro::Task<> saveLastEmail(QString email);
  QCoro::Task<std::optional<QString>> loadLastEmail();

  // --- offline_auth.json ----------------------------------------------------
  QCoro::Task<Json> loadOfflineAuthStore(); // an object, empty when unreadable
  // The entry for the e-mail (trimmed, any case) with the session's token in
  // plain text (empty when it cannot be turned back), or nothing.
  QCoro::Task<std::optional<Json>> getOfflineAccount(QString email);
  // Writes (or replaces, keeping its place) the e-mail's entry. New entries use
  // PBKDF2-HMAC-SHA256 with a random per-entry salt, marked by "password_kdf";
  // `salt` is the workstation's salt setting (empty: the build's default),
  // which stays part of the entry's salt. Tokens of every entry are written
  // protected. Throws StorageError.
  QCoro::Task<> saveOfflineAccount(QString email, QString salt, QString password, LabSession session);
  // Synchronous. Entries marked with "password_kdf" are checked by PBKDF2 with
  // their stored count; entries without it by hashPassword (older files).
  bool verifyOfflinePassword(const Json &entry, const QString &password) const;
  // The older verifier: SHA-256 of salt + ":" + password + ":" + salt as 64
  // lower-case hex digits. Kept so entries written before PBKDF2 still verify.
  static QString hashPassword(const QString &password, const QString &salt);
  // PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes with the salt's UTF-8
  // bytes, 32 bytes as 64 lower-case hex digits; empty when iterations < 1.
  static QString pbkdf2Hash(const QString &password, const QString &salt, int iterations);

  // Iteration count of new entries. Production keeps the default; tests lower
  // it so they stay fast (older entries keep verifying with their own count).
  void setPasswordIterations(int iterations) { m_passwordIterations = iterations; }
  int passwordIterations() const { return m_passwordIterations; }

  // --- files that could not be read -----------------------------------------
  // True from a load that found offline_queue.json (offline_auth.json)
  // present but unreadable until the file is moved aside or read well again.
  // Such a file is never overwritten: the next save first moves it aside
  // under a name with the time ("offline_queue.unreadable-<yyyyMMdd-HHmmss-zzz>.json"),
  // and setAsidePaths() lists every file moved aside so far. The store checks
  // the flag after loading and raises an alert.
  bool pendingQueueUnreadable() const;
  bool offlineAuthUnreadable() const;
  QStringList setAsidePaths() const;

  // --- the serial writer ----------------------------------------------------
  // Writes the bytes that `produce` returns to `path` atomically on the writer
  // thread; `produce` runs there too and may throw (the save then fails). The
  // latest-started write of a path wins; superseded writes are skipped and
  // complete with the outcome of the write that superseded them. Throws
  // StorageError on failure.
  QCoro::Task<> writeAtomicAsync(QString path, std::function<QByteArray()> produce);

  // Calls still waiting for the writer thread (counted until the caller has
  // been resumed), so an owner can let them end before it goes away.
  int operationsInFlight() const { return m_activity.value(); }

  // The folder of every local file of the workstation profile `profileKey`
  // (windowsTargetName of the profile's target), as an instance uses it.
  static QString dataFolderOf(const QString &profileKey);

private:
  QString rootDir() const;
  QString filePath(const QString &name) const; // creates the root folder
  QCoro::Task<> writeJson(QString name, std::function<Json()> produce);
  QCoro::Task<std::optional<Json>> readJsonMap(QString name);
  Json protectedSessionJson(const LabSession &session) const; // throws StorageError
  Json plainSessionJson(Json sessionJson) const;

  QString m_profileKey;
  std::shared_ptr<SecretProtector> m_secrets;
  int m_passwordIterations = kDefaultPasswordIterations;
  Async::ActivityCount m_activity;
  std::unique_ptr<OfflineQueueFile> m_queueFile;
  // Declared last so it is destroyed first: its destructor finishes the
  // writes already started while everything they use still exists.
  std::unique_ptr<SerialFileWriter> m_writer;
};
