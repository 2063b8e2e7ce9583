#include "platform/versionstore/StoreIni.h"

#include "platform/base/AtomicFile.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QLatin1String kDataFileKey("Data_File");
const QLatin1String kStoreIdKey("Store_Id");
const QLatin1String kHostKey("Server_Host");
const QLatin1String kPortKey("Server_Port");
const QLatin1String kDatabaseKey("Server_Database");
const QLatin1String kSchemaKey("Server_Schema");
const QLatin1String kUserKey("Server_User");
const QLatin1String kServiceKey("Server_Service");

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
    ServerStore server;
    bool anyServerKey = false;
    QString port;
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
        const auto is = [&key](QLatin1String name) { return key.compare(name, Qt::CaseInsensitive) == 0; };
        QString *serverField = is(kHostKey)       ? &server.host
                               : is(kPortKey)     ? &port
                               : is(kDatabaseKey) ? &server.database
                               : is(kSchemaKey)   ? &server.schema
                               : is(kUserKey)     ? &server.user
                               : is(kServiceKey)  ? &server.service
                                                  : nullptr;
        if (serverField) {
            *serverField = value;
            anyServerKey = true;
        } else if (is(kDataFileKey)) {
            dataFile = value;
        } else if (is(kStoreIdKey)) {
            ini.m_storeId = value;
        }
    }
    if (anyServerKey) {
        bool ok = true;
        server.port = port.isEmpty() ? 0 : port.toInt(&ok);
        if (!ok || server.port < 0 || server.port > 65535)
            VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' names a server port '%2' that is no port number")
                                                      .arg(shown, port));
        ini.m_server = server;
        return ini;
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

void StoreIni::writeText(const QString &iniPath, const QString &text)
{
    if (QFileInfo::exists(iniPath))
        VssError::raise(VssError::kStoreExists,
                        QStringLiteral("A store file '%1' exists already").arg(QDir::toNativeSeparators(iniPath)));
    QString why;
    if (!AtomicFile::write(iniPath, text.toUtf8(), {.durability = AtomicFile::Durability::Synced}, &why))
        VssError::raise(VssError::kLocalFile, QStringLiteral("The store file '%1' could not be written: %2")
                                                  .arg(QDir::toNativeSeparators(iniPath), why));
}

void StoreIni::write(const QString &iniPath, const QString &dataFile, const QString &storeId)
{
    writeText(iniPath,
              QStringLiteral("; KOVRA version store\n%1 = %2\n%3 = %4\n").arg(kStoreIdKey, storeId, kDataFileKey, dataFile));
}

void StoreIni::write(const QString &iniPath, const ServerStore &server, const QString &storeId)
{
    QString text = QStringLiteral("; KOVRA version store on a PostgreSQL server\n%1 = %2\n").arg(kStoreIdKey, storeId);
    const auto line = [&text](QLatin1String key, const QString &value) {
        if (!value.isEmpty())
            text += QStringLiteral("%1 = %2\n").arg(key, value);
    };
    line(kHostKey, server.host);
    line(kPortKey, server.port > 0 ? QString::number(server.port) : QString());
    line(kDatabaseKey, server.database);
    line(kSchemaKey, server.schemaName());
    line(kUserKey, server.user);
    line(kServiceKey, server.service);
    writeText(iniPath, text);
}
