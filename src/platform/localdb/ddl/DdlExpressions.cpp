// Expressions kept in a table's definition: CHECK conditions, DEFAULT values.

#include "platform/localdb/ddl/DdlExpressions.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/ddl/TokenText.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QHash>
#include <QRegularExpression>

namespace localdb {

namespace {

// A value of a constant as SQLite SQL: CREATE TABLE takes no parameters.
QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + u'\'';
    default:
        return sqliteLiteral(v.toString());
    }
}

// The first name of [first, end) that is neither a function called nor a word of the language.
const Token *nameOutsideCalls(const QList<Token> &tokens, int first, int end)
{
    for (int i = first; i < end; ++i) {
        const Token &t = tokens[i];
        if (t.kind == TokenKind::Variable)
            return &t;
        // NEXT VALUE FOR [schema.]sequence
        if (t.isWord("NEXT") && i + 3 < end && tokens[i + 1].isWord("VALUE") && tokens[i + 2].isWord("FOR")) {
            i += 3;
            while (i + 2 < end && tokens[i + 1].isOperator("."))
                i += 2;
            continue;
        }
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
            continue;
        if (t.kind == TokenKind::Word && Messages::isReservedWord(t.text))
            continue;
        // The functions written without parentheses (DEFAULT SYSTEM_USER of an audit column).
        if (t.isWord("USER") || t.isWord("CURRENT_USER") || t.isWord("SESSION_USER") || t.isWord("SYSTEM_USER") ||
            t.isWord("CURRENT_TIMESTAMP"))
            continue;
        if (i + 1 < end && tokens[i + 1].isOperator("("))
            continue;
        // CAST(x AS type), CONVERT(type, x), DATEADD(day, ...) and COLLATE name a type, a part or
        // a collation.
        const bool firstArgument = i - 2 >= first && tokens[i - 1].isOperator("(") &&
                                   tokens[i - 2].kind == TokenKind::Word && !Messages::isReservedWord(tokens[i - 2].text);
        if (firstArgument || (i > first && (tokens[i - 1].isWord("AS") || tokens[i - 1].isWord("COLLATE"))))
            continue;
        return &t;
    }
    return nullptr;
}

} // namespace

// The translator's "?N" parameters replaced by their values, outside quoted texts and names.
QString inlineBindings(const QString &sql, const QVariantList &values)
{
    QString out;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            quote = ch == quote ? QChar() : quote;
            out += ch;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
            out += ch;
        } else if (ch == u'?' && i + 1 < sql.size() && sql[i + 1].isDigit()) {
            int k = i + 1;
            while (k < sql.size() && sql[k].isDigit())
                ++k;
            const int n = sql.mid(i + 1, k - i - 1).toInt();
            out += n >= 1 && n <= values.size() ? literal(values[n - 1]) : sql.mid(i, k - i);
            i = k - 1;
        } else {
            out += ch;
        }
    }
    return out;
}

QString ddlExpression(ExecutionContext &context, const QList<Token> &tokens, int first, int end)
{
    QueryTranslator translator(context, tokens);
    return inlineBindings(translator.translateExpression(first, end), translator.bindings());
}

namespace {

// Whether [first, end) is NEWSEQUENTIALID() alone, in parentheses or not: the one form the server
// takes it in (302 elsewhere, QueryTranslator.cpp).
bool isSequentialIdCall(const QList<Token> &tokens, int first, int end)
{
    while (first < end && tokens[first].isOperator("(") && tokens[end - 1].isOperator(")")) {
        ++first;
        --end;
    }
    return end - first == 3 && tokens[first].isWord("NEWSEQUENTIALID") && tokens[first + 1].isOperator("(") &&
           tokens[first + 2].isOperator(")");
}

} // namespace

QString defaultValueSql(ExecutionContext &context, const QList<Token> &tokens, int first, int end)
{
    const QString constant = DefinitionParser(tokens, end).constantDefault(first);
    if (!constant.isEmpty())
        return constant;
    if (isSequentialIdCall(tokens, first, end))
        return QStringLiteral("(kv_newsequentialid())");
    const int line = tokens[first].line;
    for (int i = first; i < end; ++i) {
        if (tokens[i].isWord("SELECT"))
            raise(Messages::error(1046, 15, line,
                                  QStringLiteral("Subqueries are not allowed in this context. Only scalar expressions "
                                                 "are allowed.")));
    }
    if (const Token *name = nameOutsideCalls(tokens, first, end))
        raise(Messages::error(128, 15, line,
                              QStringLiteral("The name \"%1\" is not permitted in this context. Valid expressions are "
                                             "constants, constant expressions, and (in some contexts) variables. "
                                             "Column names are not permitted.")
                                  .arg(name->text)));
    const QString sql = u'(' + ddlExpression(context, tokens, first, end) + u')';
    // SQLite keeps only what it can compute without a row; anything else is refused, not dropped.
    try {
        context.db().prepare(QStringLiteral("SELECT ") + sql);
    } catch (const SqliteError &) {
        raise(Messages::notSupported(line, QStringLiteral("DEFAULT that is not a constant")));
    }
    return sql;
}

