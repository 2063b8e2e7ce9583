#include "LocalDbFixture.h"

using namespace localdb;

namespace {

QString quoted(const QString &name)
{
    QString doubled = name;
    doubled.replace(u']', QStringLiteral("]]"));
    return u'[' + doubled + u']';
}

} // namespace

// A name holding ".", "[", "]" or '"' is one part from the parser to the catalogue: every
// statement that names the object finds it.
TEST_F(LocalDbFixture, ObjectNamesWithDotsBracketsAndQuotesWorkEndToEnd)
{
    const QString names[] = {QStringLiteral("a.b"),        QStringLiteral("x[y"),   QStringLiteral("p]q"),
                             QStringLiteral("say \"hi\""), QStringLiteral("dbo.t"), QStringLiteral("[z].w")};
    run(QStringLiteral("CREATE ROLE sales"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString proc = QStringLiteral("[dbo].") + quoted(name);
        const QString table = QStringLiteral("[dbo].") + quoted(QStringLiteral("T ") + name);
        const QString trigger = QStringLiteral("[dbo].") + quoted(QStringLiteral("tr ") + name);
        run(QStringLiteral("CREATE PROCEDURE %1 AS SELECT 7 AS seven").arg(proc));
        EXPECT_EQ(texts(rows(QStringLiteral("EXEC %1").arg(proc))), (QList<QStringList>{{"7"}}));
        run(QStringLiteral("GRANT EXECUTE ON %1 TO sales").arg(proc));
        EXPECT_EQ(
            texts(rows(
                QStringLiteral("EXEC sp_helprotect N'%1'").arg(QString(proc).replace(u'\'', QStringLiteral("''"))))),
            (QList<QStringList>{{"dbo", name, "sales", "dbo", "Grant", "Execute", "."}}));
        run(QStringLiteral("CREATE TABLE %1 (a int)").arg(table));
        run(QStringLiteral("CREATE TRIGGER %1 ON %2 FOR INSERT AS SELECT 1").arg(trigger, table));
        run(QStringLiteral("ALTER TABLE %1 ADD b int").arg(table));
        run(QStringLiteral("DROP TRIGGER %1").arg(trigger));
        run(QStringLiteral("DROP TABLE %1").arg(table));
        // The form the program itself sends.
        run(QStringLiteral("IF EXISTS (SELECT * FROM sysobjects WHERE id = OBJECT_ID(N'%1') AND "
                           "OBJECTPROPERTY(id, N'IsProcedure') = 1) DROP PROCEDURE %2")
                .arg(QString(proc).replace(u'\'', QStringLiteral("''")), proc));
        EXPECT_EQ(fail(QStringLiteral("EXEC %1").arg(proc)).number, 2812);
    }
}
