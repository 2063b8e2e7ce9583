#pragma once

#include "platform/base/BlockList.h"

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

// Where a token of TokenizeSQL stands in its text, and what it is.
struct SQLTokenSpan
{
    int start = 1; // from 1
    int length = 0;
    SQLTokenKind kind = SQLTokenKind::Code;
};

// The tokens of one text: the text (a shared copy), the tag and, per token, where it stands, in 12
// bytes (a text of 50 MB holds some fifteen million tokens). Reading a token gives an SQLToken
// with a text of its own.
class SQLTokens
{
public:
    SQLTokens() = default;
    SQLTokens(const QString &text, const QVariant &tag) : m_text(text), m_tag(tag) {}

    qsizetype size() const { return m_spans.size(); }
    bool isEmpty() const { return m_spans.isEmpty(); }
    void append(const SQLTokenSpan &span) { m_spans.append(span); }
    const SQLTokenSpan &span(qsizetype i) const { return m_spans[i]; }
    SQLToken operator[](qsizetype i) const;

    class const_iterator
    {
    public:
        const_iterator(const SQLTokens *tokens, qsizetype i) : m_tokens(tokens), m_i(i) {}
        SQLToken operator*() const { return (*m_tokens)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const SQLTokens *m_tokens;
        qsizetype m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    QString m_text;
    QVariant m_tag;
    BlockList<SQLTokenSpan> m_spans;
};

// Rows of keyword phrases that open an object's definition, all rows with the same number of
// words, for example {{"CREATE", "PROC"}, {"CREATE", "PROCEDURE"}}.
using PhraseTable = QList<QStringList>;

// Cuts the text into tokens as the server reads it: block comments nest, and a doubled closing
// character stays inside a string ('it''s'), a bracketed name ([a]]b]) or a double-quoted name
// ("a""b"). An unterminated comment, string or name runs to the end of the text. Time and memory
// grow with the text's length alone; so do those of the routines below, which read the tokens one
// at a time without keeping them.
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
