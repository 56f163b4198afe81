#include "services/offline_queue_file.h"

#include "models/clock.h"
#include "models/text_util.h"
#include "services/atomic_file.h"
#include "services/serial_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <unordered_map>

#include <cerrno>

namespace {

using AtomicFile::syncToDisk;

QString requestIdOf(const Json &action) {
  const Json &v = jsonAt(action, "request_id");
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Applies the journal lines to the stored array. Each put and drop finds its
// action through an index by request id, so a long journal costs its length.
void applyJournal(Json &actions, const QByteArray &journal) {
  std::vector<Json> entries;
  entries.reserve(actions.size());
  std::vector<bool> live;
  std::unordered_map<std::string, size_t> byId;
  for (Json &a : actions) {
    const QString id = requestIdOf(a);
    if (!id.isEmpty()) byId[id.toStdString()] = entries.size();
    entries.push_back(std::move(a));
    live.push_back(true);
  }
  for (const QByteArray &line : journal.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const Json entry = parseJson(line);
    if (!entry.is_object()) continue; // a torn line
    const Json &put = jsonAt(entry, "put");
    const Json &drop = jsonAt(entry, "drop");
    if (put.is_object()) {
      const std::string id = requestIdOf(put).toStdString();
      const auto it = id.empty() ? byId.end() : byId.find(id);
      if (it != byId.end() && live[it->second]) {
        entries[it->second] = put;
      } else {
        if (!id.empty()) byId[id] = entries.size();
        entries.push_back(put);
        live.push_back(true);
      }
    } else if (drop.is_string()) {
      const auto it = byId.find(drop.get<std::string>());
      if (it != byId.end()) {
        live[it->second] = false;
        byId.erase(it);
      }
    }
  }
  Json out = Json::array();
  for (size_t i = 0; i < entries.size(); ++i)
    if (live[i]) out.push_back(std::move(entries[i]));
  actions = std::move(out);
}

} // namespace

OfflineQueueFile::OfflineQueueFile() {
  m_pool.setMaxThreadCount(1);
  m_pool.setExpiryTimeout(60000);
}

OfflineQueueFile::~OfflineQueueFile() { m_pool.waitForDone(); }

QString OfflineQueueFile::journalPath(const QString &queuePath) {
  QString base = queuePath;
  if (base.endsWith(QLatin1String(".json"))) base.chop(5);
  return base + QStringLiteral(".journal");
}

QFuture<QString> OfflineQueueFile::writeWhole(const QString &path, QByteArray bytes) {
  return submit({Item::whole, path, std::move(bytes), nullptr});
}

QFuture<QString> OfflineQueueFile::writeWhole(const QString &path, std::function<QByteArray()> produce) {
  return submit({Item::whole, path, {}, nullptr, std::move(produce)});
}

QFuture<QString> OfflineQueueFile::writeWholeFirst(const QString &path, QByteArray bytes) {
  Item item{Item::whole, path, {}, nullptr, [bytes = std::move(bytes)] { return bytes; }};
  item.first = true;
  return submit(std::move(item));
}

QFuture<QString> OfflineQueueFile::writeWholeFirst(const QString &path, std::function<QByteArray()> produce) {
  Item item{Item::whole, path, {}, nullptr, std::move(produce)};
  item.first = true;
  return submit(std::move(item));
}

QFuture<QString> OfflineQueueFile::append(const QString &queuePath, QByteArray lines) {
  return submit({Item::lines, queuePath, std::move(lines), nullptr});
}

QFuture<QString> OfflineQueueFile::remove(const QString &path) { return submit({Item::removal, path, {}, nullptr}); }

QFuture<QString> OfflineQueueFile::submit(Item item) {
  item.promise = std::make_shared<QPromise<QString>>();
  item.promise->start();
  QFuture<QString> future = item.promise->future();
  {
    std::lock_guard lock(m_mutex);
    m_pending.append(std::move(item));
  }
  m_pool.start([this] { drain(); });
  return future;
}

void OfflineQueueFile::drain() {
  QList<Item> items;
  {
    std::lock_guard lock(m_mutex);
    items.swap(m_pending);
  }
  if (items.isEmpty()) return; // an earlier drain took this work
  // A whole write or removal makes the work on its path just before it
  // moot, back to the last work on another path: the files still reach the
  // disk in the order their writes were started. (Skipping an id map write
  // for the next one past a journal line between them would let the line,
  // which drops a create from the queue, reach the disk before the create's
  // id does.)
  QList<QString> outcome(items.size());
  QList<qsizetype> coveredBy(items.size(), -1);
  qsizetype coverer = -1;
  for (qsizetype i = items.size() - 1; i >= 0; --i) {
    if (coverer >= 0 && items[coverer].path != items[i].path) coverer = -1;
    if (coverer >= 0)
      coveredBy[i] = coverer;
    else if (items[i].kind != Item::lines)
      coverer = i;
  }
  bool refusalKnown = false;
  QString refusal;
  for (qsizetype i = 0; i < items.size();) {
    const Item &item = items[i];
    if (coveredBy[i] >= 0) {
      ++i;
      continue;
    }
    // Consecutive appends of one journal go as one write, with one sync.
    qsizetype next = i + 1;
    if (item.kind == Item::lines)
      while (next < items.size() && items[next].kind == Item::lines && items[next].path == item.path) ++next;
    QString result;
    if (m_refused && m_refused->path != item.path) {
      // Made again once per drain at most: on Windows each try can take more
      // than a second.
      if (!refusalKnown) refusal = retryRefused();
      refusalKnown = true;
      if (m_refused) result = refusal;
    }
    if (!result.isEmpty()) {
      // Not made: it may depend on the file that is not on disk.
    } else if (item.kind == Item::whole) {
      result = performWhole(item);
      if (item.first) {
        if (result.isEmpty()) {
          m_refused.reset();
        } else {
          m_refused = Refused{item.path, item.produce};
          refusal = result;
          refusalKnown = true;
        }
      }
    } else if (item.kind == Item::removal) {
      QFile file(item.path);
      errno = 0;
      if (file.exists() && !file.remove())
        result = AtomicFile::failure(item.path, errno, file.errorString(), QStringLiteral("remove"));
    } else {
      QByteArray joined;
      for (qsizetype k = i; k < next; ++k) joined += items[k].bytes;
      result = performAppend(item.path, joined);
    }
    for (qsizetype k = i; k < next; ++k) outcome[k] = result;
    i = next;
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString &result = coveredBy[i] >= 0 ? outcome[coveredBy[i]] : outcome[i];
    items[i].promise->addResult(result);
    items[i].promise->finish();
  }
}

QString OfflineQueueFile::performWhole(const Item &item) {
  if (!item.produce) return performWhole(item.path, item.bytes);
  try {
    return performWhole(item.path, item.produce());
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Could not prepare %1.").arg(AtomicFile::describe(item.path));
  }
}

QString OfflineQueueFile::retryRefused() {
  Item again{Item::whole, m_refused->path, {}, nullptr, m_refused->produce};
  QString failure = performWhole(again);
  if (failure.isEmpty()) m_refused.reset();
  return failure;
}

QString OfflineQueueFile::performWhole(const QString &path, const QByteArray &bytes) {
  const QFileInfo info(path);
  errno = 0;
  if (!SerialFileWriter::makePrivateFolder(info.absolutePath()))
    return AtomicFile::failure(path, errno, QStringLiteral("its folder could not be made"));
  if (isUnreadable(path)) {
    const QString failure = setAside(path);
    if (!failure.isEmpty()) return failure;
  }
  const QString failure =
      AtomicFile::replace(path, [&bytes](QFileDevice &file) { return file.write(bytes) == bytes.size(); });
  if (!failure.isEmpty()) return failure;
  // The array now holds everything the journal said.
  QFile journal(journalPath(path));
  errno = 0;
  if (journal.exists() && !journal.remove())
    return AtomicFile::failure(path, errno, journal.errorString(), QStringLiteral("tidy up"));
  return {};
}

QString OfflineQueueFile::performAppend(const QString &queuePath, const QByteArray &lines) {
  const QString path = journalPath(queuePath);
  // The journal is read only together with its queue file: when that cannot
  // be written or read, neither can the change.
  const QFileInfo queue(queuePath);
  if (queue.exists() && (!queue.isFile() || !queue.isWritable()))
    return AtomicFile::failure(queuePath, 0,
                               queue.isFile() ? QStringLiteral("the file is read-only")
                                              : QStringLiteral("a folder of that name is in the way"));
  const QFileInfo info(path);
  errno = 0;
  if (!SerialFileWriter::makePrivateFolder(info.absolutePath()))
    return AtomicFile::failure(path, errno, QStringLiteral("its folder could not be made"));
  QFile file(path);
  // Unbuffered, so a write that runs out of room fails here and can be
  // taken back.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    return AtomicFile::failure(path, errno, file.errorString());
#ifdef Q_OS_UNIX
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
  const qint64 kept = file.size();
  errno = 0;
  if (file.write(lines) != lines.size() || !syncToDisk(file)) {
    const int error = errno;
    const QString reason = AtomicFile::failure(path, error, file.errorString());
    // A part of a line left at the end would run into the next line written
    // and spoil it: the journal goes back to its last whole line.
    file.resize(kept);
    return reason;
  }
  return {};
}

QString OfflineQueueFile::setAside(const QString &path) {
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  // The journal belongs to the unreadable array: it goes aside with it.
  for (const QString &file : {path, journalPath(path)}) {
    if (!QFile::exists(file)) continue;
    const QFileInfo info(file);
    const QString base =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString target = base + suffix;
    for (int n = 2; QFile::exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n) + suffix;
    if (!QFile::rename(file, target))
      return QStringLiteral("Could not move the unreadable %1 aside; it was left as it is.")
          .arg(AtomicFile::describe(file));
    std::lock_guard lock(m_mutex);
    m_setAside.append(target);
  }
  std::lock_guard lock(m_mutex);
  m_unreadable.remove(path);
  return {};
}

OfflineQueueFile::Read OfflineQueueFile::readNow(const QString &queuePath) {
  Read r;
  QDir().mkpath(QFileInfo(queuePath).absolutePath());
  // A journal that is there but cannot be read makes the queue unreadable:
  // read without it, the queue would lose the changes it holds, and the next
  // whole write, which removes it, would lose them for good.
  const AtomicFile::Contents journal = AtomicFile::readWhole(journalPath(queuePath));
  r.hadJournal = journal.kind != AtomicFile::Contents::missing;
  if (journal.kind == AtomicFile::Contents::refused) return {Read::broken, Json::array(), r.hadJournal};
  const AtomicFile::Contents file = AtomicFile::readWhole(queuePath);
  if (file.kind == AtomicFile::Contents::refused) return {Read::broken, Json::array(), r.hadJournal};
  const QByteArray &bytes = file.bytes;
  const QByteArray &journalBytes = journal.bytes;
  const bool blank = unicodeTrim(QString::fromUtf8(bytes)).isEmpty();
  if (blank && !r.hadJournal) {
    r.kind = file.kind == AtomicFile::Contents::read ? Read::empty : Read::missing;
    return r;
  }
  Json actions = Json::array();
  if (!blank) {
    try {
      actions = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (...) {
      return {Read::broken, Json::array(), r.hadJournal};
    }
    if (!actions.is_array()) return {Read::broken, Json::array(), r.hadJournal};
  }
  if (r.hadJournal) applyJournal(actions, journalBytes);
  r.kind = Read::parsed;
  r.actions = std::move(actions);
  return r;
}

QFuture<OfflineQueueFile::Read> OfflineQueueFile::read(const QString &queuePath) {
  // The one thread runs this after the drains of every write started before.
  return run<Read>([this, queuePath] {
    Read r = readNow(queuePath);
    std::lock_guard lock(m_mutex);
    if (r.kind == Read::broken)
      m_unreadable.insert(queuePath, true);
    else
      m_unreadable.remove(queuePath);
    return r;
  });
}

bool OfflineQueueFile::isUnreadable(const QString &path) const {
  std::lock_guard lock(m_mutex);
  return m_unreadable.contains(path);
}

QStringList OfflineQueueFile::setAsidePaths() const {
  std::lock_guard lock(m_mutex);
  return m_setAside;
}