namespace {

// The defaults of one table that read one sequence give a row one value, as the references of
// one statement do (NextValueFor.cpp): their calls join the first one's group, each at a place of
// its own among the ordered ones.
void shareSequenceGroups(QList<ColumnDef> &columns)
{
    static const QRegularExpression call(
        QStringLiteral("kv_sequence_next\\('([^']*)'((?:, -?\\d+){4}, [01], '(?:[^']|'')*'), '([^']*)', (\\d+)\\)"));
    struct Group
    {
        QString name;
        int places = 0;
    };
    QHash<QString, Group> groups; // by the sequence's key
    for (ColumnDef &c : columns) {
        QString rewritten;
        qsizetype from = 0;
        for (const QRegularExpressionMatch &m : call.globalMatch(c.defaultValue)) {
            Group &g = groups[m.captured(1)];
            if (g.name.isEmpty())
                g.name = m.captured(3);
            if (kOrderedPlaces + g.places >= 64) // a place is a bit of a 64-bit mask
                raise(Messages::notSupported(0, QStringLiteral("NEXT VALUE FOR one sequence in more than 32 DEFAULTs")));
            rewritten += c.defaultValue.mid(from, m.capturedStart() - from) +
                         QStringLiteral("kv_sequence_next('%1'%2, '%3', %4)")
                             .arg(m.captured(1), m.captured(2), g.name)
                             .arg(kOrderedPlaces + g.places++);
            from = m.capturedEnd();
        }
        if (from > 0)
            c.defaultValue = rewritten + c.defaultValue.mid(from);
    }
}

} // namespace

void translateDefaults(ExecutionContext &context, const QList<Token> &tokens, QList<ColumnDef> &columns)
{
    for (ColumnDef &c : columns) {
        if (c.defaultFirst >= 0)
            c.defaultValue = defaultValueSql(context, tokens, c.defaultFirst, c.defaultEnd);
    }
    shareSequenceGroups(columns);
}

namespace {

constexpr const char *kScratch = "#kv computed";

// SQLite computes a generated column only from deterministic calls: one that reads the clock or
// makes a value (GETDATE(), NEWID()) fails on every read. It is refused when the table is made,
// on a scratch row of NULLs; a PERSISTED one is the server's 4936 where the table's name is known.
void refuseNonDeterministic(ExecutionContext &context, const ComputedSource &from, const ColumnDef &c, int line)
{
    const QString &sqliteFrom = from.sqliteName;
    const QString probe = QStringLiteral("kv_temp.") + sqliteIdentifier(QStringLiteral("#kv computed probe"));
    QStringList columns;
    auto q = context.db().prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(sqliteFrom));
    for (int i = 0; i < q.columnCount(); ++i)
        columns << sqliteIdentifier(q.columnName(i));
    columns << QStringLiteral("kv_value GENERATED ALWAYS AS (%1) VIRTUAL").arg(c.computedSql);
    QString failure;
    try {
        context.db().exec(QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (%2); INSERT INTO %1 DEFAULT VALUES")
                              .arg(probe, columns.join(QStringLiteral(", "))));
        auto read = context.db().prepare(QStringLiteral("SELECT kv_value FROM ") + probe);
        read.step();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + probe);
    if (!failure.contains(QLatin1String("non-deterministic")))
        return;
    // A user's scalar function is run by this server, not by SQLite, whatever the server would
    // make of its determinism (a schema-bound one may even be PERSISTED there).
    if (c.computedSql.contains(QLatin1String("kv_udf_")))
        raise(Messages::notSupported(line, QStringLiteral("scalar user-defined function in a computed column")));
    if (c.persisted && !from.table.isEmpty())
        raise(Messages::error(4936, 16, line,
                              QStringLiteral("Computed column '%1' in table '%2' cannot be persisted because the "
                                             "column is non-deterministic.")
                                  .arg(c.name, from.table)));
    raise(Messages::notSupported(line, QStringLiteral("computed column of a nondeterministic function")));
}

void typeComputed(ExecutionContext &context, const QList<Token> &tokens, ColumnDef &c, const ComputedSource &from)
{
    const int line = tokens[c.computedFirst].line;
    const QList<Token> query = tokenize(QStringLiteral("SELECT ") + tokensText(tokens, c.computedFirst, c.computedEnd) +
                                        QStringLiteral(" FROM ") + from.name);
    const int end = int(query.size());
    const int exprEnd = end - (int(tokenize(from.name).size()) + 1);
    QueryTranslator typing(context, query);
    typing.translateSelect(0, end);
    const QueryTranslator::ColumnFacts facts = typing.columnFacts(0, end, 1).value(0);
    if (!facts.type || !facts.type->type)
        raise(Messages::notSupported(line, QStringLiteral("computed column whose type cannot be told")));
    c.type = *facts.type;
    c.nullable = c.nullable && facts.nullable;
    c.computedSql = ddlExpression(context, query, 1, exprEnd);
    refuseNonDeterministic(context, from, c, line);
}

} // namespace

void typeComputedColumns(ExecutionContext &context, const QList<Token> &tokens, QList<ColumnDef> &columns,
                         const ComputedSource &from)
{
    QList<ColumnDef> plain;
    for (const ColumnDef &c : std::as_const(columns)) {
        if (!c.computed())
            plain << c;
    }
    if (plain.size() == columns.size())
        return;
    if (!from.name.isEmpty()) {
        for (ColumnDef &c : columns) {
            if (c.computedFirst >= 0)
                typeComputed(context, tokens, c, from);
        }
        return;
    }
    const QString scratch = QStringLiteral("kv_temp.") + sqliteIdentifier(QString::fromLatin1(kScratch));
    context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
    context.db().exec(QStringLiteral("CREATE TABLE ") + scratch + DdlExecutor::columnsSql(plain, QString::fromLatin1(kScratch)));
    try {
        typeComputedColumns(context, tokens, columns, {u'[' + QString::fromLatin1(kScratch) + u']', scratch, from.table});
    } catch (...) {
        context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
        throw;
    }
    context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + scratch);
}

} // namespace localdb
