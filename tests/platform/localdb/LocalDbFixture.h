#pragma once

#include "BatchCases.h"
#include "platform/localdb/LocalDb.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test gets its own data folder (XDG_DATA_HOME points into a fresh temporary folder) with a
// default instance and one database, "KovraTest", and a trusted session on it.
class LocalDbFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    localdb::BatchResult run(const QString &batch);
    // Runs a batch that must fail and answers its error.
    localdb::ServerMessage fail(const QString &batch);
    // The rows of the only (or first) result set of a batch.
    QList<QVariantList> rows(const QString &batch);
    std::unique_ptr<localdb::Session> openTrusted(const QString &database = QStringLiteral("KovraTest"));
    // Runs the sample script (tables, procedures, views, functions, triggers) batch by batch.
    void loadSampleObjects();
    // OBJECT_ID of a name, read with a query of its own.
    QString idOf(const QString &name);

    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    std::unique_ptr<localdb::Session> m_session;
};

// The values of one row as texts (NULL as "NULL"), for compact comparisons.
QStringList texts(const QVariantList &row);
QList<QStringList> texts(const QList<QVariantList> &rows);

// A test name made of a case title ("unknown table" -> "unknown_table").
std::string testName(const char *title);

// A People table of three rows, one with a NULL city and one whose texts need escaping, for the
// case tables of the query outputs (FOR XML, FOR JSON).
class PeopleCasesFixture : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE People (id int, name nvarchar(20), city varchar(20))\nINSERT People VALUES "
                           "(1, 'Ann', 'Oslo'), (2, 'Bob', NULL), (3, 'Cy & Di', '<Rome>')"));
    }
};
