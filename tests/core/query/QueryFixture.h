#pragma once

#include "core/query/QueryRunner.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "platform/localdb/LocalDb.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

// An embedded database "Query" on a private data folder, and a runner whose reports are recorded.
class QueryFixture : public ::testing::Test
{
protected:
    static QString connectionString()
    {
        return QStringLiteral("Driver={SQL Server};Server=(localdb)\\qry;Database=Query;Trusted_Connection=yes;");
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        localdb::createInstanceIfMissing(QStringLiteral("(localdb)\\qry"));
        localdb::createDatabase(QStringLiteral("(localdb)\\qry"), QStringLiteral("Query"));
    }

    struct Recorded
    {
        QList<QStringList> columns;
        QList<QList<QVariantList>> rows; // per result
        QList<int> chunkSizes;
        QStringList messages;
        QueryOutcome outcome;
        int finishedCount = 0;
    };

    Recorded run(const QString &text, QueryMode mode = QueryMode::Execute)
    {
        Recorded r;
        QueryRunner runner(mode, connectionString(), text);
        QObject::connect(&runner, &QueryRunner::resultStarted, [&](int, const QStringList &columns) {
            r.columns.append(columns);
            r.rows.append(QList<QVariantList>());
        });
        QObject::connect(&runner, &QueryRunner::rowsArrived, [&](int result, const QList<QVariantList> &rows) {
            r.rows[result] += rows;
            r.chunkSizes.append(int(rows.size()));
        });
        QObject::connect(&runner, &QueryRunner::messageAdded, [&](const QString &m) { r.messages.append(m); });
        QObject::connect(&runner, &QueryRunner::finished, [&](const QueryOutcome &o) {
            r.outcome = o;
            ++r.finishedCount;
        });
        runner.run();
        return r;
    }

    ScopedDataHome m_data;
};
