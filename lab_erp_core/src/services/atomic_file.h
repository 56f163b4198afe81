#pragma once
// (Defined in serial_file_writer.cpp.) Replacing a local file so that it is either the old file, whole, or the new
// one, whole; and saying why when it is the old one, in words a lab
// understands. Both writer threads (serial_file_writer, offline_queue_file)
// replace files through here.
#include <QFileDevice>
#include <QString>
#include <functional>

namespace AtomicFile {

// Writes `path` through a temporary file beside it: `fill` writes the new
// content into it (false: a write failed; throwing fails the save with the
// exception's text), then the bytes still buffered are written out and
// checked, synced to the disk, and only then does the temporary file take the
// old one's place. QSaveFile's own commit() renames even when writing out its
// buffer ran out of room, which left an empty file over a full one. The file
// is readable by its owner only (0600 on Unix-like systems). Empty on success,
// else the failure's text (see failure()); the old file is then as it was.
QString replace(const QString &path, const std::function<bool(QFileDevice &)> &fill);

// Writes out what the device still buffers and syncs it to the disk; false
// when either fails (a full disk shows here, not in write()).
bool syncToDisk(QFileDevice &file);

// A whole file's bytes as a reader beside a writer of it should take them.
// On Windows the file is opened sharing reading, writing and deleting, so a
// replace of it is not refused because of this reader, and the open is tried
// again for about a second and a quarter while another handle's sharing
// refuses it: a rename over the file holds the new one that way for a moment,
// and a reader that gave up then would take a file that is there for missing.
struct Contents {
  enum Kind { read, missing, refused } kind = missing;
  QByteArray bytes; // when read
};
Contents readWhole(const QString &path);

// What the file is to a lab: "the offline queue", "the saved sign-in"...
// (by its name; never the folder it lies in).
QString describe(const QString &path);
// Why a file operation failed, in plain words, from the system's error number
// (errno) when it names one, else from `detail` (a device's error text).
QString reason(int error, const QString &detail);
// "Could not save <what> on this computer: <reason>." `deed` replaces "save"
// for other operations ("remove").
QString failure(const QString &path, int error, const QString &detail, const QString &deed = QStringLiteral("save"));

} // namespace AtomicFile
