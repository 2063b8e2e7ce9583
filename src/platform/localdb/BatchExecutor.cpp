#include "platform/localdb/BatchExecutor.h"

#include "platform/localdb/BodySyntax.h"
#include "platform/localdb/DdlExecutor.h"
#include "platform/localdb/ExecutionContext.h"
#include "platform/localdb/Lexer.h"
#include "platform/localdb/Messages.h"
#include "platform/localdb/QueryResult.h"
#include "platform/localdb/QueryTranslator.h"
#include "platform/localdb/Security.h"
#include "platform/localdb/SqliteConnection.h"
#include "platform/localdb/SqliteError.h"
#include "platform/localdb/StatementParser.h"
#include "platform/localdb/SystemProcedures.h"
#include "platform/localdb/WriteTransaction.h"

#include <QRegularExpression>

namespace localdb {

namespace {

// SQLite's complaint about a translated statement, as the server would word it.
[[noreturn]] void raiseFromSqlite(ExecutionContext &context, const SqliteError &e, int line, const Token &last)
{
    const QString msg = e.message();
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (.+)$"));
    static const QRegularExpression near(QStringLiteral("^near \"(.*)\": syntax error$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.+)$"));
    if (auto m = noColumn.match(msg); m.hasMatch())
        raise(Messages::invalidColumnName(line, m.captured(1).section(u'.', -1)));
    if (auto m = ambiguous.match(msg); m.hasMatch())
        raise(Messages::error(209, 16, line,
                              QStringLiteral("Ambiguous column name '%1'.").arg(m.captured(1).section(u'.', -1))));
    if (auto m = near.match(msg); m.hasMatch()) {
        QString word = m.captured(1);
        if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"'))
            word = word.mid(1, word.size() - 2);
        if (Messages::isReservedWord(word))
            raise(Messages::error(156, 15, line, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(word)));
        raise(Messages::error(102, 15, line, QStringLiteral("Incorrect syntax near '%1'.").arg(word)));
    }
    if (msg == QLatin1String("incomplete input"))
        raise(Messages::syntaxNear(last));
    if (auto m = noFunction.match(msg); m.hasMatch())
        raise(Messages::error(195, 15, line,
                              QStringLiteral("'%1' is not a recognized built-in function name.").arg(m.captured(1))));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: t_(\\d+)\\.(.+)$"));
    if (auto m = notNull.match(msg); m.hasMatch()) {
        const auto table = context.catalogue().findObject(m.captured(1).toLongLong());
        const QString tableName = QStringLiteral("%1.%2.%3")
                                      .arg(context.database(), context.catalogue().userName(table ? table->uid : 1),
                                           table ? table->name : m.captured(1));
        raise(Messages::error(515, 16, line,
                              QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does "
                                             "not allow nulls. INSERT fails.")
                                  .arg(m.captured(2), tableName)));
    }
    raise(Messages::error(50000, 16, line, msg));
}

QString setOptionValue(const QList<Token> &tokens, const Statement &s, int *optionIndex)
{
    *optionIndex = s.first + 1;
    if (s.end - s.first < 3)
        return {};
    return tokens[s.end - 1].text.toUpper();
}

} // namespace

BatchExecutor::BatchExecutor(ExecutionContext &context, const QString &batch) : m_context(context), m_batch(batch)
{}

void BatchExecutor::checkGrammar()
{
    const bool quoted = m_context.quotedIdentifier;
    try {
        m_tokens = Lexer::tokenize(m_batch);
    } catch (const ServerError &) {
        // An unclosed quote or comment counts only where the grammar holds up to it.
        if (const auto error = checkBatchSyntax(m_batch, quoted))
            raise(*error);
        throw;
    }
    int first = 0;
    while (first < m_tokens.size() && m_tokens[first].isSymbol(";"))
        ++first;
    const auto error = StatementParser(m_tokens).isModuleDefinition(first)
                           ? checkModuleBody(m_batch, m_tokens, first, int(m_tokens.size()), quoted)
                           : checkBatchSyntax(m_batch, quoted);
    if (error)
        raise(*error);
}

