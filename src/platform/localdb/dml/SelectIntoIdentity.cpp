// The IDENTITY function of SELECT ... INTO (SelectIntoIdentity.h).

#include "platform/localdb/dml/SelectIntoIdentity.h"

#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"

namespace localdb {

namespace {

// The item of the select list [first, end) that holds IDENTITY( at depth 0: its bounds and the
// position of the word IDENTITY; nullopt when none does.
struct ListItem
{
    int first = 0;
    int end = 0;
    int call = 0;
};

QList<ListItem> identityItems(const QList<Token> &tokens, int first, int end)
{
    QList<ListItem> found;
    int itemFirst = first;
    int call = -1;
    int depth = 0;
    for (int i = first; i <= end; ++i) {
        if (i == end || (depth == 0 && tokens[i].isOperator(","))) {
            if (call >= 0)
                found << ListItem{itemFirst, i, call};
            itemFirst = i + 1;
            call = -1;
            continue;
        }
        if (tokens[i].isOperator("("))
            ++depth;
        else if (tokens[i].isOperator(")"))
            --depth;
        else if (depth == 0 && tokens[i].isWord("IDENTITY") && i + 1 < end && tokens[i + 1].isOperator("("))
            call = i;
    }
    return found;
}

// The closing parenthesis of the call whose opening one is at open.
int callEnd(const QList<Token> &tokens, int open, int end)
{
    int depth = 0;
    for (int i = open; i < end; ++i) {
        depth += tokens[i].isOperator("(") ? 1 : tokens[i].isOperator(")") ? -1 : 0;
        if (depth == 0)
            return i;
    }
    raise(Messages::syntaxNear(tokens[end - 1]));
}

// A seed or increment written from first up to the next comma or the closing parenthesis close.
qint64 wholeNumber(const QList<Token> &tokens, int &i, int close, const Token &call)
{
    QString text;
    for (; i < close && !tokens[i].isOperator(","); ++i)
        text += tokens[i].text;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        raise(Messages::notSupported(call.line, QStringLiteral("IDENTITY(type, %1) in SELECT INTO").arg(text)));
    return value;
}

// The name the item gives its column: name = IDENTITY(...), IDENTITY(...) [AS] name.
QString itemName(const QList<Token> &tokens, const ListItem &item, int close)
{
    if (item.call == item.first + 2 && tokens[item.first + 1].isOperator("=") && tokens[item.first].isNamePart())
        return tokens[item.first].value();
    int k = close + 1;
    if (k < item.end && tokens[k].isWord("AS"))
        ++k;
    if (item.call == item.first && k + 1 == item.end && tokens[k].isNamePart())
        return tokens[k].value();
    if (item.call == item.first && k == item.end)
        return {};
    raise(Messages::notSupported(tokens[item.call].line, QStringLiteral("IDENTITY inside an expression")));
}

} // namespace

std::optional<IdentityFunctionColumn> takeIdentityFunction(QList<Token> &tokens, int first, int end,
                                                           const QString &table)
{
    const QList<ListItem> items = identityItems(tokens, first, end);
    if (items.isEmpty())
        return std::nullopt;
    const ListItem &item = items.first();
    const Token call = tokens[item.call];
    if (items.size() > 1)
        raiseMultipleIdentities(table, call.line);
    const int close = callEnd(tokens, item.call + 1, item.end);
    IdentityFunctionColumn column;
    column.name = itemName(tokens, item, close);
    if (column.name.isEmpty())
        raise(Messages::error(1038, 15, call.line,
                              QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                             "statements, verify each column has a name. For other statements, look "
                                             "for empty alias names. Aliases defined as \"\" or [] are not allowed. "
                                             "Change the alias to a valid name.")));
    int i = item.call + 2;
    int typeEnd = i;
    for (int depth = 0; typeEnd < close && (depth > 0 || !tokens[typeEnd].isOperator(",")); ++typeEnd)
        depth += tokens[typeEnd].isOperator("(") ? 1 : tokens[typeEnd].isOperator(")") ? -1 : 0;
    column.type = DefinitionParser(tokens, typeEnd).type(i, 0);
    checkIdentityType(ColumnDef{column.name, column.type}, call.line);
    if (typeEnd < close) {
        i = typeEnd + 1;
        column.seed = wholeNumber(tokens, i, close, call);
        if (i >= close)
            raise(Messages::syntaxNear(tokens[close]));
        ++i;
        column.increment = wholeNumber(tokens, i, close, call);
        if (i < close || column.increment == 0)
            raise(Messages::notSupported(call.line, QStringLiteral("this IDENTITY(type, seed, increment)")));
    }
    QList<Token> replacement{madeKeyword(call, QStringLiteral("NULL")), madeKeyword(call, QStringLiteral("AS")),
                             madeToken(call, TokenKind::QuotedName,
                                       u'[' + QString(column.name).replace(u']', QStringLiteral("]]")) + u']')};
    tokens.remove(item.first, item.end - item.first);
    for (int k = 0; k < replacement.size(); ++k)
        tokens.insert(item.first + k, replacement[k]);
    return column;
}

} // namespace localdb
