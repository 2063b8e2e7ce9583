#include "platform/serverservices/ServerList.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "platform/localdb/LocalDb.h"

namespace {

// Calls onSection(name) for each "[name]" and onValue(section, key, value) for each "key = value"
// of an ini-style file. Lines starting with ";" or "#" are comments.
template <typename Section, typename Value> void readIni(const QString &path, Section onSection, Value onValue)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            onSection(section);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !section.isEmpty())
            onValue(section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

void addOnce(QStringList &list, const QString &name)
{
    if (!name.isEmpty() && !list.contains(name, Qt::CaseInsensitive))
        list.append(name);
}

} // namespace

QString ServerList::embeddedServerName(const QString &instance)
{
    if (instance.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(localdb)");
    return QStringLiteral("(localdb)\\") + instance;
}

QStringList ServerList::collect(const QStringList &embeddedInstances, const QStringList &freetdsFiles,
                                const QStringList &odbcIniFiles)
{
    QStringList out;
    // The default instance leads the embedded ones.
    for (const QString &i : embeddedInstances)
        if (i.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            addOnce(out, embeddedServerName(i));
    for (const QString &i : embeddedInstances)
        addOnce(out, embeddedServerName(i));
    for (const QString &file : freetdsFiles)
        readIni(
            file,
            [&](const QString &section) {
                if (section.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0)
                    addOnce(out, section);
            },
            [](const QString &, const QString &, const QString &) {});
    for (const QString &file : odbcIniFiles)
        readIni(
            file, [](const QString &) {},
            [&](const QString &section, const QString &key, const QString &value) {
                if (section.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) != 0 &&
                    (key.compare(QLatin1String("Server"), Qt::CaseInsensitive) == 0 ||
                     key.compare(QLatin1String("Servername"), Qt::CaseInsensitive) == 0))
                    addOnce(out, value);
            });
    return out;
}

QStringList ServerList::availableServers()
{
    const QStringList instances = localdb::instanceNames();
    const QString home = QDir::homePath();
    QStringList freetds{QStringLiteral("/etc/freetds/freetds.conf"), home + QStringLiteral("/.freetds.conf")};
    if (!qEnvironmentVariableIsEmpty("FREETDSCONF"))
        freetds.append(qEnvironmentVariable("FREETDSCONF"));
    QStringList odbc{QStringLiteral("/etc/odbc.ini"), home + QStringLiteral("/.odbc.ini")};
    if (!qEnvironmentVariableIsEmpty("ODBCINI"))
        odbc.append(qEnvironmentVariable("ODBCINI"));
    return collect(instances, freetds, odbc);
}
