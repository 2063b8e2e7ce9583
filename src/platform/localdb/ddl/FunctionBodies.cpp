#include "platform/localdb/ddl/FunctionBodies.h"

#include "platform/localdb/execution/Messages.h"

#include <QHash>
#include <QSet>

namespace localdb {

namespace {

[[noreturn]] void sideEffect(const Token &t, const QString &what)
{
    raise(Messages::error(443, 16, t.line,
                          QStringLiteral("Invalid use of a side-effecting operator '%1' within a function.").arg(what)));
}

bool isWrite(const Token &t)
{
    return t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("MERGE");
}

// The names the body gives its table variables in FROM: "@t x" or "@t AS x".
QSet<QString> tableVariableAliases(const QList<Token> &tokens, int from, int to)
{
    QSet<QString> aliases;
    for (int i = from; i + 1 < to; ++i) {
        if (tokens[i].kind != TokenKind::Variable)
            continue;
        const int a = tokens[i + 1].isWord("AS") ? i + 2 : i + 1;
        if (a < to && tokens[a].isNamePart())
            aliases.insert(tokens[a].value().toLower());
    }
    return aliases;
}

// Whether the INSERT, UPDATE, DELETE or MERGE at i writes a table variable of the function.
bool writesTableVariable(const QList<Token> &tokens, int i, int to, const QSet<QString> &aliases)
{
    const int k = dmlTargetStart(tokens, i, to);
    if (k >= to)
        return true;
    if (tokens[k].kind == TokenKind::Variable)
        return true;
    return tokens[k].isNamePart() && aliases.contains(tokens[k].value().toLower());
}

} // namespace

void checkFunctionBody(const QList<Token> &tokens, int from, int to)
{
    const QSet<QString> aliases = tableVariableAliases(tokens, from, to);
    for (int i = from; i < to; ++i) {
        const Token &t = tokens[i];
        if (t.kind != TokenKind::Word)
            continue;
        const bool call = i + 1 < to && tokens[i + 1].isOperator("(");
        if ((t.isWord("NEWID") || t.isWord("RAND")) && call)
            sideEffect(t, t.text.toLower());
        if (t.isWord("PRINT") || t.isWord("RAISERROR") || t.isWord("THROW"))
            sideEffect(t, t.text.toUpper());
        if (t.isWord("BEGIN") && i + 1 < to && tokens[i + 1].isWord("TRY"))
            sideEffect(t, QStringLiteral("BEGIN TRY"));
        // A MERGE's own actions (THEN UPDATE, THEN INSERT, THEN DELETE) go with its target.
        const bool action = i > from && tokens[i - 1].isWord("THEN");
        if (isWrite(t) && !call && !action && !writesTableVariable(tokens, i, to, aliases))
            sideEffect(t, t.text.toUpper());
    }
}

ServerMessage readOnlyParameter(const QString &name, int line)
{
    return Messages::error(10700, 16, line,
                           QStringLiteral("The table-valued parameter \"%1\" is READONLY and cannot be modified.")
                               .arg(name));
}

void checkReadOnlyParameters(const QList<Token> &tokens, int from, int to, const QStringList &parameters)
{
    if (parameters.isEmpty())
        return;
    QHash<QString, const Token *> names; // lower-case parameter or alias -> the parameter's token
    for (int i = from; i < to; ++i) {
        if (tokens[i].kind != TokenKind::Variable || !parameters.contains(tokens[i].text, Qt::CaseInsensitive))
            continue;
        names.insert(tokens[i].text.toLower(), &tokens[i]);
        const int a = i + 1 < to && tokens[i + 1].isWord("AS") ? i + 2 : i + 1;
        if (a < to && tokens[a].isNamePart() && !(tokens[a].kind == TokenKind::Word && tokens[a].reserved))
            names.insert(tokens[a].value().toLower(), &tokens[i]);
    }
    for (int i = from; i < to; ++i) {
        const bool action = i > from && tokens[i - 1].isWord("THEN");
        if (!isWrite(tokens[i]) || action || (i + 1 < to && tokens[i + 1].isOperator("(")))
            continue;
        const int k = dmlTargetStart(tokens, i, to);
        if (k >= to || !(tokens[k].isNamePart() || tokens[k].kind == TokenKind::Variable))
            continue;
        if (const Token *parameter = names.value(tokens[k].value().toLower()))
            raise(readOnlyParameter(parameter->text, tokens[k].line));
    }
}

void checkTriggerBody(const QList<Token> &tokens, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (!isWrite(tokens[i]) || tokens[i].isWord("MERGE") || (i + 1 < to && tokens[i + 1].isOperator("(")))
            continue;
        const int k = dmlTargetStart(tokens, i, to);
        if (k < to && (tokens[k].isWord("INSERTED") || tokens[k].isWord("DELETED")))
            raise(Messages::error(286, 16, tokens[k].line,
                                  QStringLiteral("The logical tables INSERTED and DELETED cannot be updated.")));
    }
}

} // namespace localdb
