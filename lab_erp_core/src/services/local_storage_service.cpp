/*
 * Turns sessions, queue actions and JSON maps into files of one profile folder and back, with the
 * disk work done on background threads. A call builds its path, hands a lambda to m_writer or, for
 * the two queue files, to m_queueFile, and awaits the future. A write's future carries a failure
 * text, empty on success, which the saving coroutines turn into StorageError. Work on one file
 * goes through one writer, so a read follows the saves queued before it. Session tokens pass
 * through m_secrets in both directions, and offline passwords are kept as derived verifiers.
 */
#include "services/local_storage_service.h"

#include "config/build_settings.h"
#include "models/clock.h"
#include "models/fast_json.h"
#include "models/text_util.h"
#include "services/platform/user_folders.h"
#include "services/crypto_library.h"
#include "services/offline_queue_file.h"
#include "services/serial_file_writer.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <atomic>
#include <numeric>

namespace {

const QString kSessionFile = QStringLiteral("session.json");
const QString kBootstrapFile = QStringLiteral("bootstrap_cache.json");
const QString kQueueFile = QStringLiteral("offline_queue.json");
const QString kQueueIdsFile = QStringLiteral("offline_queue_ids.json");
const QString kLastUserFile = QStringLiteral("last_user.json");
const QString kOfflineAuthFile = QStringLiteral("offline_auth.json");

// The marker of entries whose verifier is PBKDF2: "pbkdf2-sha256:<count>".
constexpr const char *kKdfKey = "password_kdf";
// The iteration count follows the prefix, so an entry made with the default count holds
// "pbkdf2-sha256:310000".
const QString kKdfPrefix = QStringLiteral("pbkdf2-sha256:");
// Sixteen bytes become 32 hex digits in the stored salt; with a workstation salt "abc" the entry's
// salt is "abc:" and those digits, 36 characters.
constexpr int kEntrySaltBytes = 16;

QString normalisedEmail(const QString &email) { return unicodeTrim(email).toLower(); }

// What reading one of our files found.
struct ReadResult {
  // The four outcomes are kept apart because readAuthStore treats a broken file differently from a
  // missing or empty one; the map readers fold all but parsed into nothing. A default-made result
  // means missing.
  enum Kind { missing, empty, parsed, broken } kind = missing;
  Json value; // when parsed
};

// Runs on the writer thread. Creates the folder as every access does, so a
// folder deleted while the program runs is made again.
ReadResult readFile(const QString &path) {
  SerialFileWriter::makePrivateFolder(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) return {ReadResult::broken, {}};
  const QByteArray bytes = file.readAll();
  // readAll gives back whatever it got before an error, so the error is checked before the bytes
  // are used; a partial file must not pass for a whole one.
  if (file.error() != QFileDevice::NoError) return {ReadResult::broken, {}};
  // A file of nothing but white space counts as empty, not broken, so an account store in that
  // state is not marked unreadable.
  if (unicodeTrim(QString::fromUtf8(bytes)).isEmpty()) return {ReadResult::empty, {}};
  try {
    // Parse errors arrive as exceptions and end in the catch below, so malformed text becomes a
    // broken result instead of leaving the writer's task as an exception.
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd());
    return {ReadResult::parsed, std::move(value)};
  } catch (...) {
    return {ReadResult::broken, {}};
  }
}

QString hexOf(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

// Gives two hex digits for each random byte, so the text is twice as long as the count asked for.
QString randomHex(int bytes) {
  QByteArray buffer(bytes, Qt::Uninitialized);
  CryptoLibrary::fillRandom(buffer.data(), size_t(bytes));
  return hexOf(buffer);
}

// Texts compared without an early exit, so the time taken says nothing about
// how much of a verifier matched.
bool sameText(const QString &a, const QString &b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  // The loop indexes both arrays by the size of x, so unequal sizes must end here. It is also how
  // an empty hash from pbkdf2Hash fails against a stored verifier.
  if (x.size() != y.size()) return false;
  volatile unsigned char differ = 0;
  // XOR gives a non-zero value where two bytes differ ('a' and 'b' give 3) and OR keeps it to the
  // end. The volatile accumulator keeps the compiler from ending the loop at the first difference.
  for (qsizetype i = 0; i < x.size(); ++i) differ = differ | (x[i] ^ y[i]);
  return differ == 0;
}

} // namespace

