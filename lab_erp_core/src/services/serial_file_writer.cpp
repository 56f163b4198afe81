/*
 * Runs file operations one after another on a single pooled thread and supplies the atomic replace
 * they rest on. A write gets a generation number for its path and leaves a waiter there before its
 * task is queued. The task produces the content, prepares the folder, moves an unreadable old file
 * aside and replaces the file; then it answers its own waiter and those of the older writes it
 * overtook. One mutex guards the path table, the unreadable marks and the set-aside list. The
 * AtomicFile functions below keep no state and report errors as text, where empty means success.
 */
#include "services/serial_file_writer.h"

#include "models/clock.h"
#include "services/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

SerialFileWriter::SerialFileWriter() {
  // With a single thread, tasks run in the order they were queued and two writes never touch the
  // disk at once.
  m_pool.setMaxThreadCount(1);
  // Keep the thread while saves come in bursts; it ends after a quiet minute.
  m_pool.setExpiryTimeout(60000);
}

// Queued tasks hold `this` and use the mutex and the path table, so they must end before any
// member is destroyed.
SerialFileWriter::~SerialFileWriter() { m_pool.waitForDone(); }

// Fills only the `bytes` half of the job; perform() tells the two kinds of write apart by whether
// that half is set.
QFuture<QString> SerialFileWriter::write(const QString &path, Producer produce, bool skippable) {
  return enqueue(path, Job{std::move(produce), {}}, skippable);
}

QFuture<QString> SerialFileWriter::writeStreamed(const QString &path, StreamProducer produce, bool skippable) {
  return enqueue(path, Job{{}, std::move(produce)}, skippable);
}

// Example: skippable writes 1, 2 and 3 of one path pile up. Tasks 1 and 2 see that `latest` is 3
// and return without answering; task 3 writes and completes all three futures with its outcome.
QFuture<QString> SerialFileWriter::enqueue(const QString &path, Job job, bool skippable) {
  // A QPromise cannot be copied; the shared pointer lets a waiter be stored in the list and taken
  // out of it again.
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  QFuture<QString> future = promise->future();
  quint64 generation = 0;
  {
    // The waiter is registered before the task is queued. Otherwise the task could finish without
    // finding it, and the future would never complete.
    std::lock_guard lock(m_mutex);
    PathState &state = m_paths[path];
    generation = ++state.latest;
    state.waiters.append({generation, promise});
  }
  m_pool.start([this, path, generation, skippable, job = std::move(job)] {
    {
      std::lock_guard lock(m_mutex);
      // A later write of this path is queued behind us: it will write newer
      // content and answer for us too.
      if (skippable && m_paths[path].latest != generation) return;
    }
    // Runs without the lock: perform() takes the same non-recursive mutex in isUnreadable() and
    // setAside(), and callers must be able to queue writes meanwhile.
    const QString outcome = perform(path, job);
    QList<Waiter> done;
    {
      std::lock_guard lock(m_mutex);
      PathState &state = m_paths[path];
      for (qsizetype i = 0; i < state.waiters.size();) {
        if (state.waiters[i].generation <= generation) {
          done.append(state.waiters.takeAt(i));
        } else {
          ++i;
        }
      }
      // Dropped only when nobody waits and no later write was numbered; the numbering of this path
      // then starts again at 1.
      if (state.waiters.isEmpty() && state.latest == generation) m_paths.remove(path);
    }
    // Finished outside the lock, because finishing a promise may run continuations on this thread,
    // and those may call this writer again.
    for (const Waiter &w : done) {
      w.promise->addResult(outcome);
      w.promise->finish();
    }
  });
  return future;
}

// The bytes are produced before the disk is touched, so a producer that throws leaves the old file
// as it was. For a streamed job `bytes` stays unset and the content is made later, inside the
// replace.
QString SerialFileWriter::perform(const QString &path, const Job &job) {
  std::optional<QByteArray> bytes;
  if (job.bytes) {
    try {
      bytes = job.bytes();
    } catch (const std::exception &e) {
      return QString::fromUtf8(e.what());
    } catch (...) {
      return QStringLiteral("Could not prepare %1.").arg(AtomicFile::describe(path));
    }
    if (!bytes) {
      QFile file(path);
      // Cleared first, since a value left by an earlier call would be reported as the cause.
      errno = 0;
      if (file.exists() && !file.remove())
        return AtomicFile::failure(path, errno, file.errorString(), QStringLiteral("remove"));
      return {};
    }
  }

  const QFileInfo info(path);
  errno = 0;
  if (!makePrivateFolder(info.absolutePath()))
    return AtomicFile::failure(path, errno, QStringLiteral("its folder could not be made"));

  // Comes before the replace, which would destroy the old content. If the move fails, nothing is
  // written.
  if (isUnreadable(path)) {
    const QString failure = setAside(path);
    if (!failure.isEmpty()) return failure;
  }

  return AtomicFile::replace(path, [&](QFileDevice &file) {
    if (bytes) return file.write(*bytes) == bytes->size();
    struct WriteFailed {};
    try {
      // A stream producer has no result that could stop it, so a short write throws through it and
      // becomes false here. Other exceptions pass on to replaceOnce(), which reports their text.
      job.stream([&file](const QByteArray &piece) {
        if (file.write(piece) != piece.size()) throw WriteFailed{};
      });
    } catch (const WriteFailed &) {
      return false;
    }
    return true;
  });
}

