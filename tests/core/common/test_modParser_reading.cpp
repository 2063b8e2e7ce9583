// TokenizeSQL and the routines built on it read real scripts exactly as a plain character-by-character
// reading does, and keep what they return valid after the text they read is gone.

#include "core/common/modParser.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct ReadToken
{
    int start;
    QString text;
    SQLTokenKind kind;
};

// The server's reading, one character at a time: block comments nest, a doubled closing character
// stays inside its string or name, a line comment ends at a line feed, blanks and "(" begin a new
// piece of code. An opener with nothing after it stays code.
std::vector<ReadToken> readByCharacter(const QString &text)
{
    enum class State { Plain, Block, Line, Quoted };
    std::vector<ReadToken> tokens;
    ReadToken current{1, QString(), SQLTokenKind::Code};
    State state = State::Plain;
    QChar closer;
    int depth = 0;
    auto close = [&](int nextStart) {
        if (!current.text.isEmpty())
            tokens.push_back(current);
        current = ReadToken{nextStart, QString(), SQLTokenKind::Code};
    };
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        const int position = i + 1;
        if (state == State::Block) {
            current.kind = SQLTokenKind::BlockComment;
            current.text += c;
            if (c == u'/' && next == u'*') {
                current.text += text[++i];
                ++depth;
            } else if (c == u'*' && next == u'/') {
                current.text += text[++i];
                if (--depth == 0) {
                    state = State::Plain;
                    close(i + 2);
                }
            }
        } else if (state == State::Line) {
            current.kind = SQLTokenKind::LineComment;
            if (c == u'\n') {
                state = State::Plain;
                close(position + 1);
            } else {
                current.text += c;
            }
        } else if (state == State::Quoted) {
            current.kind = closer == u'\'' ? SQLTokenKind::String : SQLTokenKind::Bracket;
            current.text += c;
            if (c == closer && next == closer) {
                current.text += text[++i];
            } else if (c == closer) {
                state = State::Plain;
                close(position + 1);
            }
        } else if ((c == u'/' && next == u'*') || (c == u'-' && next == u'-')) {
            close(position);
            current.text = QString(c) + next;
            state = c == u'/' ? State::Block : State::Line;
            depth = 1;
            ++i;
        } else if (c == u'\'' || c == u'[' || c == u'"') {
            close(position);
            current.text = c;
            closer = c == u'[' ? QChar(u']') : c;
            state = State::Quoted;
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            close(position + 1);
        } else if (c == u'(') {
            close(position);
            current.text = c;
        } else {
            current.text += c;
        }
    }
    close(n + 1);
    return tokens;
}

void expectSameReading(const QString &text, const QString &name)
{
    const std::vector<ReadToken> expected = readByCharacter(text);
    const SQLTokens tokens = TokenizeSQL(text, true);
    ASSERT_EQ(tokens.size(), qsizetype(expected.size())) << name.toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        const SQLToken t = tokens[qsizetype(i)];
        ASSERT_EQ(t.start, expected[i].start) << name.toStdString() << " token " << i;
        ASSERT_EQ(t.text, expected[i].text) << name.toStdString() << " token " << i;
        ASSERT_EQ(t.kind, expected[i].kind) << name.toStdString() << " token " << i;
        ASSERT_EQ(t.length, t.text.size());
    }
    // Without comments: the same tokens, comments left out.
    const SQLTokens code = TokenizeSQL(text, false);
    qsizetype k = 0;
    for (const ReadToken &e : expected) {
        if (e.kind == SQLTokenKind::BlockComment || e.kind == SQLTokenKind::LineComment)
            continue;
        ASSERT_LT(k, code.size()) << name.toStdString();
        EXPECT_EQ(code[k].start, e.start) << name.toStdString();
        EXPECT_EQ(code[k].text, e.text) << name.toStdString();
        ++k;
    }
    EXPECT_EQ(k, code.size()) << name.toStdString();
}

QStringList fixtureScripts()
{
    QStringList texts;
    for (const char *folder : {KOVRA_TSQL_FIXTURES, KOVRA_SCRIPT_FIXTURES, KOVRA_LOCALDB_FIXTURES}) {
        const QDir dir(QString::fromUtf8(folder));
        for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (f.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(f.readAll());
        }
    }
    return texts;
}

} // namespace

TEST(TokenizeSQLReading, FixtureScriptsReadAsCharacterByCharacter)
{
    const QStringList scripts = fixtureScripts();
    ASSERT_GE(scripts.size(), 10);
    for (int i = 0; i < scripts.size(); ++i)
        expectSameReading(scripts[i], QStringLiteral("fixture %1").arg(i));
}

