#pragma once

#include <QByteArray>
#include <QString>

// The working files the store reads from and writes to, byte for byte. Failures are thrown as
// kLocalFile with the path.
namespace LocalFile {
QByteArray read(const QString &path);
// Replaces the file's content atomically (temporary file renamed over it): a failure leaves the
// old content whole. Not synced: the store holds the text, and a crash leaves the old copy or the
// new one. A file that holds these bytes with the asked mark already is left alone. A read-only
// file is replaced too. The file ends read-only when asked, writable otherwise.
void write(const QString &path, const QByteArray &bytes, bool readOnly);
// True when the file exists holding exactly bytes, marked read-only or writable as asked: writing
// them again would change nothing.
bool holds(const QString &path, const QByteArray &bytes, bool readOnly);
// Best effort: a file whose mark cannot be changed keeps it; the store step it follows has
// already succeeded.
void setReadOnly(const QString &path, bool readOnly);
} // namespace LocalFile