bool SerialFileWriter::makePrivateFolder(const QString &folder) {
  // The folders that do not exist yet, from the deepest up.
  QStringList created;
  // Collected before mkpath(), since afterwards new folders look like old ones. With only /a
  // present, /a/b/c gives /a/b/c and /a/b. The root is its own parent, which ends the walk.
  for (QString d = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(d);) {
    created.append(d);
    const QString parent = QFileInfo(d).absolutePath();
    if (parent == d) break;
    d = parent;
  }
  if (!QDir().mkpath(folder)) return false;
#ifdef Q_OS_UNIX
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  // The folder itself is narrowed even if it existed before; existing folders above it keep their
  // rights.
  QFile::setPermissions(folder, ownerOnly);
  for (const QString &made : created) QFile::setPermissions(made, ownerOnly);
#endif
  return true;
}

QString SerialFileWriter::setAside(const QString &path) {
  if (!QFile::exists(path)) {
    // Nothing is left to preserve, so the mark goes. The call takes the lock itself, so it must
    // not be held here.
    clearUnreadable(path);
    return {};
  }
  const QFileInfo info(path);
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QString base =
      info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString target = base + suffix;
  // Names taken within the same millisecond get -2, -3 and so on before the suffix.
  for (int n = 2; QFile::exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n) + suffix;
  if (!QFile::rename(path, target))
    return QStringLiteral("Could not move the unreadable %1 aside; it was left as it is.")
        .arg(AtomicFile::describe(path));
  // Reached only after a successful rename; after a failed one the mark stays and the next write
  // tries again.
  std::lock_guard lock(m_mutex);
  m_unreadable.remove(path);
  m_setAside.append(target);
  return {};
}

// Marks are found by the exact path text, so the path must be spelled here as it is in write().
void SerialFileWriter::markUnreadable(const QString &path) {
  std::lock_guard lock(m_mutex);
  m_unreadable.insert(path, true);
}

void SerialFileWriter::clearUnreadable(const QString &path) {
  std::lock_guard lock(m_mutex);
  m_unreadable.remove(path);
}

bool SerialFileWriter::isUnreadable(const QString &path) const {
  std::lock_guard lock(m_mutex);
  return m_unreadable.contains(path);
}

QStringList SerialFileWriter::setAsidePaths() const {
  std::lock_guard lock(m_mutex);
  return m_setAside;
}

// --- AtomicFile (atomic_file.h) ----------------------------------------------

namespace AtomicFile {

bool syncToDisk(QFileDevice &file) {
  // Hands Qt's buffer to the system first; the sync below covers only what the system already has.
  if (!file.flush()) return false;
#if defined(Q_OS_WIN)
  return _commit(file.handle()) == 0;
#elif defined(Q_OS_MACOS)
  return ::fsync(file.handle()) == 0;
#else
  return ::fdatasync(file.handle()) == 0;
#endif
}

// Keeps a missing file (a default Contents) apart from one that exists but could not be read
// (`refused`).
Contents readWhole(const QString &path) {
#if defined(Q_OS_WIN)
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Pauses of 10, 20, 40 and so on up to 640 ms, about 1.27 s in all, while another program holds
  // the file; the eighth refusal is final.
  for (int pause = 10;; pause *= 2) {
    handle = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || pause > 640)
      return {Contents::refused, {}};
    QThread::msleep(pause);
  }
  Contents got{Contents::read, {}};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size) || size.QuadPart > LONGLONG(std::numeric_limits<qsizetype>::max() / 2)) {
    CloseHandle(handle);
    return {Contents::refused, {}};
  }
  got.bytes.reserve(qsizetype(size.QuadPart));
  char chunk[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, chunk, DWORD(sizeof chunk), &n, nullptr)) {
      // Drops the part already read, so that it is not taken for the whole file.
      got = {Contents::refused, {}};
      break;
    }
    if (n == 0) break;
    got.bytes.append(chunk, qsizetype(n));
  }
  CloseHandle(handle);
  return got;
