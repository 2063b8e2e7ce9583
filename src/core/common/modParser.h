#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reading and rewriting T-SQL text without a server. Every routine is a pure function; none
// raises an error: "not found" is the empty text.

// Bracket covers both forms of a delimited name: [name] and "name".
enum class SQLTokenKind : short { Code = 0, BlockComment = 1, LineComment = 2, Bracket = 3, String = 4 };

struct SQLToken
{
    QString text;
    int start = 1;  // position of the first character in the analysed text, from 1
    int length = 0; // always text.size()
    SQLTokenKind kind = SQLTokenKind::Code;
    QVariant tag;
};

using SQLTokens = QList<SQLToken>;

// Rows of keyword phrases that open an object's definition, all rows with the same number of
// words, for example {{"CREATE", "PROC"}, {"CREATE", "PROCEDURE"}}.
using PhraseTable = QList<QStringList>;

// Cuts the text into tokens as the server reads it: block comments nest, and a doubled closing
// character stays inside a string ('it''s'), a bracketed name ([a]]b]) or a double-quoted name
// ("a""b"). An unterminated comment, string or name runs to the end of the text.
SQLTokens TokenizeSQL(const QString &text, bool bIncludeComments, const QVariant &tag = 0);

// The object name written right after the first matching phrase, or "".
QString GetObjectNameFromSQL(const PhraseTable &phrases, const QString &text);

// The text with the name that GetObjectNameFromSQL reads replaced by newName, or "" when there is
// none; oldName receives the replaced name (or "").
QString ReplaceObjectNameInSQL(const PhraseTable &phrases, const QString &text, const QString &newName,
                               QString &oldName);

// The text with its first code token equal (ignoring case) to findWord replaced, or "".
QString ReplaceFirstKeyword(const QString &text, const QString &findWord, const QString &replaceWord);

// Element 0 is ""; elements 1..n are the batches of the script, cut at every code token "go".
QStringList SplitSQLBatches(const QString &text);

bool CompareSQLText(const QString &a, const QString &b, bool bTrimStart, bool bTrimEnd);
QString TrimLeadingWhitespace(const QString &text);
QString TrimTrailingWhitespace(const QString &text);
bool IsEmptySQL(const QString &text);

// The table name after "<phrase> <trigger name> ON" in a trigger's text, or "".
QString ExtractTableNameFromTrigger(const QString &text, const PhraseTable &triggerPhrases);
