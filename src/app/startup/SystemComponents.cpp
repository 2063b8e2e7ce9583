#include "app/startup/SystemComponents.h"

#include <QDomDocument>
#include <QLibrary>
#include <sqlite3.h>

namespace {
QString findSqlite()
{
    // The version store and the embedded server keep their data in SQLite files.
    const int v = sqlite3_libversion_number();
    return v > 0 ? QString::fromLatin1(sqlite3_libversion()) : QString();
}

QString findOdbcManager()
{
    QLibrary lib(QStringLiteral("odbc"), 2);
    if (!lib.load())
        return QString();
    return QStringLiteral("2");
}

QString findXmlParser()
{
    QDomDocument doc;
    if (!doc.setContent(QStringLiteral("<probe a=\"1\"/>")) || doc.documentElement().attribute(QStringLiteral("a")) != QLatin1String("1"))
        return QString();
    return QString::fromLatin1(qVersion());
}
} // namespace

QList<SystemComponent> requiredSystemComponents()
{
    return {
        {QStringLiteral("Version Store (SQLite)"), QStringLiteral("3.31"), QStringLiteral("https://www.sqlite.org/download.html"),
         findSqlite},
        {QStringLiteral("ODBC Driver Manager (unixODBC)"), QStringLiteral("2.3"), QStringLiteral("https://www.unixodbc.org/"),
         findOdbcManager},
        {QStringLiteral("XML Parser (Qt XML)"), QStringLiteral("6.0"), QStringLiteral("https://www.qt.io/download"),
         findXmlParser},
    };
}