// Texts made of the pieces where readings go wrong, in every order a fixed sequence gives: openers
// at the end, nested and unclosed comments, doubled closing characters, line breaks of each kind.
TEST(TokenizeSQLReading, MixedPiecesReadAsCharacterByCharacter)
{
    const QStringList pieces{
        QStringLiteral("/*"),       QStringLiteral("*/"),   QStringLiteral("--"),   QStringLiteral("'"),
        QStringLiteral("''"),       QStringLiteral("["),    QStringLiteral("]]"),   QStringLiteral("]"),
        QStringLiteral("\""),       QStringLiteral("\"\""), QStringLiteral("("),    QStringLiteral(")"),
        QStringLiteral(" "),        QStringLiteral("\t"),   QStringLiteral("\r\n"), QStringLiteral("\n"),
        QStringLiteral("\r"),       QStringLiteral("go"),   QStringLiteral("dbo."), QStringLiteral("p"),
        QStringLiteral("/"),        QStringLiteral("-"),    QStringLiteral("*"),    QStringLiteral("N'x'"),
        QStringLiteral("caf\u00e9")};
    quint32 seed = 12345;
    for (int text = 0; text < 400; ++text) {
        QString sql;
        const int length = 1 + text % 30;
        for (int p = 0; p < length; ++p) {
            seed = seed * 1103515245u + 12345u;
            sql += pieces[int((seed >> 16) % quint32(pieces.size()))];
        }
        expectSameReading(sql, sql);
    }
}

// A large text read to its end: positions far in still name the right slice, and the routines find
// what stands at the end and skip what stands in comments.
TEST(TokenizeSQLReading, LargeTextKeepsPositionsAndRoutinesReadToTheEnd)
{
    const QString statement = QStringLiteral("SELECT a, b + 1 AS c FROM dbo.t /* CREATE PROCEDURE dbo.Fake */ ; ");
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += statement;
    const int nameStart = int(text.size()) + 18; // after "CREATE PROCEDURE "
    text += QStringLiteral("CREATE PROCEDURE [dbo] . [Real] AS SELECT 1\r\ngo\r\n");

    const SQLTokens tokens = TokenizeSQL(text, true);
    ASSERT_EQ(tokens.size(), 20000 * 11 + 9);
    for (const qsizetype i : {qsizetype(0), qsizetype(9), tokens.size() / 2, tokens.size() - 1}) {
        const SQLToken t = tokens[i];
        EXPECT_EQ(text.mid(t.start - 1, t.length), t.text) << i;
    }
    EXPECT_EQ(tokens[tokens.size() - 1].text, QStringLiteral("go"));

    const PhraseTable phrases{{"CREATE", "PROC"}, {"CREATE", "PROCEDURE"}};
    EXPECT_EQ(GetObjectNameFromSQL(phrases, text), QStringLiteral("[dbo] . [Real]"));
    QString oldName;
    const QString renamed = ReplaceObjectNameInSQL(phrases, text, QStringLiteral("dbo.Other"), oldName);
    EXPECT_EQ(oldName, QStringLiteral("[dbo] . [Real]"));
    EXPECT_EQ(renamed.mid(nameStart - 1, 9), QStringLiteral("dbo.Other"));
    EXPECT_EQ(renamed.left(nameStart - 1), text.left(nameStart - 1));
    const QString altered = ReplaceFirstKeyword(text, QStringLiteral("create"), QStringLiteral("ALTER"));
    EXPECT_EQ(altered.mid(nameStart - 18, 17), QStringLiteral("ALTER PROCEDURE ["));
    const QStringList batches = SplitSQLBatches(text);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_TRUE(batches[1].endsWith(QStringLiteral("AS SELECT 1\r\n")));
    EXPECT_EQ(batches[2], QStringLiteral("\r\n"));
}

TEST(TokenizeSQLReading, TokensOutliveTheTextTheyWereReadFrom)
{
    SQLTokens tokens;
    {
        QString text = QStringLiteral("CREATE PROC [p q] /* x */");
        tokens = TokenizeSQL(text, true, 7);
        text.replace(0, 6, QStringLiteral("XXXXXX"));
    }
    ASSERT_EQ(tokens.size(), 4);
    EXPECT_EQ(tokens[0].text, QStringLiteral("CREATE"));
    EXPECT_EQ(tokens[2].text, QStringLiteral("[p q]"));
    EXPECT_EQ(tokens[3].kind, SQLTokenKind::BlockComment);
    EXPECT_EQ(tokens[3].tag.toInt(), 7);
}
