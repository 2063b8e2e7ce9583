#include "platform/localdb/BodySyntax.h"

#include "platform/localdb/Messages.h"
#include "platform/tsql/SyntaxChecker.h"

namespace localdb {

CheckedBatch checkBatchSyntax(const QString &batch, bool quotedIdentifier)
{
    tsql::ParseOptions options;
    options.quotedIdentifier = quotedIdentifier;
    tsql::ParsedBatch parsed = tsql::parseBatch(batch, options);
    if (parsed.error)
        raise(syntaxMessage(*parsed.error));
    QList<Token> tokens = parsed.tokens.toList();
    dropEndToken(tokens);
    return {std::move(tokens), std::move(parsed.tree), parsed.after.quotedIdentifier};
}

CheckedBatch checkTokenSyntax(QList<Token> tokens)
{
    tsql::ParsedBatch parsed = tsql::parseTokens(std::move(tokens));
    if (parsed.error)
        raise(syntaxMessage(*parsed.error));
    QList<Token> checked = parsed.tokens.toList();
    dropEndToken(checked);
    return {std::move(checked), std::move(parsed.tree), true};
}

} // namespace localdb