// --- OfflineQueueAction -------------------------------------------------------

OfflineQueueAction OfflineQueueAction::fromJson(const Json &j) {
  OfflineQueueAction a;
  a.id = asStr(jsonAt(j, "id"));
  a.type = asStr(jsonAt(j, "type"));
  a.payload = asMap(jsonAt(j, "payload"));
  a.labId = asNullableInt(jsonAt(j, "lab_id"));
  a.userId = asNullableInt(jsonAt(j, "user_id"));
  a.localId = asNullableInt(jsonAt(j, "local_id"));
  // A value of another type is ignored and the member keeps its default, so a damaged field does
  // not cost the rest of the action.
  if (jsonAt(j, "local_item_ids").is_object()) a.localItemIds = jsonAt(j, "local_item_ids");
  a.requestId = asStr(jsonAt(j, "request_id"));
  a.createdAt = asStr(jsonAt(j, "created_at"));
  return a;
}

// Counterpart of fromJson: both must use the same keys, or a field is lost when the queue is
// reloaded. Optional fields that are not set are left out rather than written as null.
Json OfflineQueueAction::toJson() const {
  Json j = Json::object();
  j["id"] = jsonText(id);
  j["type"] = jsonText(type);
  // The file holds an object here whatever the member holds, so a payload that is null or a list
  // is stored as an empty object.
  j["payload"] = payload.is_object() ? payload : Json::object();
  if (labId) j["lab_id"] = *labId;
  if (userId) j["user_id"] = *userId;
  if (localId) j["local_id"] = *localId;
  if (localItemIds.is_object()) j["local_item_ids"] = localItemIds;
  if (!requestId.isEmpty()) j["request_id"] = jsonText(requestId);
  j["created_at"] = jsonText(createdAt);
  return j;
}

// --- LocalStorageService ------------------------------------------------------

LocalStorageService::LocalStorageService(QString profileKey, std::shared_ptr<SecretProtector> secrets)
    : m_profileKey(std::move(profileKey)), m_secrets(std::move(secrets)),
      m_queueFile(std::make_unique<OfflineQueueFile>()), m_writer(std::make_unique<SerialFileWriter>()) {
  if (!m_secrets) {
    // The key lives beside the data; the folder is looked up at each use.
    m_secrets = SecretProtector::createPlatformDefault([this] { return rootDir(); });
  }
}

// Defined here because the header only forward-declares the two writer classes, and unique_ptr
// needs their full types to delete them.
LocalStorageService::~LocalStorageService() = default;

QString LocalStorageService::rootDir() const { return dataFolderOf(m_profileKey); }

// Takes the first base folder that is not empty, in the order shown, and ends at the current
// directory. With APPDATA as "D:/Data" and the key "windows11" the result is
// "D:/Data/Qor_Lab_ERP/windows11". Nothing is cached: each call looks at the environment again.
QString LocalStorageService::dataFolderOf(const QString &profileKey) {
  QString base = UserFolders::environmentFolder("APPDATA");
  if (base.isEmpty()) base = UserFolders::environmentFolder("USERPROFILE");
  if (base.isEmpty()) base = UserFolders::appDataFallback();
  if (base.isEmpty()) base = QDir::currentPath();
  return QDir::cleanPath(base + QStringLiteral("/Qor_Lab_ERP/") + profileKey);
}

QString LocalStorageService::filePath(const QString &name) const { return rootDir() + QLatin1Char('/') + name; }

