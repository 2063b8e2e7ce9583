#include "platform/versionstore/LocalFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr QFileDevice::Permissions kWriteBits =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    VssError::raise(VssError::kLocalFile, QStringLiteral("%1 '%2': %3").arg(what, QDir::toNativeSeparators(path), why));
}
} // namespace

QByteArray LocalFile::read(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("The working file does not exist"), path, QStringLiteral("not found"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not read the working file"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Could not read the working file"), path, file.errorString());
    return bytes;
}

bool LocalFile::holds(const QString &path, const QByteArray &bytes, bool readOnly)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    // The file's own marks: WriteUser tells whether this user may write, which root always may.
    constexpr QFileDevice::Permissions kMarks =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const QFileDevice::Permissions marks = QFile::permissions(path) & kMarks;
    if (readOnly ? marks != 0 : !(marks & QFileDevice::WriteOwner))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes && file.error() == QFileDevice::NoError;
}

void LocalFile::write(const QString &path, const QByteArray &bytes, bool readOnly)
{
    if (holds(path, bytes, readOnly))
        return;
    // A working copy can be fetched again from the store: no sync per file, but never a half file.
    const AtomicFile::Options options{.durability = AtomicFile::Durability::Unsynced,
                                      .writeMark = readOnly ? AtomicFile::WriteMark::ReadOnly
                                                            : AtomicFile::WriteMark::Writable};
    QString why;
    if (!AtomicFile::write(path, bytes, options, &why))
        fail(QStringLiteral("Could not write the working file"), path, why);
}

void LocalFile::setReadOnly(const QString &path, bool readOnly)
{
    QFileDevice::Permissions p = QFile::permissions(path);
    p = readOnly ? (p & ~kWriteBits) : (p | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::setPermissions(path, p);
}