QList<Statement> BatchExecutor::parse()
{
    checkGrammar();
    QList<Statement> statements;
    m_runnable.clear();
    try {
        statements = StatementParser(m_tokens).parseBatch();
        for (const Statement &s : std::as_const(statements)) {
            checkStatement(s);
            m_runnable << !m_context.parseOnly;
            // PARSEONLY acts when it is parsed, so it also governs the statements after it.
            if (s.kind == Statement::Set)
                runSet(s, true);
        }
    } catch (const ServerError &e) {
        // The grammar held: a syntax complaint of the engine's own simpler readers marks a
        // construct that the embedded server does not run.
        if (e.message().severity == 15 && (e.message().number == 102 || e.message().number == 156))
            raise(Messages::notSupported(e.message().line, Messages::nearWhat(e.message())));
        throw;
    }
    return statements;
}

void BatchExecutor::check()
{
    parse();
}

BatchResult BatchExecutor::run()
{
    BatchResult result;
    try {
        const QList<Statement> statements = parse();
        for (int i = 0; i < statements.size(); ++i) {
            if (m_runnable[i])
                runStatement(statements[i], result);
        }
    } catch (const ServerError &e) {
        throw ServerError(e.message(), result);
    }
    return result;
}

void BatchExecutor::checkStatement(const Statement &s)
{
    switch (s.kind) {
    case Statement::Create:
    case Statement::Alter:
    case Statement::Drop:
        DdlExecutor(m_context, m_batch, m_tokens).check(s);
        break;
    case Statement::If:
    case Statement::Block:
        for (const Statement &c : s.children)
            checkStatement(c);
        break;
    case Statement::Set: {
        int option = 0;
        const QString value = setOptionValue(m_tokens, s, &option);
        if (m_tokens[option].type == Token::Variable)
            break;
        if (s.end - s.first < 3)
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        break;
    }
    case Statement::Permission: {
        const bool previous = m_context.parseOnly;
        m_context.parseOnly = true;
        Security(m_context).permission(m_tokens, s);
        m_context.parseOnly = previous;
        break;
    }
    case Statement::Use:
        if (s.end - s.first != 2 || !m_tokens[s.first + 1].isName())
            raise(Messages::syntaxNear(m_tokens[qMin(s.first + 1, s.end - 1)]));
        break;
    case Statement::Print:
        if (s.end - s.first < 2)
            raise(Messages::syntaxNear(m_tokens[s.first]));
        break;
    default:
        break;
    }
}

void BatchExecutor::runStatement(const Statement &s, BatchResult &result)
{
    const int line = m_tokens[s.first].line;
    try {
        switch (s.kind) {
        case Statement::Select:
            runSelect(s, result);
            break;
        case Statement::If:
            if (evaluateCondition(s))
                runStatement(s.children[0], result);
            else if (s.children.size() > 1)
                runStatement(s.children[1], result);
            break;
        case Statement::Block:
            for (const Statement &c : s.children)
                runStatement(c, result);
            break;
        case Statement::Create:
            DdlExecutor(m_context, m_batch, m_tokens).create(s);
            break;
        case Statement::Alter:
            DdlExecutor(m_context, m_batch, m_tokens).alter(s);
            break;
        case Statement::Drop:
            DdlExecutor(m_context, m_batch, m_tokens).drop(s);
            break;
        case Statement::Exec:
            runExec(s, result);
            break;
        case Statement::Set:
            runSet(s, false);
            break;
        case Statement::Use:
            runUse(s, result);
            break;
        case Statement::Print:
            runPrint(s, result);
            break;
        case Statement::Dml:
            runDml(s, result);
            break;
        case Statement::Permission:
            runPermission(s);
            break;
        case Statement::Unsupported:
            raise(Messages::notSupported(line, m_tokens[s.first].text.toUpper()));
        }
    } catch (const SqliteError &e) {
        raiseFromSqlite(m_context, e, line, m_tokens[s.end - 1]);
    }
}