// The parameters are taken by value because the coroutine goes on after the caller's expression
// has ended; references could dangle across the co_await.
QCoro::Task<> LocalStorageService::writeAtomicAsync(QString path, std::function<QByteArray()> produce) {
  // The scope lives in the coroutine's frame, so the call stays counted across the suspension and
  // until the coroutine has finished, whether it returns or throws.
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done =
      m_writer->write(path, [produce = std::move(produce)]() -> std::optional<QByteArray> { return produce(); });
  // The writer reports failure as text, not as an exception; an empty text means the file was
  // written.
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

// Not a coroutine itself: the path is settled on the calling thread, while building the JSON and
// dumping it to text both happen inside the producer on the writer thread. QCoro tasks start at
// once, so the write is queued before this returns, even if the caller awaits it later.
QCoro::Task<> LocalStorageService::writeJson(QString name, std::function<Json()> produce) {
  return writeAtomicAsync(filePath(name), [produce = std::move(produce)] { return dumpJson(produce()); });
}

// Gives the parsed object, or nothing for a missing, empty or broken file and for valid JSON that
// is not an object, such as a list. Callers cannot tell these cases apart.
QCoro::Task<std::optional<Json>> LocalStorageService::readJsonMap(QString name) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(name);
  QFuture<std::optional<Json>> pending = m_writer->run<std::optional<Json>>([path]() -> std::optional<Json> {
    ReadResult r = readFile(path);
    if (r.kind == ReadResult::parsed && r.value.is_object()) return std::move(r.value);
    return std::nullopt;
  });
  std::optional<Json> map = co_await pending;
  co_return map;
}

// Starts from the session's full JSON and overwrites its token with the protected form. A failed
// protection throws before any text is produced, so the clear token does not reach the file.
Json LocalStorageService::protectedSessionJson(const LabSession &session) const {
  Json j = session.toJson();
  const std::optional<QString> token = m_secrets->protect(session.token);
  if (!token) throw StorageError("Could not protect the sign-in token; it was not saved");
  j["token"] = jsonText(*token);
  return j;
}

// Works on its own copy, so the caller's JSON stays as stored. A token that cannot be turned back
// becomes an empty string and the other session fields are kept, whereas loadSession gives up the
// whole session in that case.
Json LocalStorageService::plainSessionJson(Json sessionJson) const {
  if (!sessionJson.is_object()) return sessionJson;
  const QString stored = asStr(jsonAt(sessionJson, "token"));
  const std::optional<QString> plain = m_secrets->unprotect(stored);
  sessionJson["token"] = jsonText(plain.value_or(QString()));
  return sessionJson;
}

// --- session.json ---------------------------------------------------------------

QCoro::Task<> LocalStorageService::saveSession(LabSession session) {
  // Protection runs on the writer thread with the rest of the write.
  return writeJson(kSessionFile, [this, session = std::move(session)] { return protectedSessionJson(session); });
}

QCoro::Task<std::optional<LabSession>> LocalStorageService::loadSession() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kSessionFile);
  // The lambda holds its own share of the protector and the path by value, so it does not depend
  // on this object's members while it runs.
  std::shared_ptr<SecretProtector> secrets = m_secrets;
  QFuture<std::optional<LabSession>> pending =
      m_writer->run<std::optional<LabSession>>([path, secrets]() -> std::optional<LabSession> {
        ReadResult r = readFile(path);
        if (r.kind != ReadResult::parsed || !r.value.is_object()) return std::nullopt;
        const std::optional<QString> token = secrets->unprotect(asStr(jsonAt(r.value, "token")));
        // A session without a usable token cannot sign anyone in, so both a failed unprotect and
        // an empty token count as no saved session.
        if (!token || token->isEmpty()) return std::nullopt;
        LabSession s = LabSession::fromJson(r.value);
        // fromJson has taken the protected text from the file; it must be replaced, or the caller
        // would get the stored form as its token.
        s.token = *token;
        return s;
      });
  std::optional<LabSession> session = co_await pending;
  co_return session;
}

// Queues a write whose producer gives no bytes at all, which is different from an empty byte
// array. Going through the writer keeps the clearing in order with saves of the session started
// earlier.
QCoro::Task<> LocalStorageService::clearSession() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done = m_writer->write(filePath(kSessionFile), [] { return std::optional<QByteArray>(); });
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

