// The order of texts under the server's collations: a consistent total order over texts that mix
// signs, digits, letters, accents, expansions and kana, and the indexes of files made before it.

#include "LocalDbFixture.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/types/CollationOrder.h"

#include <QDirIterator>
#include <sqlite3.h>

using namespace localdb;
using namespace Qt::StringLiterals;

namespace {

const QStringList kTricky = {
    QString(),      u" "_s,           u"a"_s,       u"A"_s,          u"a "_s,          u"ab"_s,         u"aB"_s,
    u"a-b"_s,       u"a_b"_s,         u"a'b"_s,     u"a.b"_s,        u"a~b"_s,         u"a1"_s,         u"a-1"_s,
    u"1"_s,         u"-"_s,           u"'"_s,       u"--"_s,         u"_"_s,           u"~"_s,          u"["_s,
    u"{"_s,         u"z"_s,           u"Z"_s,       u"\u00e9"_s,     u"\u00c9"_s,      u"e"_s,          u"e\u0301"_s,
    u"ea"_s,        u"\u00e9a"_s,     u"eb"_s,      u"e\u0301b"_s,   u"\u00df"_s,      u"ss"_s,         u"SS"_s,
    u"s-s"_s,       u"Stra\u00dfe"_s, u"strasse"_s, u"\u00e6"_s,     u"ae"_s,          u"a-e"_s,        u"\u0153"_s,
    u"oe"_s,        u"\uff71"_s,      u"\u30a2"_s,  u"\u3042"_s,     u"\uff41"_s,      u"\uff0d"_s,     u"co-op"_s,
    u"coop"_s,      u"co'op"_s,       u"coo-p"_s,   u"co\u00f6p"_s,  u"c\u00f6op"_s,   u"co-\u00f6p"_s, u"car's"_s,
    u"cars"_s,      u"car-s"_s,       u"\u00a7"_s,  u"\u20ac"_s,     u"\u00b2"_s,      u"2"_s,          u"\u0663"_s,
    u"\u017e"_s,    u"\u03a9"_s,      u"\u03c9"_s,  u"\U0001F600"_s, u"a\U0001F600"_s, u"\u01c5"_s,     u"\u0130"_s,
    u"i"_s,         u"I"_s,           u"\u03c2"_s,  u"\u03c3"_s,     u"\u03a3"_s,      u"ab-\u00e9"_s,  u"ab\u00e9"_s,
    u"a-b\u00e9"_s, u"-\u00e9"_s,     u"\u00e9-"_s, u"e\u0301-"_s, u"\u00c9-b"_s, u"a\u0301"_s,    u"\u00e1"_s,      u"\u00c1-"_s,    u"a -"_s,
};

struct Order
{
    const char *name;
    LetterCase letters;
    TextSort sort;
};

const Order kOrders[] = {
    {"KV_CI", LetterCase::Insensitive, TextSort::String},
    {"KV_CI_W", LetterCase::Insensitive, TextSort::Word},
    {"KV_CS_AS", LetterCase::Dictionary, TextSort::String},
    {"KV_BIN", LetterCase::CodePoint, TextSort::String},
};

std::string shown(const QStringList &texts)
{
    return texts.join(QStringLiteral(" / ")).toStdString();
}

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// What two texts equal under the case-insensitive collations have always been: the same letters,
// decomposed and case folded (Windows' reading first for the word sort), trailing blanks aside.
QString folded(const QString &text, TextSort sort)
{
    QString s = text;
    while (s.endsWith(u' '))
        s.chop(1);
    if (sort == TextSort::Word)
        s = windowsExpanded(s);
    return s.normalized(QString::NormalizationForm_D).toCaseFolded();
}

class TextOrder : public ::testing::TestWithParam<Order>
{
protected:
    int compare(const QString &a, const QString &b) const
    {
        return sign(compareUnderCollation(GetParam().letters, a, b, GetParam().sort));
    }
};

// That compare orders kTricky consistently: reflexive, antisymmetric, transitive.
template <typename Compare> void expectTotalOrder(Compare compare)
{
    const qsizetype n = kTricky.size();
    QList<QList<int>> c(n, QList<int>(n));
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = 0; j < n; ++j)
            c[i][j] = compare(kTricky[i], kTricky[j]);
    for (qsizetype i = 0; i < n; ++i) {
        EXPECT_EQ(c[i][i], 0) << shown({kTricky[i]});
        for (qsizetype j = 0; j < n; ++j) {
            EXPECT_EQ(c[i][j], -c[j][i]) << shown({kTricky[i], kTricky[j]});
            for (qsizetype k = 0; k < n; ++k) {
                if (c[i][j] <= 0 && c[j][k] <= 0)
                    EXPECT_EQ(c[i][k], std::min(c[i][j], c[j][k])) << shown({kTricky[i], kTricky[j], kTricky[k]});
            }
        }
    }
}

