#include "platform/tsql/SyntaxChecker.h"

#include "platform/tsql/Lexer.h"
#include "platform/tsql/Parser.h"

namespace tsql {

namespace {

// Reads the "text" tokens after each SET QUOTED_IDENTIFIER with the setting it gives; both
// settings lex such a token alike, only its kind differs. Returns the setting at the end.
bool applyQuotedIdentifier(QList<Token> &tokens, bool quotedIdentifier)
{
    Token *const data = tokens.data();
    const int size = int(tokens.size());
    for (int i = 0; i < size; ++i) {
        Token &t = data[i];
        if (t.kind == TokenKind::Word) {
            if (t.upper.size() == 3 && t.upper == u"SET") {
                if (const auto setting = onOffSetting(tokens, i, "QUOTED_IDENTIFIER"))
                    quotedIdentifier = *setting;
            }
        } else if ((t.kind == TokenKind::QuotedName || t.kind == TokenKind::String) && t.text.startsWith(u'"')) {
            t.kind = quotedIdentifier ? TokenKind::QuotedName : TokenKind::String;
        }
    }
    return quotedIdentifier;
}

} // namespace

std::optional<bool> onOffSetting(const QList<Token> &tokens, int first, const char *option)
{
    if (!tokens[first].isWord("SET"))
        return std::nullopt;
    bool named = false;
    int i = first + 1;
    while (i < tokens.size() && tokens[i].kind == TokenKind::Word) {
        named = named || tokens[i].isWord(option);
        if (i + 1 < tokens.size() && tokens[i + 1].isOperator(",")) {
            i += 2;
            continue;
        }
        ++i;
        break;
    }
    if (!named || i >= tokens.size())
        return std::nullopt;
    if (tokens[i].isWord("ON"))
        return true;
    if (tokens[i].isWord("OFF"))
        return false;
    return std::nullopt;
}

ParsedBatch parseBatch(const QString &batch, const ParseOptions &options)
{
    ParsedBatch result;
    Lexer lexer(batch, options.quotedIdentifier);
    result.tokens = lexer.tokenize();
    result.after = options;
    result.after.quotedIdentifier = applyQuotedIdentifier(result.tokens, options.quotedIdentifier);
    Parser parser(result.tokens, lexer.error());
    result.error = parser.parse();
    result.statements = parser.statements();
    result.tree = parser.takeTree();
    return result;
}

ParsedBatch parseTokens(QList<Token> tokens)
{
    if (tokens.isEmpty() || tokens.last().kind != TokenKind::End) {
        Token end;
        if (!tokens.isEmpty()) {
            end.offset = tokens.last().end();
            end.line = tokens.last().line;
        }
        tokens.append(end);
    }
    ParsedBatch result;
    result.tokens = std::move(tokens);
    const std::optional<SyntaxError> noLexicalFault;
    Parser parser(result.tokens, noLexicalFault);
    result.error = parser.parse();
    result.statements = parser.statements();
    result.tree = parser.takeTree();
    return result;
}

std::optional<SyntaxError> checkBatch(const QString &batch, const ParseOptions &options)
{
    return parseBatch(batch, options).error;
}

} // namespace tsql