// --- bootstrap_cache.json ---------------------------------------------------------

QCoro::Task<> LocalStorageService::saveBootstrapCache(Json map) {
  return writeJson(kBootstrapFile, [map = std::move(map)] { return map; });
}

QCoro::Task<> LocalStorageService::saveBootstrapCache(std::function<Json()> produce) {
  return writeJson(kBootstrapFile, std::move(produce));
}

QCoro::Task<> LocalStorageService::saveBootstrapCacheText(std::function<QByteArray()> produce) {
  return writeAtomicAsync(filePath(kBootstrapFile), std::move(produce));
}

QCoro::Task<> LocalStorageService::saveBootstrapCacheStreamed(
    std::function<void(const std::function<void(const QByteArray &)> &)> produce) {
  // Does not go through writeAtomicAsync because that one needs the whole text in a single array;
  // here the producer hands over piece after piece. The count and the failure handling are the
  // same.
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done = m_writer->writeStreamed(filePath(kBootstrapFile), std::move(produce));
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

QCoro::Task<std::optional<Json>> LocalStorageService::loadBootstrapCache() { return readJsonMap(kBootstrapFile); }

namespace {
// Reads `size` bytes of the open `file` into `into`, a large file in shares
// on the thread pool, each through a handle of its own: the copy from the
// system's cache and the first touch of each page of the buffer are spread
// over the cores instead of taken one page after another. Gives how many
// bytes were read, `size` only when every share was whole; `file` is left
// where one read of it would leave it.
qint64 readInShares(QFile &file, const QString &path, char *into, qint64 size) {
  // 16 MiB, or 16,777,216 bytes; a smaller file is read in one go through the handle already open.
  constexpr qint64 kShared = qint64(16) << 20;
  // Byte n of the file goes to byte n of the buffer, so shares with separate ranges write to
  // separate memory and need no lock. A read may give less than asked, hence the loop; the
  // returned count shows any shortfall.
  auto readRange = [into](QFile &from, qint64 begin, qint64 end) {
    if (!from.seek(begin)) return qint64(0);
    qint64 at = begin;
    while (at < end) {
      const qint64 n = from.read(into + at, end - at);
      if (n <= 0) break;
      at += n;
    }
    return at - begin;
  };
  // Between one and eight shares, by the number of cores; with a single one the pool is not used.
  const int parts = size < kShared ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
  if (parts == 1) return readRange(file, 0, size);
  QList<int> shares(parts);
  std::iota(shares.begin(), shares.end(), 0);
  std::atomic<qint64> got{0};
  QtConcurrent::blockingMap(shares, [&](int k) {
    const qint64 begin = size / parts * k;
    // The last share takes the remainder of the division. For 16,777,219 bytes in 4 parts the
    // first three read 4,194,304 bytes each and the last 4,194,307.
    const qint64 end = k + 1 == parts ? size : size / parts * (k + 1);
    // A QFile has one position, so threads sharing the handle would move it under each other.
    QFile share(path);
    // A share that cannot be opened adds nothing to the total, which then falls short of the size
    // and makes the caller read the file again.
    if (share.open(QIODevice::ReadOnly)) got += readRange(share, begin, end);
  });
  // The shares left this handle at the start. Moving it to the end after a full read lets the
  // caller's atEnd test work as it does after a plain read.
  file.seek(got == size ? size : 0);
  return got;
}

// The bootstrap file's bytes (nothing when missing or unreadable), read on
// the calling thread into one buffer of the file's size.
std::optional<QByteArray> readBootstrapFile(const QString &path) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Spare capacity after the bytes lets a fast parser read the buffer in
  // place instead of copying the whole database first.
  constexpr qsizetype kParserPadding = 64;
  // The size is taken once and everything below relies on it; the check after the read catches a
  // file that has changed since.
  const qint64 size = file.size();
  // A file of a megabyte or more gets room for one large page more than it
  // needs, so that its large pages lie whole inside the buffer.
  constexpr qint64 kLargePage = qint64(2) << 20;
  QByteArray bytes;
  // Reserving before the resize gets the memory in one allocation with the slack behind the data.
  // A 3 MiB file asks for 3,145,728 + 64 + 2,097,152 = 5,242,944 bytes; below 1 MiB just the 64
  // are added.
  bytes.reserve(qsizetype(size) + kParserPadding + (size >= kLargePage / 2 ? kLargePage : 0));
  bytes.resize(qsizetype(size));
  preferLargePages(bytes.constData(), std::size_t(bytes.capacity()));
  populatePages(bytes.data(), std::size_t(size));
  const qint64 got = readInShares(file, path, bytes.data(), size);
  // Covers errors on this handle; a failure inside a share shows up as a short count instead.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  // A file that shrank gives fewer bytes than its size. One that grew from 100 to 120 bytes gives
  // the full 100 but is not at its end, so both tests are needed.
  if (got != size || !file.atEnd()) {
    // The file changed while it was read: take what it holds now.
    file.seek(0);
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
  }
  return bytes;
}
} // namespace

