#include "platform/tsql/SyntaxChecker.h"

#include "platform/tsql/Lexer.h"
#include "platform/tsql/Parser.h"

namespace tsql {

ParsedBatch parseBatch(const QString &batch, const ParseOptions &options)
{
    ParsedBatch result;
    Lexer lexer(batch, options.quotedIdentifier);
    result.tokens = lexer.tokenize();
    Parser parser(result.tokens, lexer.error());
    result.error = parser.parse();
    result.statements = parser.statements();
    return result;
}

std::optional<SyntaxError> checkBatch(const QString &batch, const ParseOptions &options)
{
    return parseBatch(batch, options).error;
}

} // namespace tsql
