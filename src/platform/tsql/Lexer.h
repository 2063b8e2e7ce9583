#pragma once

#include "platform/tsql/SyntaxError.h"
#include "platform/tsql/TokenList.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace tsql {

// What the lexer reads: one batch as the server reads it, or a whole script as the client tools
// read it to cut it into batches. A script's line comments end at a line feed only, since the
// tools read the script line by line at line feeds; and no name is too long in it, since the
// tools send names on without reading them (the server reports a long one in its batch). A
// script's tokens carry neither lines nor keyword flags: the cutter needs only where they stand.
// A text read for its pieces (LexMode::Text) is read as a script is, but hands out its comments as
// tokens, takes only tab, line feed, carriage return and blank as white space (any other character
// is a piece of code), and lets a string, name or comment left open run to the end of the text:
// the routines that find and rewrite names in a definition's text read it so.
enum class LexMode { Batch, Script, Text };

// Splits one batch into tokens. Block comments nest, as on SQL Server. A string, bracketed name
// or quoted identifier left open, or a block comment left open, ends the token list at the point
// where it began and is reported by error(); the tokens before it stay usable.
class Lexer
{
public:
    // With quotedIdentifier off (SET QUOTED_IDENTIFIER OFF in the session), "text" is a string
    // literal rather than a name.
    explicit Lexer(const QString &batch, bool quotedIdentifier = true);
    // A script read to be cut into batches; it must outlive the lexer. Read it with next().
    Lexer(QStringView script, LexMode mode);

    // The tokens one at a time: the next one, or false at the end of the text or at a lexical
    // fault (see error()), after which no more come.
    bool next(TokenRecord &token);

    // The tokens of the batch, always ending with one End token (placed where lexing stopped).
    // Time and memory grow with the batch's length alone (12 bytes a token).
    TokenList lex();

    // The same tokens, each holding its own texts.
    QList<Token> tokenize() { return lex().toList(); }

    // The lexical fault met by tokenize(), if any: 105 for an unclosed string, bracketed name or
    // quoted identifier, 113 for an unclosed block comment. Both carry the line on which the batch
    // ends, because SQL Server only notices the fault when it runs out of text. 103 for a name or
    // variable longer than 128 characters, on the line where it stands.
    const std::optional<SyntaxError> &error() const { return m_error; }

private:
    bool skipSpaceAndComments();
    bool isSpace(QChar c) const;
    bool atComment() const;
    void skipLineComment();
    bool skipBlockComment();
    void readWord(TokenRecord &token);
    void readNumber(TokenRecord &token);
    bool readQuoted(TokenRecord &token, QChar close);
    void readOperator(TokenRecord &token);
    void advance(int count);
    // Moves past characters known to hold no line break (a word, variable, number or operator):
    // no line to count.
    void skip(int count) { m_pos += count; }
    int lineAtEnd() const;

    QString m_source; // the batch lex() hands to its TokenList (null for a script)
    QStringView m_text;
    LexMode m_mode = LexMode::Batch;
    TokenRecord m_end; // where next() stopped: the End token lex() closes the list with
    bool m_finished = false;
    int m_pos = 0;
    int m_line = 1;
    bool m_quotedIdentifier = true;
    std::optional<SyntaxError> m_error;
};

} // namespace tsql