// Hands the bytes over without parsing them, so an empty file gives an empty array and malformed
// text comes back as it is; the caller has to judge both.
QCoro::Task<std::optional<QByteArray>> LocalStorageService::loadBootstrapCacheText() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kBootstrapFile);
  QFuture<std::optional<QByteArray>> pending =
      m_writer->run<std::optional<QByteArray>>([path] { return readBootstrapFile(path); });
  std::optional<QByteArray> text = co_await pending;
  co_return text;
}

QCoro::Task<>
LocalStorageService::useBootstrapCacheText(std::function<void(std::optional<QByteArray>, const Reread &)> use) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kBootstrapFile);
  // The second argument refers to this lambda's own path, so `use` must not keep it for later: it
  // is valid only until `use` returns. Other work for this writer waits meanwhile.
  QFuture<void> pending = m_writer->run<void>([path, use = std::move(use)] {
    // Still on the writer thread, so no write of the file comes in between.
    use(readBootstrapFile(path), [&path] { return readBootstrapFile(path); });
  });
  co_await pending;
}

// --- offline_queue.json -----------------------------------------------------------

QFuture<QString> LocalStorageService::startSavingPendingQueue(QList<OfflineQueueAction> actions) {
  // The list moves into the producer and is turned into JSON there, not in this call. Since the
  // whole array is written, an action absent from the list is gone from the file; an empty list
  // writes an empty array.
  return m_queueFile->writeWhole(filePath(kQueueFile), [actions = std::move(actions)] {
    Json list = Json::array();
    for (const OfflineQueueAction &a : actions) list.push_back(a.toJson());
    return dumpJson(list);
  });
}

QCoro::Task<> LocalStorageService::savePendingQueue(QList<OfflineQueueAction> actions) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done = startSavingPendingQueue(std::move(actions));
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

// One record with the action under "put". The closing newline separates records, so several lines
// can be joined and passed to startJournalLines in one call.
QByteArray LocalStorageService::journalPutLine(const OfflineQueueAction &action) {
  Json line = Json::object();
  line["put"] = action.toJson();
  return dumpJson(line) + '\n';
}

// Names the action by its request id, not by its "id" field, so an action without a request id
// cannot be singled out by this record.
QByteArray LocalStorageService::journalDropLine(const QString &requestId) {
  Json line = Json::object();
  line["drop"] = jsonText(requestId);
  return dumpJson(line) + '\n';
}

// Takes the path of the queue file itself, the same one that writeWhole and read are given, so the
// three agree on which journal is meant.
QFuture<QString> LocalStorageService::startJournalLines(QByteArray lines) {
  return m_queueFile->append(filePath(kQueueFile), std::move(lines));
}

QCoro::Task<> LocalStorageService::journalPut(OfflineQueueAction action) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  // The line is built before the first suspension, on the calling thread, so it holds the action
  // as it was at the time of the call.
  QFuture<QString> done = startJournalLines(journalPutLine(action));
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

QCoro::Task<> LocalStorageService::journalDrop(QString requestId) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done = startJournalLines(journalDropLine(requestId));
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

