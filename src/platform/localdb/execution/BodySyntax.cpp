#include "platform/localdb/execution/BodySyntax.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/NestedJoins.h"
#include "platform/tsql/SyntaxChecker.h"

namespace localdb {

namespace {

// A syntax error in a batch that creates or alters a procedure, function, trigger or view names
// that module (its name's last part, and its schema) once the name is written.
void nameModule(const QList<Token> &tokens, ServerMessage &m)
{
    const auto word = [&](int k, const char *w) { return k < tokens.size() && tokens[k].isWord(w); };
    int k = 0;
    if (word(0, "CREATE"))
        k = word(1, "OR") && word(2, "ALTER") ? 3 : 1;
    else if (word(0, "ALTER"))
        k = 1;
    else
        return;
    if (!(word(k, "PROC") || word(k, "PROCEDURE") || word(k, "FUNCTION") || word(k, "TRIGGER") || word(k, "VIEW")))
        return;
    QStringList parts;
    for (++k; k < tokens.size() && tokens[k].isNamePart() && !tokens[k].reserved; k += 2) {
        parts << tokens[k].value();
        if (k + 1 >= tokens.size() || !tokens[k + 1].isOperator("."))
            break;
    }
    if (parts.isEmpty())
        return;
    m.procedure = parts.last();
    m.schema = parts.size() >= 2 ? parts[parts.size() - 2] : QStringLiteral("dbo");
}

} // namespace

CheckedBatch checkBatchSyntax(const QString &batch, bool quotedIdentifier)
{
    tsql::ParseOptions options;
    options.quotedIdentifier = quotedIdentifier;
    tsql::ParsedBatch parsed = tsql::parseBatch(batch, options);
    if (parsed.error) {
        ServerMessage m = syntaxMessage(*parsed.error);
        nameModule(parsed.tokens.toList(), m);
        raise(m);
    }
    QList<Token> tokens = parsed.tokens.toList();
    dropEndToken(tokens);
    if (parenthesiseNestedJoins(tokens)) {
        // The tree is read again over the tokens with the joins' parentheses written in.
        CheckedBatch nested = checkTokenSyntax(std::move(tokens));
        nested.quotedIdentifier = parsed.after.quotedIdentifier;
        return nested;
    }
    return {std::move(tokens), std::move(parsed.tree), parsed.after.quotedIdentifier};
}

CheckedBatch checkTokenSyntax(QList<Token> tokens)
{
    // The checker reads records over a batch of its own; the tree's indices fit these tokens,
    // which keep their positions in the batches they came from.
    tsql::ParsedBatch parsed = tsql::parseTokens(tokens);
    if (parsed.error)
        raise(syntaxMessage(*parsed.error));
    dropEndToken(tokens);
    return {std::move(tokens), std::move(parsed.tree), true};
}

} // namespace localdb
