#include "platform/localdb/constraints/DatedChecks.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/TokenText.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/DateStorage.h"

#include <QHash>

namespace localdb {

namespace {

constexpr const char *kScratch = "#kv check";

// The condition over a scratch table of the plain columns, so that the translator knows their
// types; nullopt where it cannot be read so (the condition is then read as before).
std::optional<QString> typedCondition(ExecutionContext &context, const QList<Token> &tokens, int first, int end,
                                      const QList<ColumnDef> &plain)
{
    const QString scratch = QStringLiteral("kv_temp.") + sqliteIdentifier(QString::fromLatin1(kScratch));
    const QString from = QStringLiteral("SELECT 1 FROM [%1] WHERE").arg(QString::fromLatin1(kScratch));
    const QList<Token> query = tokenize(from + u' ' + tokensText(tokens, first, end));
    std::optional<QString> sql;
    context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
    try {
        context.db().exec(QStringLiteral("CREATE TABLE ") + scratch +
                          DdlExecutor::columnsSql(plain, QString::fromLatin1(kScratch)));
        sql = ddlExpression(context, query, int(tokenize(from).size()), int(query.size()));
    } catch (const std::exception &) {
        sql.reset();
    }
    context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
    return sql;
}

// sql with each quoted name of dated (lower-case name -> stored type) read through its type's form.
QString readInStoredForm(const QString &sql, const QHash<QString, QString> &dated)
{
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (ch != u'\'' && ch != u'"') {
            out += ch;
            continue;
        }
        qsizetype k = i + 1; // past the closing quote; a doubled quote stays inside
        while (k < sql.size() && (sql[k] != ch || (k + 1 < sql.size() && sql[k + 1] == ch)))
            k += sql[k] == ch ? 2 : 1;
        const QString quoted = sql.mid(i, k + 1 - i);
        const QString name = quoted.mid(1, quoted.size() - 2).replace(QString(2, ch), QString(ch)).toLower();
        const bool date = ch == u'"' && dated.contains(name);
        out += date ? QStringLiteral("kv_convert(%1, %2, NULL)").arg(quoted, sqliteLiteral(dated.value(name))) : quoted;
        i = k;
    }
    return out;
}

} // namespace

QString checkConditionSql(ExecutionContext &context, const QList<Token> &tokens, int first, int end,
                          const QList<ColumnDef> &columns)
{
    QList<ColumnDef> plain;
    QHash<QString, QString> dated;
    for (const ColumnDef &c : columns) {
        if (c.computed())
            continue;
        plain << c;
        if (const QString type = storedDateType(c.type); !type.isEmpty())
            dated.insert(c.name.toLower(), type);
    }
    if (dated.isEmpty())
        return ddlExpression(context, tokens, first, end);
    const std::optional<QString> typed = typedCondition(context, tokens, first, end, plain);
    return typed ? readInStoredForm(*typed, dated) : ddlExpression(context, tokens, first, end);
}

} // namespace localdb