QCoro::Task<QList<OfflineQueueAction>> LocalStorageService::loadPendingQueue() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kQueueFile);
  QFuture<OfflineQueueFile::Read> pending = m_queueFile->read(path);
  const OfflineQueueFile::Read r = co_await pending;
  QList<OfflineQueueAction> actions;
  // Elements that are not objects are skipped one by one, so a single bad element does not lose
  // the rest of the queue. They are missing from the result only; the folding below writes the
  // array as it was read.
  if (r.kind == OfflineQueueFile::Read::parsed)
    for (const Json &element : r.actions)
      if (element.is_object()) actions.append(OfflineQueueAction::fromJson(element));
  // A load writes to the disk only when there was a journal to fold in. The list to return is
  // already built, so the outcome of that write does not change it.
  if (r.kind == OfflineQueueFile::Read::parsed && r.hadJournal) {
    // Fold the journal into the array now, so the file is whole again.
    QFuture<QString> folded = m_queueFile->writeWhole(path, dumpJson(r.actions));
    co_await folded; // a failure leaves the journal, which the next read applies again
  }
  co_return actions;
}

// The text is made here on the calling thread, so the caller may change its map afterwards; the
// overload below puts that work off.
QFuture<QString> LocalStorageService::startSavingQueueIdMap(const Json &map) {
  return m_queueFile->writeWholeFirst(filePath(kQueueIdsFile), dumpJson(map));
}

QFuture<QString> LocalStorageService::startSavingQueueIdMap(std::function<QByteArray()> produce) {
  return m_queueFile->writeWholeFirst(filePath(kQueueIdsFile), std::move(produce));
}

QCoro::Task<> LocalStorageService::saveQueueIdMap(Json map) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  QFuture<QString> done = startSavingQueueIdMap(map);
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

QCoro::Task<std::optional<Json>> LocalStorageService::loadQueueIdMap() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kQueueIdsFile);
  // Runs on the queue's writer, not on m_writer, because the saves of this file go there; on the
  // other thread the read could overtake them.
  QFuture<std::optional<Json>> pending = m_queueFile->run<std::optional<Json>>([path]() -> std::optional<Json> {
    ReadResult r = readFile(path);
    if (r.kind == ReadResult::parsed && r.value.is_object()) return std::move(r.value);
    return std::nullopt;
  });
  std::optional<Json> map = co_await pending;
  co_return map;
}

// Gives the failure text back instead of throwing, so the caller must look at it; empty means
// success.
QCoro::Task<QString> LocalStorageService::settle(QFuture<QString> write) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString failure = co_await write;
  co_return failure;
}

QCoro::Task<> LocalStorageService::settleQueueWrites() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  // An empty task works as a barrier: the queue's thread runs its work in order, so this one ends
  // after the writes queued before it. Their failures are not reported here.
  QFuture<bool> done = m_queueFile->run<bool>([] { return true; });
  co_await done;
}

// --- last_user.json ---------------------------------------------------------------

QCoro::Task<> LocalStorageService::saveLastEmail(QString email) {
  Json j = Json::object();
  // Stored in normalised form, so loading gives the trimmed, lower-case address and not the text
  // as typed.
  j["email"] = jsonText(normalisedEmail(email));
  return writeJson(kLastUserFile, [j = std::move(j)] { return j; });
}

QCoro::Task<std::optional<QString>> LocalStorageService::loadLastEmail() {
  QCoro::Task<std::optional<Json>> reading = readJsonMap(kLastUserFile);
  const std::optional<Json> map = co_await std::move(reading);
  if (!map) co_return std::nullopt;
  co_return asNullableStr(jsonAt(*map, "email"));
}

// --- offline_auth.json ------------------------------------------------------------