#else
  // Opened before anything is asked of the name: a stat made while the file
  // is renamed over can find the old one already unlinked, which Qt then
  // takes for missing.
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {Contents::refused, {}};
  }
  Contents got{Contents::read, file.readAll()};
  // readAll() cannot report a failure through its result; only the error state tells a broken read
  // from a short file.
  if (file.error() != QFileDevice::NoError) return {Contents::refused, {}};
  return got;
#endif
}

QString describe(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  if (name.startsWith(QLatin1String("offline_queue"))) return QStringLiteral("the offline queue");
  if (name == QLatin1String("session.json")) return QStringLiteral("the sign-in");
  if (name == QLatin1String("bootstrap_cache.json")) return QStringLiteral("the local copy of the lab's records");
  if (name == QLatin1String("offline_auth.json")) return QStringLiteral("the offline sign-in accounts");
  if (name == QLatin1String("last_user.json")) return QStringLiteral("the last e-mail used to sign in");
  return QStringLiteral("the file ") + name;
}

// A known error code wins, then Qt's own text, then the system's text for the code, and last a
// general sentence.
QString reason(int error, const QString &detail) {
  switch (error) {
  case ENOSPC: return QStringLiteral("the disk is full");
#ifdef EDQUOT
  case EDQUOT: return QStringLiteral("this user's disk quota is used up");
#endif
  case EFBIG: return QStringLiteral("the file is larger than this computer allows");
  case EROFS: return QStringLiteral("the disk is read-only");
  case EACCES:
  case EPERM: return QStringLiteral("this user may not write there");
  case EISDIR: return QStringLiteral("a folder of that name is in the way");
  case EIO: return QStringLiteral("the disk reported an error");
  default: break;
  }
  const QString text = detail.trimmed();
  if (!text.isEmpty() && text != QLatin1String("Unknown error")) return text;
  if (error != 0) return QString::fromLocal8Bit(std::strerror(error));
  return QStringLiteral("the disk did not take it");
}

QString failure(const QString &path, int error, const QString &detail, const QString &deed) {
  return QStringLiteral("Could not %1 %2 on this computer: %3.").arg(deed, describe(path), reason(error, detail));
}

namespace {

// One attempt of replace(); `renameRefused` tells a new file that was written
// whole but could not take the old one's place.
QString replaceOnce(const QString &path, const std::function<bool(QFileDevice &)> &fill, bool &renameRefused) {
  renameRefused = false;
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly))
    return failure(path, QFileInfo(path).isDir() ? EISDIR : errno, file.errorString());
#ifdef Q_OS_UNIX
  // Set on the temporary file before anything is written to it, so the
  // rename never shows the content with wider rights (the temporary file
  // would otherwise take the umask's, or the replaced file's, mode).
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
  bool filled = false;
  QString thrown;
  errno = 0;
  try {
    filled = fill(file);
  } catch (const std::exception &e) {
    thrown = QString::fromUtf8(e.what());
    if (thrown.isEmpty()) thrown = QStringLiteral("Could not prepare %1.").arg(describe(path));
  } catch (...) {
    thrown = QStringLiteral("Could not prepare %1.").arg(describe(path));
  }
  if (!thrown.isEmpty()) {
    file.cancelWriting();
    return thrown;
  }
  if (!filled || !syncToDisk(file)) {
    // Both are saved before cancelWriting(), whose own work could change them.
    const int error = errno;
    const QString detail = file.errorString();
    file.cancelWriting();
    return failure(path, error, detail);
  }
  errno = 0;
  if (!file.commit()) {
    const int error = errno;
    // Only this failure is worth another attempt: the content was written whole and just the
    // rename was refused.
    renameRefused = file.error() == QFileDevice::RenameError;
    return failure(path, error, file.errorString());
  }
  return {};
}

} // namespace

QString replace(const QString &path, const std::function<bool(QFileDevice &)> &fill) {
  bool renameRefused = false;
  QString failed = replaceOnce(path, fill, renameRefused);
#if defined(Q_OS_WIN)
  // Windows refuses to rename over a file that another handle holds open
  // without delete sharing, as QFile opens every file (and a virus scanner
  // or a backup may hold one for a moment): the save is made again, for
  // about a second and a quarter, before it fails.
  for (int pause = 10; !failed.isEmpty() && renameRefused && pause <= 640; pause *= 2) {
    QThread::msleep(pause);
    // Each attempt opens a new temporary file and calls `fill` again from the start, so `fill`
    // must be able to run more than once.
    failed = replaceOnce(path, fill, renameRefused);
  }
#endif
  return failed;
}

} // namespace AtomicFile
