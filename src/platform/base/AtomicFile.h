#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's whole content so that the path holds either the old content or the new one,
// never a part: the bytes go to a new file beside it (same folder, so same file system) that is
// then renamed over the path. Failures leave the old file as it was and no temporary file behind.
namespace AtomicFile {

// Whether the new content must be on the disk before the call returns. Files the user would miss
// (settings, the registry, generated scripts and documents, the store's own files) are Synced: the
// data is flushed before the rename and the folder after it. Copies that can be made again from a
// source of truth (working copies of store items) are Unsynced: a crash may lose the new content,
// but the path still holds a whole file, the old one or the new.
enum class Durability {
    Synced,
    Unsynced,
};

// The write-permission marks the new file gets. Keep: those of the file it replaces (a new file:
// the usual mode for new files, 0666 less the umask). ReadOnly: no write bit at all. Writable: the
// owner may write. The read and execute bits are always kept as they were.
enum class WriteMark {
    Keep,
    ReadOnly,
    Writable,
};

struct Options
{
    Durability durability = Durability::Synced;
    WriteMark writeMark = WriteMark::Keep;
    // Only the owner may read or write the new file (0600), whatever it replaced.
    bool ownerOnly = false;
};

// Writes bytes as the file's whole content. A symbolic link is followed: its target is replaced.
// Answers false with the system's reason in *error (when given) on failure.
bool write(const QString &path, const QByteArray &bytes, const Options &options, QString *error = nullptr);

// Flushes a folder's entries (names created, renamed or removed in it) to the disk: a bulk
// operation that wrote Unsynced files and wants them all durable syncs each file's data itself
// and then its folder once. Answers false with the reason when the system refuses.
bool syncFolder(const QString &folder, QString *error = nullptr);

} // namespace AtomicFile
