#include "platform/localdb/execution/Tokens.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/NestedJoins.h"
#include "platform/tsql/Lexer.h"

#include <QHash>

#include <algorithm>

namespace localdb {

namespace {

// A word that ends the table sources of a FROM clause (or begins another statement): joins still
// waiting for their ON there are left as written, for the grammar to refuse.
bool endsTableSources(const Token &t)
{
    static const QSet<QString> words = wordSet(QStringLiteral(
        "WHERE GROUP HAVING ORDER UNION EXCEPT INTERSECT SELECT INSERT UPDATE DELETE MERGE SET OPTION FOR WINDOW "
        "OUTPUT USING"));
    return (t.kind == TokenKind::Word && words.contains(t.upper)) || t.isOperator(";");
}

} // namespace

bool parenthesiseNestedJoins(QList<Token> &tokens)
{
    struct Open
    {
        int right = 0; // the first token of the join's right side
        bool nested = false;
    };
    QList<QList<Open>> levels(1); // the joins open at each depth of parentheses
    QList<QPair<int, int>> wraps;  // [right side, its ON)
    // Every token of every batch and module passes here: words are told apart by their length
    // before they are compared, and a text of fewer than two joins has none nested.
    const auto is = [](const Token &t, QLatin1StringView word) {
        return t.kind == TokenKind::Word && t.upper.size() == word.size() && t.upper == word;
    };
    const auto joins = std::count_if(tokens.cbegin(), tokens.cend(), [&](const Token &t) {
        return is(t, QLatin1StringView("JOIN")) || is(t, QLatin1StringView("APPLY"));
    });
    if (joins < 2)
        return false;
    for (int k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        QList<Open> &open = levels.last();
        if (t.kind == TokenKind::Operator) {
            if (t.isOperator("("))
                levels.append(QList<Open>());
            else if (t.isOperator(")") && levels.size() > 1)
                levels.removeLast();
            else if (t.isOperator(";"))
                open.clear();
        } else if (t.kind != TokenKind::Word) {
            continue;
        } else if (is(t, QLatin1StringView("JOIN")) || is(t, QLatin1StringView("APPLY"))) {
            const bool cross = t.upper.size() == 5 || (k > 0 && tokens[k - 1].isWord("CROSS"));
            if (!open.isEmpty())
                open.last().nested = true;
            if (!cross)
                open.append(Open{k + 1, false});
        } else if (open.isEmpty()) {
            continue;
        } else if (is(t, QLatin1StringView("ON"))) {
            const Open closed = open.takeLast();
            if (closed.nested)
                wraps.append(qMakePair(closed.right, k));
        } else if (endsTableSources(t)) {
            open.clear();
        }
    }
    if (wraps.isEmpty())
        return false;
    QHash<int, int> opening; // how many "(" and ")" go in before the token at an index
    QHash<int, int> closing;
    for (const auto &[right, on] : wraps) {
        ++opening[right];
        ++closing[on];
    }
    const auto made = [](const Token &at, const char *text) {
        Token t = at;
        t.kind = TokenKind::Operator;
        t.text = QString::fromLatin1(text);
        t.upper.clear();
        t.reserved = false;
        return t;
    };
    QList<Token> written;
    written.reserve(tokens.size() + 2 * wraps.size());
    for (int k = 0; k < tokens.size(); ++k) {
        for (int n = closing.value(k); n > 0; --n)
            written << made(tokens[k], ")");
        for (int n = opening.value(k); n > 0; --n)
            written << made(tokens[k], "(");
        written << tokens[k];
    }
    tokens = std::move(written);
    return true;
}

QList<Token> tokenize(const QString &batch, bool quotedIdentifier)
{
    tsql::Lexer lexer(batch, quotedIdentifier);
    QList<Token> tokens = lexer.tokenize();
    if (const auto &error = lexer.error())
        raise(syntaxMessage(*error));
    dropEndToken(tokens);
    parenthesiseNestedJoins(tokens);
    return tokens;
}

void dropEndToken(QList<Token> &tokens)
{
    if (!tokens.isEmpty() && tokens.last().kind == TokenKind::End)
        tokens.removeLast();
}

ServerMessage syntaxMessage(const tsql::SyntaxError &error)
{
    ServerMessage m;
    m.number = error.number;
    m.severity = error.severity;
    m.state = error.state;
    m.line = error.line;
    m.text = error.text;
    return m;
}

int dmlTargetStart(const QList<Token> &tokens, int verb, int end)
{
    int k = verb + 1;
    if (k < end && tokens[k].isWord("TOP")) {
        int depth = 0;
        for (++k; k < end; ++k) {
            if (tokens[k].isOperator("("))
                ++depth;
            else if (tokens[k].isOperator(")") && --depth == 0)
                break;
        }
        ++k;
        if (k < end && tokens[k].isWord("PERCENT"))
            ++k;
    }
    if (k < end && (tokens[k].isWord("INTO") || tokens[k].isWord("FROM")))
        ++k;
    return qMin(k, end);
}

} // namespace localdb
