#pragma once
// offline_queue.json with its journal, written on a thread of their own so a
// queue write never waits behind a large local-database save.
//
// offline_queue.json holds the whole queue as one JSON array, as it always
// has. A replay changes the queue once per outcome; instead of rewriting the
// whole array each time, each change is appended to offline_queue.journal as
// one line, and the next whole write folds the journal back into the array
// (and removes it). Reading applies the journal to the array, so after a
// crash the queue is as last recorded. Journal lines, compact JSON:
//   {"put": <action>}        the stored action with that "request_id" is
//                            replaced by it, or it is appended
//   {"drop": "<request_id>"} that action left the queue
// A torn last line (a crash while appending) is ignored.
//
// Appends and whole writes run in the order they were made. Appends that
// pile up while the disk is busy go out as one write with one sync; a whole
// write makes the earlier work on its path moot (back to the last work on
// another path), which is then skipped and completes with the whole write's
// outcome. Other files (the id map beside the queue) are written whole
// through the same thread; while the id map cannot be written, nothing after
// it is (see writeWholeFirst).
#include "models/json.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class OfflineQueueFile {
public:
  OfflineQueueFile();
  ~OfflineQueueFile(); // finishes the work already started
  OfflineQueueFile(const OfflineQueueFile &) = delete;
  OfflineQueueFile &operator=(const OfflineQueueFile &) = delete;

  // The journal that belongs to a queue file.
  static QString journalPath(const QString &queuePath);

  // Replaces the file atomically (temporary file, sync, rename); for the
  // queue file also removes its journal. The future's text is empty on
  // success, else the reason.
  QFuture<QString> writeWhole(const QString &path, QByteArray bytes);
  // As above with the bytes made on the queue's thread; `produce` is not run
  // when a later whole write of the path makes this one moot.
  QFuture<QString> writeWhole(const QString &path, std::function<QByteArray()> produce);
  // As above, for a file that the later writes depend on: the id map, whose
  // ids must be on disk before a journal line takes their creates off the
  // queue. When this write fails, every later write of another file first
  // makes it again (its text made anew) and, while it still fails, is not
  // made and fails with its reason; a later write of this file that
  // succeeds ends that.
  QFuture<QString> writeWholeFirst(const QString &path, QByteArray bytes);
  QFuture<QString> writeWholeFirst(const QString &path, std::function<QByteArray()> produce);
  // Appends journal lines (each ending in '\n') to the queue's journal and
  // syncs them to disk.
  QFuture<QString> append(const QString &queuePath, QByteArray lines);
  // Removes a file (no error when it is missing).
  QFuture<QString> remove(const QString &path);

  struct Read {
    enum Kind { missing, empty, parsed, broken } kind = missing;
    Json actions = Json::array(); // the queue with the journal applied (parsed)
    bool hadJournal = false;
  };
  // Reads the queue and applies its journal, after the writes started before.
  // A queue file that is present but not an array reads as broken, and is
  // moved aside (with its journal) before the next whole write of it.
  QFuture<Read> read(const QString &queuePath);
  // The same read, at once on the calling thread (no bookkeeping).
  static Read readNow(const QString &queuePath);
  // Runs `fn` on the queue's thread after the work started before it.
  template <typename T> QFuture<T> run(std::function<T()> fn) { return QtConcurrent::run(&m_pool, std::move(fn)); }

  bool isUnreadable(const QString &path) const;
  QStringList setAsidePaths() const;

private:
  struct Item {
    enum Kind { whole, lines, removal } kind = whole;
    QString path;
    QByteArray bytes;
    std::shared_ptr<QPromise<QString>> promise;
    std::function<QByteArray()> produce{};
    bool first = false; // see writeWholeFirst
  };
  // A write of a file the later ones depend on that failed, to be made
  // again before them (the queue's thread only).
  struct Refused {
    QString path;
    std::function<QByteArray()> produce;
  };
  QFuture<QString> submit(Item item);
  void drain();
  QString performWhole(const QString &path, const QByteArray &bytes);
  QString performWhole(const Item &item);
  // Makes the refused write again; empty when it went through.
  QString retryRefused();
  QString performAppend(const QString &queuePath, const QByteArray &lines);
  QString setAside(const QString &path);

  mutable std::mutex m_mutex;
  QList<Item> m_pending;
  QHash<QString, bool> m_unreadable;
  QStringList m_setAside;
  std::optional<Refused> m_refused;
  QThreadPool m_pool;
};