void BatchExecutor::runSelect(const Statement &s, BatchResult &result)
{
    QueryTranslator translator(m_context, m_tokens);
    const QueryTranslator::Query query = translator.translateSelect(s.first, s.end);
    // Translated texts differ with every literal, so they are compiled per use, not cached.
    auto statement = m_context.db().prepare(query.sql);
    result.items << readResultSet(statement, query.columnNames);
}

QVariant BatchExecutor::scalar(const QString &sql)
{
    auto q = m_context.db().prepare(sql);
    if (!q.step())
        return {};
    switch (q.columnStorage(0)) {
    case 5: // SQLITE_NULL
        return {};
    case 1: // SQLITE_INTEGER
        return q.integer(0);
    case 2: // SQLITE_FLOAT
        return q.real(0);
    default:
        return q.text(0);
    }
}

bool BatchExecutor::evaluateCondition(const Statement &s)
{
    QueryTranslator translator(m_context, m_tokens);
    const QString condition = translator.translateExpression(s.first + 1, s.conditionEnd);
    return scalar(QStringLiteral("SELECT CASE WHEN ") + condition + QStringLiteral(" THEN 1 ELSE 0 END")).toInt() == 1;
}

void BatchExecutor::runExec(const Statement &s, BatchResult &result)
{
    int i = s.implicitExec ? s.first : s.first + 1;
    const int line = m_tokens[s.first].line;
    if (i >= s.end)
        raise(Messages::syntaxNear(m_tokens[s.end - 1]));
    if (m_tokens[i].isSymbol("(")) {
        // EXEC ('...'): the text runs as a batch of its own.
        if (i + 2 >= s.end || m_tokens[i + 1].type != Token::String || !m_tokens[s.end - 1].isSymbol(")"))
            raise(Messages::notSupported(line, QStringLiteral("EXECUTE of an expression")));
        QString text;
        for (int k = i + 1; k < s.end - 1; ++k) {
            if (m_tokens[k].type == Token::String)
                text += m_tokens[k].value;
            else if (!m_tokens[k].isSymbol("+"))
                raise(Messages::notSupported(line, QStringLiteral("EXECUTE of an expression")));
        }
        runNested(text, result);
        return;
    }
    if (m_tokens[i].type == Token::Variable)
        raise(Messages::notSupported(line, QStringLiteral("EXECUTE with a return status")));
    QStringList parts;
    const int nameStart = i;
    parts << m_tokens[i].value;
    ++i;
    while (i + 1 < s.end && m_tokens[i].isSymbol(".")) {
        if (m_tokens[i + 1].isSymbol(".")) { // master..sp_helptext
            parts << QString();
            ++i;
            continue;
        }
        if (!m_tokens[i + 1].isName())
            raise(Messages::syntaxNear(m_tokens[i + 1]));
        parts << m_tokens[i + 1].value;
        i += 2;
    }
    if (!m_tokens[nameStart].isName())
        raise(Messages::syntaxNear(m_tokens[nameStart]));
    QVariantList arguments;
    while (i < s.end) {
        if (m_tokens[i].type == Token::Variable && i + 1 < s.end && m_tokens[i + 1].isSymbol("="))
            i += 2; // @name = value: our procedures take their parameters in order
        if (i >= s.end)
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        const Token &v = m_tokens[i];
        if (v.is("NULL"))
            arguments << QVariant();
        else if (v.type == Token::String || v.isName())
            arguments << v.value;
        else if (v.type == Token::Number)
            arguments << v.text;
        else if (v.isSymbol("-") && i + 1 < s.end && m_tokens[i + 1].type == Token::Number)
            arguments << QString(u'-' + m_tokens[++i].text);
        else
            raise(Messages::syntaxNear(v));
        ++i;
        if (i < s.end && (m_tokens[i].is("OUTPUT") || m_tokens[i].is("OUT")))
            ++i;
        if (i < s.end) {
            if (!m_tokens[i].isSymbol(","))
                raise(Messages::syntaxNear(m_tokens[i]));
            ++i;
        }
    }
    const QString written = parts.join(u'.');
    if (parts.last().compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0) {
        if (arguments.size() != 1 || arguments[0].isNull())
            raise(Messages::notSupported(line, QStringLiteral("sp_executesql with parameters")));
        runNested(arguments[0].toString(), result);
        return;
    }
    if (SystemProcedures::has(parts.last())) {
        SystemProcedures(m_context).run(parts.last(), arguments, line, result);
        return;
    }
    const auto object = m_context.catalogue().resolve(written);
    if (!object || object->xtype != QLatin1String("P"))
        raise(Messages::procedureNotFound(line, written));
    raise(Messages::notSupported(line, QStringLiteral("EXECUTE of a user procedure")));
}