int withoutAccents(TextSort sort, const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return sign(compareWithoutAccents(sort, x.constData(), int(x.size()), y.constData(), int(y.size())));
}

} // namespace

TEST_P(TextOrder, IsATotalOrder)
{
    expectTotalOrder([this](const QString &a, const QString &b) { return compare(a, b); });
}

// KV_CI_AI and KV_CI_AI_W: a total order too, in which texts equal but for the accents on their
// ASCII letters are equal, and whose order is not known only for other letters beyond ASCII.
TEST(TextOrder, WithoutAccentsIsATotalOrder)
{
    for (const TextSort sort : {TextSort::String, TextSort::Word}) {
        expectTotalOrder([sort](const QString &a, const QString &b) { return withoutAccents(sort, a, b); });
        takeUncertainLetter();
        EXPECT_EQ(withoutAccents(sort, u"C\u00f4t\u00e9"_s, u"cote"_s), 0);
        EXPECT_EQ(withoutAccents(sort, u"e\u0301a"_s, u"eb"_s), -1);
        EXPECT_EQ(takeUncertainLetter(), 0u);
        EXPECT_EQ(withoutAccents(sort, u"\u00f8"_s, u"o"_s), 1);
        EXPECT_EQ(takeUncertainLetter(), U'\u00f8');
    }
}

TEST(TextOrder, KeepsTheEqualityOfBefore)
{
    for (const TextSort sort : {TextSort::String, TextSort::Word})
        for (const QString &a : kTricky)
            for (const QString &b : kTricky)
                EXPECT_EQ(compareUnderCollation(LetterCase::Insensitive, a, b, sort) == 0,
                          folded(a, sort) == folded(b, sort))
                    << shown({a, b}) << (sort == TextSort::Word ? " (word sort)" : "");
}

INSTANTIATE_TEST_SUITE_P(Collations, TextOrder, ::testing::ValuesIn(kOrders),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The order of before: ASCII letters folded to lower case, then byte by byte, trailing blanks aside.
int byteOrder(void *, int n1, const void *p1, int n2, const void *p2)
{
    const auto *a = static_cast<const unsigned char *>(p1);
    const auto *b = static_cast<const unsigned char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    for (int k = 0; k < std::min(n1, n2); ++k) {
        const int x = a[k] >= 'A' && a[k] <= 'Z' ? a[k] + 32 : a[k];
        const int y = b[k] >= 'A' && b[k] <= 'Z' ? b[k] + 32 : b[k];
        if (x != y)
            return x - y;
    }
    return n1 - n2;
}

QString databaseFile(const QString &folder)
{
    for (QDirIterator it(folder, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (it.fileInfo().fileName().startsWith(QLatin1String("db_")) && path.endsWith(QLatin1String(".sqlite")))
            return path;
    }
    return QString();
}

// Turns a database file back into one made before texts sorted signs first: its indexes on texts
// built in the byte order, its version 1.
void makeFileOfBefore(const QString &file)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    for (const char *name : {"KV_CI", "KV_CI_W", "KV_CS_AS"})
        sqlite3_create_collation_v2(db, name, SQLITE_UTF8, nullptr, byteOrder, nullptr);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, "REINDEX KV_CI; REINDEX KV_CI_W; REINDEX KV_CS_AS; PRAGMA user_version = 1", nullptr,
                           nullptr, &error),
              SQLITE_OK)
        << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

