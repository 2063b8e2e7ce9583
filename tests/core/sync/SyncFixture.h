#pragma once

#include "core/objects/ObjectOperationsFixture.h"
#include "core/sync/SyncProblem.h"
#include "core/sync/SyncProcess.h"
#include "core/sync/SyncStepSink.h"

#include <QStringList>

// Records what a run reports and cancels when asked to.
class RecordingSink : public SyncStepSink
{
public:
    void SetStepStatus(int step, const QString &status, SyncStepImage image) override
    {
        statuses << QStringLiteral("%1 %2").arg(step).arg(status);
        lastImage = image;
    }
    void SetProgress(qint32 value, qint32 maximum, const QString &text) override
    {
        bar = QStringLiteral("%1/%2 %3").arg(value).arg(maximum).arg(text);
    }
    bool CancelRequested() override
    {
        ++cancelQuestions;
        return cancelAfter >= 0 && cancelQuestions > cancelAfter;
    }

    QStringList statuses;
    SyncStepImage lastImage = SyncStepImage::None;
    QString bar;
    int cancelQuestions = 0;
    int cancelAfter = -1; // answers true from this many questions on
};

// A project holding, for each of the four versioned kinds, one object in both places with equal
// texts ("<prefix>_same"), one with different texts ("<prefix>_differ"), one only in SQL Server
// ("<prefix>_sqlonly") and one only in the store ("<prefix>_storeonly", under an id SQL Server
// does not know).
class SyncFixture : public ObjectOperationsFixture
{
protected:
    struct Kind
    {
        QString prefix;
        QString ext;
        QString create; // CREATE statement with %1 for the name
    };
    static QList<Kind> kinds()
    {
        return {
            {QStringLiteral("P"), QStringLiteral(".sp"), QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1 AS one")},
            {QStringLiteral("F"), QStringLiteral(".udf"),
             QStringLiteral("CREATE FUNCTION dbo.%1 () RETURNS INT AS BEGIN RETURN 1 END")},
            {QStringLiteral("V"), QStringLiteral(".vw"), QStringLiteral("CREATE VIEW dbo.%1 AS SELECT 1 AS one")},
            {QStringLiteral("T"), QStringLiteral(".trg"),
             QStringLiteral("CREATE TRIGGER dbo.%1 ON dbo.Orders FOR INSERT AS SELECT 1 AS one")}};
    }

    void SetUp() override
    {
        ObjectOperationsFixture::SetUp();
        exec(QStringLiteral("CREATE TABLE dbo.Orders (id int NOT NULL)"));
        int storeOnlyId = 900001;
        for (const Kind &k : kinds()) {
            const QString same = k.prefix + QStringLiteral("_same");
            const QString differ = k.prefix + QStringLiteral("_differ");
            exec(k.create.arg(same));
            addItem(idOf(same) + k.ext, k.create.arg(same));
            exec(k.create.arg(differ));
            addItem(idOf(differ) + k.ext, k.create.arg(differ) + QStringLiteral(" -- changed in the store"));
            exec(k.create.arg(k.prefix + QStringLiteral("_sqlonly")));
            addItem(QString::number(storeOnlyId++) + k.ext, k.create.arg(k.prefix + QStringLiteral("_storeonly")));
        }
        m_ui->clear();
    }

    // "DBID ObjectType inSQL inVSS differ name kind" per problem, the ids of store-only objects as
    // "store".
    static QStringList rows(const SyncProblems &problems)
    {
        QStringList out;
        for (const SyncProblem &p : problems)
            out << QStringLiteral("%1 %2 %3%4%5 %6 %7")
                       .arg(p.DBID.toLongLong() >= 900001 && p.DBID.toLongLong() <= 900004 ? QStringLiteral("store")
                                                                                           : QStringLiteral("sql"),
                            p.ObjectType)
                       .arg(int(p.inSQL))
                       .arg(int(p.inVSS))
                       .arg(int(p.textsDiffer))
                       .arg(p.displayName, p.kindDisplayName);
        return out;
    }

    SyncProblems compare()
    {
        RecordingSink sink;
        SyncProcess run(*m_db, sink);
        run.RunToEnd();
        EXPECT_EQ(run.state(), SyncProcess::State::Completed);
        return run.Problems();
    }
};