void BatchExecutor::runNested(const QString &batch, BatchResult &result)
{
    BatchExecutor inner(m_context, batch);
    try {
        result.items << inner.run().items;
    } catch (const ServerError &e) {
        result.items << e.partial().items;
        throw ServerError(e.message());
    }
}

void BatchExecutor::runSet(const Statement &s, bool atParse)
{
    int option = 0;
    const QString value = setOptionValue(m_tokens, s, &option);
    const Token &name = m_tokens[option];
    if (name.type == Token::Variable) {
        if (!atParse)
            raise(Messages::notSupported(name.line, QStringLiteral("SET of a variable")));
        return;
    }
    const QString upper = name.text.toUpper();
    if (upper == QLatin1String("PARSEONLY")) {
        if (atParse && (value == QLatin1String("ON") || value == QLatin1String("OFF")))
            m_context.parseOnly = value == QLatin1String("ON");
        return;
    }
    if (atParse)
        return;
    if (value != QLatin1String("ON") && value != QLatin1String("OFF")) {
        // Options with other values (DATEFORMAT, LANGUAGE, TRANSACTION ISOLATION LEVEL ...).
        static const QStringList valued = {QStringLiteral("DATEFORMAT"),   QStringLiteral("LANGUAGE"),
                                           QStringLiteral("TRANSACTION"),  QStringLiteral("DEADLOCK_PRIORITY"),
                                           QStringLiteral("LOCK_TIMEOUT"), QStringLiteral("TEXTSIZE"),
                                           QStringLiteral("ROWCOUNT"),     QStringLiteral("DATEFIRST")};
        if (!valued.contains(upper))
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        if (upper == QLatin1String("ROWCOUNT") && value != QLatin1String("0"))
            raise(Messages::notSupported(name.line, QStringLiteral("SET ROWCOUNT")));
        return;
    }
    static const QStringList known = {QStringLiteral("NOCOUNT"),
                                      QStringLiteral("ANSI_NULLS"),
                                      QStringLiteral("QUOTED_IDENTIFIER"),
                                      QStringLiteral("ANSI_PADDING"),
                                      QStringLiteral("ANSI_WARNINGS"),
                                      QStringLiteral("ARITHABORT"),
                                      QStringLiteral("CONCAT_NULL_YIELDS_NULL"),
                                      QStringLiteral("NUMERIC_ROUNDABORT"),
                                      QStringLiteral("XACT_ABORT"),
                                      QStringLiteral("IMPLICIT_TRANSACTIONS"),
                                      QStringLiteral("ANSI_NULL_DFLT_ON"),
                                      QStringLiteral("ANSI_DEFAULTS"),
                                      QStringLiteral("CURSOR_CLOSE_ON_COMMIT"),
                                      QStringLiteral("FMTONLY"),
                                      QStringLiteral("NOEXEC"),
                                      QStringLiteral("SHOWPLAN_TEXT"),
                                      QStringLiteral("STATISTICS"),
                                      QStringLiteral("ARITHIGNORE"),
                                      QStringLiteral("ANSI_NULL_DFLT_OFF"),
                                      QStringLiteral("FORCEPLAN"),
                                      QStringLiteral("IDENTITY_INSERT")};
    if (!known.contains(upper))
        raise(
            Messages::error(195, 15, name.line, QStringLiteral("'%1' is not a recognized SET option.").arg(name.text)));
    if (upper == QLatin1String("NOCOUNT"))
        m_context.noCount = value == QLatin1String("ON");
    else if ((upper == QLatin1String("FMTONLY") || upper == QLatin1String("NOEXEC")) && value == QLatin1String("ON"))
        raise(Messages::notSupported(name.line, QStringLiteral("SET ") + upper));
}

