#include "platform/localdb/execution/RaiserrorText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using localdb::formatRaiserror;

namespace {

struct FormatCase
{
    const char *format;
    QVariantList arguments;
    const char *expected;
};

} // namespace

TEST(RaiserrorText, FormatsLikeTheServer)
{
    const FormatCase cases[] = {
        {"plain text", {}, "plain text"},
        {"%d of %s", {QVariant(3), QVariant(QStringLiteral("five"))}, "3 of five"},
        {"%i%%", {QVariant(50)}, "50%"},
        {"[%5d][%-5d][%05d][%05d]",
         {QVariant(42), QVariant(42), QVariant(42), QVariant(-42)},
         "[   42][42   ][00042][-0042]"},
        {"[%+d][% d]", {QVariant(7), QVariant(7)}, "[+7][ 7]"},
        {"%x %X %#x %o %u",
         {QVariant(255), QVariant(255), QVariant(255), QVariant(8), QVariant(-1)},
         "ff FF 0xff 10 4294967295"},
        {"[%.2s][%*d][%-*s]",
         {QVariant(QStringLiteral("abc")), QVariant(4), QVariant(9), QVariant(3), QVariant("x")},
         "[ab][   9][x  ]"},
        {"[%5.2d][%.3d][%-6.3x|][%.4u]",
         {QVariant(7), QVariant(-7), QVariant(10), QVariant(5)},
         "[   07][-007][00a   |][0005]"},
        {"%ld and %hd", {QVariant(1), QVariant(2)}, "1 and 2"},
        {"bigint %I64d", {QVariant(qint64(9000000000))}, "bigint 9000000000"},
        {"missing %d and null %s", {}, "missing (null) and null (null)"},
        {"null %s", {QVariant()}, "null (null)"},
        {"unknown %q stays", {QVariant(1)}, "unknown %q stays"},
        {"trailing %", {}, "trailing %"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatRaiserror(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
}