int fileVersion(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt *q = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr);
    const int version = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return version;
}

// Codes of two characters, signs, digits and letters mixed: the byte order and the order of signs
// first part them differently.
QStringList mixedCodes()
{
    const QString characters = QStringLiteral("!-._~[{19azAZ");
    QStringList codes;
    for (const QChar x : characters)
        for (const QChar y : characters)
            if (!(x.isUpper() || y.isUpper()))
                codes << QString(x) + y;
    return codes;
}

} // namespace

class OlderTextIndexes : public LocalDbFixture
{
protected:
    // A Codes table of mixedCodes() under the three collations, each with a unique key, in a file
    // of before: the file.
    QString oldCodesDatabase()
    {
        QStringList values;
        for (const QString &code : m_codes)
            values << QStringLiteral("('%1', N'%1', '%1')").arg(code);
        run(QStringLiteral("CREATE TABLE Codes (code varchar(10) PRIMARY KEY, wide nvarchar(10) UNIQUE, cs "
                           "varchar(10) COLLATE Latin1_General_CS_AS UNIQUE)\nINSERT INTO Codes VALUES ") +
            values.join(u", "));
        m_session.reset();
        const QString file = databaseFile(m_dir.path());
        if (!file.isEmpty())
            makeFileOfBefore(file);
        return file;
    }

    // Lookups through the unique keys find every row, ORDER BY through the key runs in the new
    // order. table: Codes as the session names it.
    void expectRebuilt(const QString &table)
    {
        const QString count = QString::number(m_codes.size());
        for (const char *column : {"code", "wide", "cs"})
            EXPECT_EQ(
                texts(rows(QStringLiteral("SELECT COUNT(*) FROM %1 a JOIN %1 b ON a.%2 = b.%2").arg(table, column))),
                (QList<QStringList>{{count}}))
                << column;
        QStringList sorted = m_codes;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return compareUnderCollation(LetterCase::Insensitive, a, b) < 0;
        });
        QList<QStringList> expected;
        for (const QString &code : sorted)
            expected << QStringList{code};
        EXPECT_EQ(texts(rows(QStringLiteral("SELECT code FROM %1 ORDER BY code").arg(table))), expected);
        EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE code > '~~' AND code < '2'").arg(table))),
                  (QList<QStringList>{{"15"}})); // ~1, ~9, ~a, ~z and the 11 codes of 1
    }

    const QStringList m_codes = mixedCodes();
};

// A database whose indexes on texts were built in the order of before gets them rebuilt as a
// session opens it: its unique keys refuse duplicates again.
TEST_F(OlderTextIndexes, AreRebuiltAsASessionOpensTheDatabase)
{
    const QString file = oldCodesDatabase();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(fileVersion(file), 1);
    m_session = openTrusted();
    EXPECT_EQ(fileVersion(file), kTextOrderVersion);
    expectRebuilt(QStringLiteral("Codes"));
    EXPECT_EQ(fail(QStringLiteral("INSERT INTO Codes VALUES ('A_', N'x', 'x')")).number, 2627);
    EXPECT_EQ(fail(QStringLiteral("INSERT INTO Codes VALUES ('x', N'Z~', 'y')")).number, 2627);
    EXPECT_EQ(fail(QStringLiteral("INSERT INTO Codes VALUES ('y', N'y', '~{')")).number, 2627);
}

// ... or as a session of another database reads it by a three-part name.
TEST_F(OlderTextIndexes, AreRebuiltAsAnotherDatabasesSessionAttachesIt)
{
    const QString file = oldCodesDatabase();
    ASSERT_FALSE(file.isEmpty());
    createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Second"));
    m_session = openTrusted(QStringLiteral("Second"));
    ASSERT_EQ(fileVersion(file), 1);
    expectRebuilt(QStringLiteral("KovraTest.dbo.Codes"));
    EXPECT_EQ(fileVersion(file), kTextOrderVersion);
}
