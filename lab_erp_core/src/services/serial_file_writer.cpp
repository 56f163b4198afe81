#include "services/serial_file_writer.h"

#include "models/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

SerialFileWriter::SerialFileWriter() {
  m_pool.setMaxThreadCount(1);
  // Keep the thread while saves come in bursts; it ends after a quiet minute.
  m_pool.setExpiryTimeout(60000);
}

SerialFileWriter::~SerialFileWriter() { m_pool.waitForDone(); }

QFuture<QString> SerialFileWriter::write(const QString &path, Producer produce, bool skippable) {
  return enqueue(path, Job{std::move(produce), {}}, skippable);
}

QFuture<QString> SerialFileWriter::writeStreamed(const QString &path, StreamProducer produce, bool skippable) {
  return enqueue(path, Job{{}, std::move(produce)}, skippable);
}

QFuture<QString> SerialFileWriter::enqueue(const QString &path, Job job, bool skippable) {
  auto promise = std::make_shared<QPromise<QString>>();
  promise->start();
  QFuture<QString> future = promise->future();
  quint64 generation = 0;
  {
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
      if (state.waiters.isEmpty() && state.latest == generation) m_paths.remove(path);
    }
    for (const Waiter &w : done) {
      w.promise->addResult(outcome);
      w.promise->finish();
    }
  });
  return future;
}

QString SerialFileWriter::perform(const QString &path, const Job &job) {
  std::optional<QByteArray> bytes;
  if (job.bytes) {
    try {
      bytes = job.bytes();
    } catch (const std::exception &e) {
      return QString::fromUtf8(e.what());
    } catch (...) {
      return QStringLiteral("Could not prepare %1").arg(path);
    }
    if (!bytes) {
      QFile file(path);
      if (file.exists() && !file.remove())
        return QStringLiteral("Could not delete %1: %2").arg(path, file.errorString());
      return {};
    }
  }

  const QFileInfo info(path);
  if (!makePrivateFolder(info.absolutePath()))
    return QStringLiteral("Could not create folder %1").arg(info.absolutePath());

  if (isUnreadable(path)) {
    const QString failure = setAside(path);
    if (!failure.isEmpty()) return failure;
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
#ifdef Q_OS_UNIX
  // Set on the temporary file before anything is written to it, so the
  // rename never shows the content with wider rights (the temporary file
  // would otherwise take the umask's, or the replaced file's, mode).
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
  if (bytes) {
    if (file.write(*bytes) != bytes->size()) {
      const QString reason = file.errorString();
      file.cancelWriting();
      return QStringLiteral("Could not write %1: %2").arg(path, reason);
    }
  } else {
    struct WriteFailed {};
    try {
      job.stream([&file](const QByteArray &piece) {
        if (file.write(piece) != piece.size()) throw WriteFailed{};
      });
    } catch (const WriteFailed &) {
      const QString reason = file.errorString();
      file.cancelWriting();
      return QStringLiteral("Could not write %1: %2").arg(path, reason);
    } catch (const std::exception &e) {
      file.cancelWriting();
      return QString::fromUtf8(e.what());
    } catch (...) {
      file.cancelWriting();
      return QStringLiteral("Could not prepare %1").arg(path);
    }
  }
  // commit() flushes, syncs to disk and renames the temporary file over the
  // old one; until then the old file stays whole.
  if (!file.commit()) return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
  return {};
}

bool SerialFileWriter::makePrivateFolder(const QString &folder) {
  // The folders that do not exist yet, from the deepest up.
  QStringList created;
  for (QString d = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(d);) {
    created.append(d);
    const QString parent = QFileInfo(d).absolutePath();
    if (parent == d) break;
    d = parent;
  }
  if (!QDir().mkpath(folder)) return false;
#ifdef Q_OS_UNIX
  const QFileDevice::Permissions ownerOnly =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  QFile::setPermissions(folder, ownerOnly);
  for (const QString &made : created) QFile::setPermissions(made, ownerOnly);
#endif
  return true;
}

QString SerialFileWriter::setAside(const QString &path) {
  if (!QFile::exists(path)) {
    clearUnreadable(path);
    return {};
  }
  const QFileInfo info(path);
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString target = base + suffix;
  for (int n = 2; QFile::exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n) + suffix;
  if (!QFile::rename(path, target))
    return QStringLiteral("Could not move the unreadable file %1 aside; it was left as it is").arg(path);
  std::lock_guard lock(m_mutex);
  m_unreadable.remove(path);
  m_setAside.append(target);
  return {};
}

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
