#include "platform/versionstore/StoreIni.h"

#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QLatin1String kDataFileKey("Data_File");
const QLatin1String kStoreIdKey("Store_Id");

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    return true;
}
} // namespace

StoreIni StoreIni::read(const QString &iniPath)
{
    const QString shown = QDir::toNativeSeparators(iniPath);
    QFile file(iniPath);
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile() || !file.open(QIODevice::ReadOnly))
        VssError::raise(VssError::kIniUnreadable,
                        QStringLiteral("The store file '%1' does not exist or cannot be read").arg(shown));

    StoreIni ini;
    QString dataFile;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(kDataFileKey, Qt::CaseInsensitive) == 0)
            dataFile = value;
        else if (key.compare(kStoreIdKey, Qt::CaseInsensitive) == 0)
            ini.m_storeId = value;
    }
    if (dataFile.isEmpty())
        VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' does not name a version store").arg(shown));
    // The data file must sit beside the ini file: an ini file handed around must not be able to
    // point the program at any other file of the user's.
    if (!isPlainFileName(dataFile))
        VssError::raise(VssError::kNotAStore,
                        QStringLiteral("'%1' names a data file outside its own folder").arg(shown));
    ini.m_dataFilePath = QFileInfo(iniPath).absoluteDir().filePath(dataFile);
    return ini;
}

void StoreIni::write(const QString &iniPath, const QString &dataFile, const QString &storeId)
{
    if (QFileInfo::exists(iniPath))
        VssError::raise(VssError::kStoreExists,
                        QStringLiteral("A store file '%1' exists already").arg(QDir::toNativeSeparators(iniPath)));
    QSaveFile file(iniPath);
    const QByteArray text = QStringLiteral("; KOVRA version store\n%1 = %2\n%3 = %4\n")
                                .arg(kStoreIdKey, storeId, kDataFileKey, dataFile)
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        VssError::raise(VssError::kLocalFile, QStringLiteral("The store file '%1' could not be written: %2")
                                                  .arg(QDir::toNativeSeparators(iniPath), file.errorString()));
}
