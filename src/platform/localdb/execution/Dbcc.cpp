// DBCC CHECKIDENT (table [, NORESEED | RESEED [, value]]) [WITH NO_INFOMSGS]: shows a table's
// identity counter and the column's highest value, and moves the counter as the server does.
// Other DBCC commands are refused by name.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

namespace localdb {

namespace {

QString shown(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("NULL");
}

// The column's value furthest in the counter's direction, nullopt for an empty table.
std::optional<qint64> columnValue(SqliteConnection &db, const IdentityColumn &identity)
{
    auto q = db.prepare(QStringLiteral("SELECT %1(%2) FROM %3.%4")
                            .arg(identity.increment > 0 ? QStringLiteral("MAX") : QStringLiteral("MIN"),
                                 sqliteIdentifier(identity.column), identity.schema, sqliteIdentifier(identity.table)));
    return q.step() && !q.isNull(0) ? std::optional<qint64>(q.integer(0)) : std::nullopt;
}

} // namespace

void BatchExecutor::runDbcc(const Statement &s, BatchResult &result)
{
    const int line = m_tokens[s.first].line;
    if (s.first + 2 >= s.end || !m_tokens[s.first + 1].isWord("CHECKIDENT") || !m_tokens[s.first + 2].isOperator("("))
        raise(Messages::notSupported(line, QStringLiteral("DBCC ") + m_tokens[s.first + 1].text.toUpper()));
    // The table: a name, or a text holding one.
    int k = s.first + 3;
    const Token &named = m_tokens[k];
    QList<Token> nameTokens = isString(named) ? tokenize(named.value(), m_context.quotedIdentifier)
                                             : QList<Token>{};
    QString target;
    // A table that is not there is DBCC's own error, which a CATCH sees (not 208).
    const QString written = isString(named) ? named.value() : named.text;
    try {
        if (isString(named)) {
            dropEndToken(nameTokens);
            for (Token &t : nameTokens)
                t.line = named.line;
            int n = 0;
            QueryTranslator names(m_context, nameTokens, m_variables);
            target = nameTokens.isEmpty() ? QString() : names.userTable(n, int(nameTokens.size()));
            if (target.isEmpty() || n != nameTokens.size())
                raise(Messages::syntaxNear(named));
            ++k;
        } else {
            QueryTranslator names(m_context, m_tokens, m_variables);
            target = names.userTable(k, s.end);
        }
    } catch (const ServerError &e) {
        if (e.message().number != 208)
            throw;
        raise(Messages::error(2501, 16, line,
                              QStringLiteral("Cannot find a table or object with the name \"%1\". Check the system "
                                             "catalog.")
                                  .arg(written)));
    }
    const auto identity = identityOfTarget(m_context.db(), target);
    if (!identity)
        raise(Messages::error(7997, 16, line,
                              QStringLiteral("'%1' does not contain an identity column.")
                                  .arg(isString(named) ? named.value() : m_tokens[s.first + 3].value())));
    enum class Action { Check, NoReseed, ReseedTo } action = Action::Check;
    std::optional<qint64> reseedTo;
    if (m_tokens[k].isOperator(",")) {
        ++k;
        if (m_tokens[k].isWord("NORESEED")) {
            action = Action::NoReseed;
            ++k;
        } else if (m_tokens[k].isWord("RESEED")) {
            ++k;
            if (m_tokens[k].isOperator(",")) {
                int close = k + 1;
                for (int depth = 0; close < s.end; ++close) {
                    depth += m_tokens[close].isOperator("(") ? 1 : m_tokens[close].isOperator(")") ? -1 : 0;
                    if (depth < 0)
                        break;
                }
                const QVariant value = evaluate(k + 1, close);
                bool ok = false;
                reseedTo = value.toLongLong(&ok);
                if (value.isNull() || !ok)
                    raise(Messages::syntaxNear(m_tokens[k + 1]));
                action = Action::ReseedTo;
                k = close;
            }
        } else {
            raise(Messages::syntaxNear(m_tokens[k]));
        }
    }
    const bool quiet = std::any_of(m_tokens.begin() + k, m_tokens.begin() + s.end,
                                   [](const Token &t) { return t.isWord("NO_INFOMSGS"); });
    const std::optional<qint64> current = identityLastValue(m_context, *identity);
    QString text;
    if (action == Action::ReseedTo) {
        text = QStringLiteral("Checking identity information: current identity value '%1'.").arg(shown(current));
        reseedIdentity(m_context, *identity, *reseedTo);
    } else {
        const std::optional<qint64> column = columnValue(m_context.db(), *identity);
        text = QStringLiteral("Checking identity information: current identity value '%1', current column value '%2'.")
                   .arg(shown(current), shown(column));
        // RESEED without a value (and no option at all) moves a counter behind the column up to it.
        const bool behind = column && (!current || (identity->increment > 0 ? *current < *column : *current > *column));
        if (action == Action::Check && behind)
            reseedIdentity(m_context, *identity, *column);
    }
    if (quiet)
        return;
    addMessage(result, Messages::info(7998, line, text, 10));
    addMessage(result, Messages::info(2528, line,
                                      QStringLiteral("DBCC execution completed. If DBCC printed error messages, "
                                                     "contact your system administrator."),
                                      10));
}

} // namespace localdb
