#pragma once

#include "platform/tsql/ScriptSplitter.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// The order-entry fixture scripts, split into batches as a client would send them.
struct FixtureBatch
{
    QString file;
    tsql::ScriptBatch batch;
};

inline QString fixtureText(const QString &file)
{
    QFile f(QStringLiteral(KOVRA_TSQL_FIXTURES "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline QList<FixtureBatch> fixtureBatches()
{
    QList<FixtureBatch> all;
    const QStringList files =
        QDir(QStringLiteral(KOVRA_TSQL_FIXTURES)).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        for (const tsql::ScriptBatch &batch : tsql::splitScript(fixtureText(file)))
            all.append({file, batch});
    }
    return all;
}