void BatchExecutor::runUse(const Statement &s, BatchResult &result)
{
    const Token &name = m_tokens[s.first + 1];
    m_context.useDatabase(name.value, name.line);
    ResultItem item;
    item.kind = ResultItem::Message;
    item.message = Messages::info(5701, name.line,
                                  QStringLiteral("Changed database context to '%1'.").arg(m_context.database()), 10);
    result.items << item;
}

void BatchExecutor::runPrint(const Statement &s, BatchResult &result)
{
    QString text;
    if (s.end - s.first == 2 && m_tokens[s.first + 1].type == Token::String) {
        text = m_tokens[s.first + 1].value;
    } else {
        QueryTranslator translator(m_context, m_tokens);
        const QVariant v = scalar(QStringLiteral("SELECT ") + translator.translateExpression(s.first + 1, s.end));
        text = v.isNull() ? QString() : v.toString();
    }
    ResultItem item;
    item.kind = ResultItem::Message;
    item.message = Messages::info(0, m_tokens[s.first].line, text);
    result.items << item;
}

void BatchExecutor::runDml(const Statement &s, BatchResult &result)
{
    QueryTranslator translator(m_context, m_tokens);
    const Token &verb = m_tokens[s.first];
    int i = s.first + 1;
    auto need = [&](int k) {
        if (k >= s.end)
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        return k;
    };
    QString sql;
    if (verb.is("INSERT")) {
        if (m_tokens[need(i)].is("INTO"))
            ++i;
        need(i);
        sql = QStringLiteral("INSERT INTO ") + translator.userTable(i, s.end) + u' ';
        sql += translator.translateExpression(need(i), s.end);
    } else if (verb.is("UPDATE")) {
        sql = QStringLiteral("UPDATE ") + translator.userTable(i, s.end) + u' ';
        if (!m_tokens[need(i)].is("SET"))
            raise(Messages::syntaxNear(m_tokens[i]));
        for (int k = i; k < s.end; ++k) {
            if (m_tokens[k].is("FROM"))
                raise(Messages::notSupported(m_tokens[k].line, QStringLiteral("UPDATE ... FROM")));
        }
        sql += translator.translateExpression(i, s.end);
    } else if (verb.is("DELETE")) {
        if (m_tokens[need(i)].is("FROM"))
            ++i;
        need(i);
        sql = QStringLiteral("DELETE FROM ") + translator.userTable(i, s.end) + u' ';
        if (i < s.end) {
            if (!m_tokens[i].is("WHERE"))
                raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("DELETE ... FROM")));
            sql += translator.translateExpression(i, s.end);
        }
    } else { // TRUNCATE TABLE name
        if (!m_tokens[need(i)].is("TABLE"))
            raise(Messages::syntaxNear(m_tokens[i]));
        ++i;
        need(i);
        sql = QStringLiteral("DELETE FROM ") + translator.userTable(i, s.end);
        if (i < s.end)
            raise(Messages::syntaxNear(m_tokens[i]));
    }
    WriteTransaction tx(m_context.db());
    m_context.db().prepare(sql).run();
    const qint64 changed = m_context.db().changes();
    tx.commit();
    if (!m_context.noCount && !verb.is("TRUNCATE")) {
        ResultItem item;
        item.kind = ResultItem::RowCount;
        item.rowsAffected = changed;
        result.items << item;
    }
}

void BatchExecutor::runPermission(const Statement &s)
{
    Security(m_context).permission(m_tokens, s);
}

} // namespace localdb
