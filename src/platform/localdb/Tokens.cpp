#include "platform/localdb/Tokens.h"

#include "platform/localdb/Messages.h"
#include "platform/tsql/Lexer.h"

namespace localdb {

QList<Token> tokenize(const QString &batch, bool quotedIdentifier)
{
    tsql::Lexer lexer(batch, quotedIdentifier);
    QList<Token> tokens = lexer.tokenize();
    if (const auto &error = lexer.error())
        raise(Messages::error(error->number, error->severity, error->line, error->text));
    dropEndToken(tokens);
    return tokens;
}

void dropEndToken(QList<Token> &tokens)
{
    if (!tokens.isEmpty() && tokens.last().kind == TokenKind::End)
        tokens.removeLast();
}

} // namespace localdb