namespace {
// Runs on the writer thread: the account store as it stands on disk, marking
// a present but unreadable file so that the next write moves it aside.
Json readAuthStore(const QString &path, SerialFileWriter *writer) {
  ReadResult r = readFile(path);
  // Valid JSON of the wrong type counts as unreadable too. Starting from an empty object without
  // the mark would let the next save replace a file whose accounts were not taken over.
  if (r.kind == ReadResult::broken || (r.kind == ReadResult::parsed && !r.value.is_object())) {
    writer->markUnreadable(path);
    return Json::object();
  }
  // Missing, empty and well-read files all withdraw a mark left by an earlier read, so
  // offlineAuthUnreadable reflects the latest one.
  writer->clearUnreadable(path);
  return r.kind == ReadResult::parsed ? std::move(r.value) : Json::object();
}
} // namespace

QCoro::Task<Json> LocalStorageService::loadOfflineAuthStore() {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kOfflineAuthFile);
  // A plain pointer is enough: the task runs on this very writer, whose destructor finishes the
  // started work before it goes.
  SerialFileWriter *writer = m_writer.get();
  QFuture<Json> pending = m_writer->run<Json>([path, writer] { return readAuthStore(path, writer); });
  Json store = co_await pending;
  co_return store;
}

QCoro::Task<std::optional<Json>> LocalStorageService::getOfflineAccount(QString email) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kOfflineAuthFile);
  const std::string key = normalisedEmail(email).toStdString();
  SerialFileWriter *writer = m_writer.get();
  QFuture<std::optional<Json>> pending =
      m_writer->run<std::optional<Json>>([this, path, key, writer]() -> std::optional<Json> {
        const Json store = readAuthStore(path, writer);
        const Json &found = jsonAt(store, key);
        // An entry of any other type than an object is treated like an unknown e-mail.
        if (!found.is_object()) return std::nullopt;
        Json copy = found;
        // An empty session stays empty: the sign-in tells it apart as corrupted.
        if (jsonAt(copy, "session").is_object() && !copy["session"].empty())
          copy["session"] = plainSessionJson(copy["session"]);
        return copy;
      });
  std::optional<Json> entry = co_await pending;
  co_return entry;
}

QCoro::Task<> LocalStorageService::saveOfflineAccount(QString email, QString salt, QString password,
                                                      LabSession session) {
  const Async::ActivityCount::Scope running = m_activity.scope();
  const QString path = filePath(kOfflineAuthFile);
  const QString key = normalisedEmail(email);
  const QString workstationSalt = salt.isEmpty() ? BuildSettings::defaultOfflineSalt() : salt;
  // The count and the login time are fixed at the call, so a later setPasswordIterations or a wait
  // in the writer's queue does not change what this sign-in records.
  const int iterations = m_passwordIterations;
  const QString loginTime = Clock::nowIso();
  SerialFileWriter *writer = m_writer.get();
  // Read, merge and write happen in one step on the writer thread, so two
  // sign-ins close together cannot drop each other's entry; for the same
  // reason this write is never skipped.
  auto produce = [this, path, key, workstationSalt, password, session = std::move(session), iterations, loginTime,
                  writer]() -> std::optional<QByteArray> {
    // Read inside the write's own turn and not before it, so the accounts merged below are those
    // of the latest finished save.
    Json store = readAuthStore(path, writer);
    // The workstation's salt stays part of every entry's salt; the random part
    // makes each entry's verifier its own.
    const QString entrySalt = workstationSalt + QLatin1Char(':') + randomHex(kEntrySaltBytes);
    // The derivation runs on the writer thread, so the high count does not hold up the caller. It
    // uses the complete entry salt, the same text stored under "salt" and used again by
    // verifyOfflinePassword.
    const QString hash = pbkdf2Hash(password, entrySalt, iterations);
    // Throwing makes the whole save fail, so no entry with an empty verifier gets written.
    if (hash.isEmpty()) throw StorageError("Could not compute the offline password verifier");
    Json entry = Json::object();
    entry["email"] = jsonText(key);
    entry["password_hash"] = jsonText(hash);
    entry["salt"] = jsonText(entrySalt);
    entry["session"] = protectedSessionJson(session);
    entry["last_online_login"] = jsonText(loginTime);
    // The count travels with the entry, so changing the setting later leaves this verifier
    // checkable.
    entry[kKdfKey] = jsonText(kKdfPrefix + QString::number(iterations));
    store[key.toStdString()] = std::move(entry);
    // Entries written before tokens were protected are protected now too.
    for (auto &[name, other] : store.items()) {
      (void)name;
      if (!other.is_object() || !jsonAt(other, "session").is_object()) continue;
      Json &s = other["session"];
      const QString token = asStr(jsonAt(s, "token"));
      // Skips tokens already protected, among them the one just added above; protecting them again
      // would need two steps to undo.
      if (token.isEmpty() || SecretProtector::isProtected(token)) continue;
      const std::optional<QString> sealed = m_secrets->protect(token);
      // One token that cannot be protected fails the save for all accounts, the new one included;
      // a partly converted store is not written.
      if (!sealed) throw StorageError("Could not protect a stored sign-in token; the offline accounts were not saved");
      s["token"] = jsonText(*sealed);
    }
    return dumpJson(store);
  };
  QFuture<QString> done = m_writer->write(path, std::move(produce), /*skippable=*/false);
  const QString failure = co_await done;
  if (!failure.isEmpty()) throw StorageError(failure.toStdString());
}

