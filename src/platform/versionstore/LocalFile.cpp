#include "platform/versionstore/LocalFile.h"

#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    const bool wasReadOnly = QFileInfo(path).isFile() && !(QFile::permissions(path) & QFileDevice::WriteOwner);
    if (wasReadOnly)
        setReadOnly(path, false);
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString why = file.errorString();
        file.cancelWriting();
        if (wasReadOnly)
            setReadOnly(path, true);
        fail(QStringLiteral("Could not write the working file"), path, why);
    }
    setReadOnly(path, readOnly);
}

void LocalFile::setReadOnly(const QString &path, bool readOnly)
{
    QFileDevice::Permissions p = QFile::permissions(path);
    p = readOnly ? (p & ~kWriteBits) : (p | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::setPermissions(path, p);
}
