#pragma once

// The T-SQL syntax checker of the embedded server. It checks the grammar only: names need not
// exist and variables need not be declared (SQL Server resolves them later), so messages such as
// 137 or 208 are not its business.
//
// Errors, first one only, severity 15, state 1, line within the batch from 1:
//   102  Incorrect syntax near '<token>'.            names and strings without their quotes
//   156  Incorrect syntax near the keyword '<kw>'.   a reserved keyword, printed as written
//   105  Unclosed quotation mark after the character string '<rest of batch>'.
//   113  Missing end comment mark '*/'.
//   111  'CREATE PROCEDURE' must be the first statement in a query batch.  (also VIEW, FUNCTION,
//        TRIGGER, SCHEMA, DEFAULT, RULE, and ALTER ...; on the line of CREATE or ALTER. Inside
//        IF, WHILE or BEGIN ... END such a CREATE is 156 at its object keyword instead)
//   195  '<word>' is not a recognized SET option.
//   4145 An expression of non-boolean type specified in a context where a condition is expected,
//        near '<token>'.
//   10713 A MERGE statement must be terminated by a semi-colon (;).
// A batch that ends too early (a missing END, an open parenthesis) is reported as 102 at its last
// token, with that token's text (keyword or not) and line. 105 and 113 carry the line on which the batch ends, as SQL
// Server only notices them there; they are reported only when the grammar holds up to the
// unclosed quote or comment, otherwise the earlier syntax error comes first.

#include "platform/tsql/BatchStatement.h"
#include "platform/tsql/SyntaxError.h"
#include "platform/tsql/SyntaxTree.h"
#include "platform/tsql/TokenList.h"

#include <QList>
#include <QString>
#include <optional>

namespace tsql {

// Session settings that change how a batch reads.
struct ParseOptions
{
    bool quotedIdentifier = true; // SET QUOTED_IDENTIFIER: off makes "text" a string literal
};

struct ParsedBatch
{
    TokenList tokens;                 // as the lexer produced them, ending with an End token
    QList<BatchStatement> statements; // complete when error is empty
    SyntaxTree tree;                  // the batch's syntax tree; complete when error is empty
    std::optional<SyntaxError> error; // the first error, as SQL Server would report it
    ParseOptions after;               // the settings in force after the batch (see parseBatch)
};

// Parses one batch (no GO lines: the client splits at GO). SET QUOTED_IDENTIFIER acts when it is
// parsed, as on SQL Server: the "text" tokens after it read with its setting, wherever it stands
// (inside IF, a block or a routine body too), and the setting holds for the batches that follow.
ParsedBatch parseBatch(const QString &batch, const ParseOptions &options = {});

// Parses tokens read already (a statement the caller put together from tokens of checked batches);
// an End token is appended when the list lacks one. SET QUOTED_IDENTIFIER is not applied again.
ParsedBatch parseTokens(QList<Token> tokens);

// The value that a SET statement of ON/OFF options ("SET a, b ON") starting at token `first`
// gives `option` (a keyword in capitals); nullopt when the tokens there do not set it.
std::optional<bool> onOffSetting(const TokenList &tokens, int first, const char *option);
std::optional<bool> onOffSetting(const QList<Token> &tokens, int first, const char *option);

// Checks one batch; nullopt when the grammar holds.
std::optional<SyntaxError> checkBatch(const QString &batch, const ParseOptions &options = {});

} // namespace tsql
