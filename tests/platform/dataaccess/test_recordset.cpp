#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/dataaccess/Recordset.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
ResultData twoSets()
{
    ResultData d;
    d.tables.append(
        {{QStringLiteral("Name"), QStringLiteral("name")}, {{QStringLiteral("first"), QStringLiteral("second")}}});
    d.tables.append({{QStringLiteral("n")}, {{1}, {2}, {QVariant()}}});
    d.addRowsAffected(4);
    d.addRowsAffected(-1);
    d.addRowsAffected(3);
    d.messages.append(KovraError(DataAccess::kCommandError, DataAccess::errorSource(), QStringLiteral("hello"), 0,
                                 QStringLiteral("01000")));
    return d;
}
} // namespace

TEST(Recordset, WalksResultSetsInOrder)
{
    Recordset rs(twoSets());
    EXPECT_EQ(rs.RecordCount(), 1);
    // Two columns whose names differ only in case: the first wins.
    EXPECT_EQ(rs.Fields(QStringLiteral("NAME")).Value.toString(), QStringLiteral("first"));
    EXPECT_EQ(rs.Fields(1).Value.toString(), QStringLiteral("second"));
    ASSERT_TRUE(rs.NextRecordset());
    EXPECT_EQ(rs.RecordCount(), 3);
    QVariantList values;
    for (; !rs.IsEOF(); rs.MoveNext())
        values << rs.Fields(QStringLiteral("N")).Value;
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values.at(1).toInt(), 2);
    EXPECT_TRUE(values.at(2).isNull());
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields(0).Value.toInt(), 1);
    EXPECT_FALSE(rs.NextRecordset());
    EXPECT_EQ(rs.RecordsAffected(), 7);
    ASSERT_EQ(rs.Messages().size(), 1);
    EXPECT_EQ(rs.Messages().first().description(), QStringLiteral("hello"));
}

TEST(Recordset, DefaultIsClosed)
{
    Recordset rs;
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.RecordsAffected(), -1);
    EXPECT_THROW(rs.RecordCount(), KovraError);
    EXPECT_THROW(rs.IsEOF(), KovraError);
}

TEST(Recordset, IndexOutOfRangeRaises)
{
    Recordset rs(twoSets());
    try {
        rs.Fields(2);
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kItemNotFound);
    }
    EXPECT_EQ(rs.FieldIndex(QStringLiteral("missing")), -1);
}