bool LocalStorageService::verifyOfflinePassword(const Json &entry, const QString &password) const {
  const QString stored = asStr(jsonAt(entry, "password_hash"));
  if (stored.isEmpty()) return false;
  // The marker's presence chooses the scheme. A marked entry that is damaged or unknown is refused
  // below and does not fall back to the older hash.
  if (jsonHas(entry, kKdfKey)) {
    const QString kdf = asStr(jsonAt(entry, kKdfKey));
    if (!kdf.startsWith(kKdfPrefix)) return false; // a scheme this build does not know
    bool ok = false;
    // "pbkdf2-sha256:310000" leaves "310000" to convert; an empty rest or one like "12x" leaves ok
    // false and the entry is refused.
    const int iterations = kdf.mid(kKdfPrefix.size()).toInt(&ok);
    const QString salt = asStr(jsonAt(entry, "salt"));
    if (!ok || iterations < 1 || salt.isEmpty()) return false;
    return sameText(stored, pbkdf2Hash(password, salt, iterations));
  }
  // Entries without a marker may lack a salt of their own, and the build's default then stands in;
  // a marked entry without one is refused.
  const QString salt = asStr(jsonAt(entry, "salt"), BuildSettings::defaultOfflineSalt());
  return sameText(stored, hashPassword(password, salt));
}

QString LocalStorageService::hashPassword(const QString &password, const QString &salt) {
  // The salt stands on both sides of the password: salt "s" and password "p" are hashed as
  // "s:p:s". Changing this layout would make the older entries fail.
  const QByteArray input = (salt + QLatin1Char(':') + password + QLatin1Char(':') + salt).toUtf8();
  return hexOf(QCryptographicHash::hash(input, QCryptographicHash::Sha256));
}

QString LocalStorageService::pbkdf2Hash(const QString &password, const QString &salt, int iterations) {
  const QByteArray out = CryptoLibrary::pbkdf2Sha256(password.toUtf8(), salt.toUtf8(), iterations, 32);
  // Any other length counts as failure and gives an empty string, which saveOfflineAccount turns
  // into an error and verifyOfflinePassword into a mismatch.
  if (out.size() != 32) return {};
  return hexOf(out);
}

// --- unreadable files -------------------------------------------------------------

bool LocalStorageService::pendingQueueUnreadable() const { return m_queueFile->isUnreadable(filePath(kQueueFile)); }
// The mark is kept by the writer that serves the file: m_writer for the accounts, m_queueFile for
// the queue.
bool LocalStorageService::offlineAuthUnreadable() const { return m_writer->isUnreadable(filePath(kOfflineAuthFile)); }
QStringList LocalStorageService::setAsidePaths() const {
  // Each writer keeps its own list, so both are needed; the queue's files come last, whatever the
  // times at which they were moved.
  return m_writer->setAsidePaths() + m_queueFile->setAsidePaths();
}
