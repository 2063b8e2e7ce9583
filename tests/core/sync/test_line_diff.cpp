#include "core/sync/LineDiff.h"

#include <gtest/gtest.h>

namespace {
// One letter per row (= same, ~ changed, - removed, + added) with the line numbers.
QString render(const QList<DiffLine> &rows)
{
    QString out;
    for (const DiffLine &d : rows) {
        const char mark = d.change == DiffLine::Change::Same      ? '='
                          : d.change == DiffLine::Change::Changed ? '~'
                          : d.change == DiffLine::Change::Removed ? '-'
                                                                  : '+';
        out += QStringLiteral("%1%2:%3 ").arg(QLatin1Char(mark)).arg(d.left).arg(d.right);
    }
    return out.trimmed();
}
QString diff(const QString &a, const QString &b)
{
    return render(DiffLines(SplitLinesKeepingBreaks(a), SplitLinesKeepingBreaks(b)));
}
} // namespace

TEST(LineDiff, SplitKeepsEveryKindOfLineBreak)
{
    EXPECT_EQ(SplitLinesKeepingBreaks(QString()), QStringList());
    EXPECT_EQ(SplitLinesKeepingBreaks(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a\r\n", "b\n", "c\r", "d"}));
    EXPECT_EQ(SplitLinesKeepingBreaks(QStringLiteral("a\n\n")), (QStringList{"a\n", "\n"}));
    EXPECT_EQ(WithoutLineBreak(QStringLiteral("a b\r\n")), QStringLiteral("a b"));
}

TEST(LineDiff, RowsPairChangedLinesAndKeepSharedOnes)
{
    struct Case
    {
        const char *left;
        const char *right;
        const char *rows;
    };
    const Case cases[] = {
        {"a\nb\nc\n", "a\nb\nc\n", "=0:0 =1:1 =2:2"},
        {"a\nb\nc\n", "a\nB\nc\n", "=0:0 ~1:1 =2:2"},
        {"a\nc\n", "a\nb\nc\n", "=0:0 +-1:1 =1:2"},
        {"a\nb\nc\n", "a\nc\n", "=0:0 -1:-1 =2:1"},
        {"", "a\nb\n", "+-1:0 +-1:1"},
        {"a\nb\n", "", "-0:-1 -1:-1"},
        {"a\r\nb\r\n", "a\nb\n", "~0:0 ~1:1"},
        {"x\ny\nz\n", "x\nY1\nY2\nz\n", "=0:0 ~1:1 +-1:2 =2:3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(diff(QLatin1String(c.left), QLatin1String(c.right)), QLatin1String(c.rows))
            << c.left << "|" << c.right;
}

TEST(LineDiff, EveryLineOfBothTextsAppearsOnceInOrder)
{
    QString a, b;
    for (int i = 0; i < 300; ++i) {
        a += QStringLiteral("line %1\n").arg(i % 7 == 0 ? -i : i);
        if (i % 11 != 0)
            b += QStringLiteral("line %1\n").arg(i);
    }
    const QStringList left = SplitLinesKeepingBreaks(a), right = SplitLinesKeepingBreaks(b);
    const QList<DiffLine> rows = DiffLines(left, right);
    int nextLeft = 0, nextRight = 0;
    for (const DiffLine &d : rows) {
        if (d.left >= 0)
            ASSERT_EQ(d.left, nextLeft++);
        if (d.right >= 0)
            ASSERT_EQ(d.right, nextRight++);
        if (d.change == DiffLine::Change::Same)
            ASSERT_EQ(left.at(d.left), right.at(d.right));
    }
    EXPECT_EQ(nextLeft, left.size());
    EXPECT_EQ(nextRight, right.size());
}
