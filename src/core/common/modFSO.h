#pragma once

#include "platform/base/AtomicFile.h"

#include <QString>

// The program's only routes to files and folders. Text files are UTF-8, read and written whole,
// without a byte-order mark and with line breaks exactly as they are. A refusal of the file system
// is thrown as KovraError (number KovraError::kFileError) with the path in its description.

bool FolderExists(const QString &path);
bool FileExists(const QString &path); // a folder does not count
// Creates only the last level of the path, unless that folder exists already.
void CreateFolderIfMissing(const QString &path);
// The whole file, "" when it is missing or empty; deletes it afterwards (read-only or not) when
// asked and it existed.
QString ReadTextFile(const QString &path, bool deleteAfter);
// Both writers replace the file's content with exactly text. The new content is written to a
// temporary file beside it and renamed over the old one, so a failure leaves the old content
// whole. A read-only file is written and stays read-only. The content is on the disk when the call
// returns, unless the caller asks for Unsynced (a copy whose text something else keeps durable).
void WriteNewTextFile(const QString &path, const QString &text);
void OverwriteTextFile(const QString &path, const QString &text,
                       AtomicFile::Durability durability = AtomicFile::Durability::Synced);
// Deletes the file when it exists; with force, a read-only file too.
void DeleteFileIfExists(const QString &path, bool force);
// The user's temporary folder, always ending in exactly one "/".
QString GetTempFolder();

// Read-only in the system's sense: the owner may not write the file.
bool IsReadOnlyFile(const QString &path);
void SetReadOnlyFile(const QString &path, bool readOnly);
