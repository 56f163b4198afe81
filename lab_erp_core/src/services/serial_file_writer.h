#pragma once
// One background thread for every local file operation, in the order the
// operations were started. Writes replace a file atomically; when writes of
// one path pile up, only the latest-started one runs and the ones it
// supersedes complete with its outcome.
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SerialFileWriter {
public:
  // What a write produces: the new bytes of the file, or nothing to delete it.
  using Producer = std::function<std::optional<QByteArray>()>;
  // A write that hands the file's text over in pieces, in order, to `sink`,
  // so a large file never sits whole in memory. Throwing fails the write.
  using Sink = std::function<void(const QByteArray &)>;
  using StreamProducer = std::function<void(const Sink &sink)>;

  SerialFileWriter();
  ~SerialFileWriter(); // runs the operations already started, then returns

  // Runs `fn` on the writer thread after every operation started before it.
  template <typename T> QFuture<T> run(std::function<T()> fn) { return QtConcurrent::run(&m_pool, std::move(fn)); }

  // Writes what `produce` returns (it runs on the writer thread) to `path`
  // through a temporary file, flush and rename, creating missing folders
  // (makePrivateFolder); the file is readable by its owner only (0600 on
  // Unix-like systems), also when it replaces an older, laxer one; a
  // producer that throws fails the write. `skippable` writes are skipped when a
  // later write of the path was started before they run (use false when the
  // producer reads the old file and merges into it). The future's text is
  // empty on success, else the reason.
  QFuture<QString> write(const QString &path, Producer produce, bool skippable = true);
  // As write(), with the text streamed into the temporary file.
  QFuture<QString> writeStreamed(const QString &path, StreamProducer produce, bool skippable = true);

  // Creates `folder` and any missing folders above it. On Unix-like systems
  // the folder, and every folder this call had to create, is made
  // owner-only (0700): it holds the session token and the offline accounts.
  // False when the folder cannot be made.
  static bool makePrivateFolder(const QString &folder);

  // A file whose content could not be read is never overwritten: the next
  // write of the path first renames it to a name with the time.
  void markUnreadable(const QString &path);
  void clearUnreadable(const QString &path);
  bool isUnreadable(const QString &path) const;
  QStringList setAsidePaths() const;

private:
  struct Waiter {
    quint64 generation;
    std::shared_ptr<QPromise<QString>> promise;
  };
  struct PathState {
    quint64 latest = 0;
    QList<Waiter> waiters;
  };

  // Exactly one of the two is set.
  struct Job {
    Producer bytes;
    StreamProducer stream;
  };
  QFuture<QString> enqueue(const QString &path, Job job, bool skippable);
  QString perform(const QString &path, const Job &job);
  QString setAside(const QString &path);

  mutable std::mutex m_mutex;
  QHash<QString, PathState> m_paths;
  QHash<QString, bool> m_unreadable;
  QStringList m_setAside;
  QThreadPool m_pool;
};
