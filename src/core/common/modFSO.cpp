#include "core/common/modFSO.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/KovraError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    throw KovraError(KovraError::kFileError, QStringLiteral("modFSO"),
                     QStringLiteral("%1 '%2': %3").arg(what, QDir::toNativeSeparators(path), why));
}

constexpr QFileDevice::Permissions kWriteBits =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// The file keeps its marks, read-only included.
void writeWhole(const QString &path, const QString &text, AtomicFile::Durability durability)
{
    QString why;
    if (!AtomicFile::write(path, text.toUtf8(), {.durability = durability}, &why))
        fail(QStringLiteral("Could not write the file"), path, why);
}

} // namespace

bool FolderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool FileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

void CreateFolderIfMissing(const QString &path)
{
    if (FolderExists(path))
        return;
    const QFileInfo info(path);
    if (!QDir().mkdir(path))
        fail(QStringLiteral("Could not create the folder"), path,
             info.dir().exists() ? QStringLiteral("access denied or a file of that name exists")
                                 : QStringLiteral("the parent folder does not exist"));
}

QString ReadTextFile(const QString &path, bool deleteAfter)
{
    if (!FileExists(path))
        return QString();
    QString text;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Could not read the file"), path, file.errorString());
        text = QString::fromUtf8(file.readAll());
        if (file.error() != QFileDevice::NoError)
            fail(QStringLiteral("Could not read the file"), path, file.errorString());
    }
    if (deleteAfter)
        DeleteFileIfExists(path, true);
    return text;
}

void WriteNewTextFile(const QString &path, const QString &text)
{
    writeWhole(path, text, AtomicFile::Durability::Synced);
}

void OverwriteTextFile(const QString &path, const QString &text, AtomicFile::Durability durability)
{
    writeWhole(path, text, durability);
}

void DeleteFileIfExists(const QString &path, bool force)
{
    if (!FileExists(path))
        return;
    if (!force && IsReadOnlyFile(path))
        fail(QStringLiteral("Could not delete the file"), path, QStringLiteral("the file is read-only"));
    QFile file(path);
    if (!file.remove())
        fail(QStringLiteral("Could not delete the file"), path, file.errorString());
}

QString GetTempFolder()
{
    QString t = QDir::tempPath();
    while (t.endsWith(QLatin1Char('/')))
        t.chop(1);
    return t + QLatin1Char('/');
}

bool IsReadOnlyFile(const QString &path)
{
    // The mode bits decide, not whether this process could write anyway (root can).
    return !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

void SetReadOnlyFile(const QString &path, bool readOnly)
{
    QFileDevice::Permissions p = QFile::permissions(path);
    if (readOnly)
        p &= ~kWriteBits;
    else
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (!QFile::setPermissions(path, p))
        fail(QStringLiteral("Could not change the attributes of"), path, QStringLiteral("access denied"));
}
