#include "core/connections/KOVRAHistoryData.h"
#include "core/connections/KOVRAVSSItems.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(KOVRAVSSItems, AddLookupAndOrder)
{
    KOVRAVSSItems items;
    EXPECT_FALSE(items.Add(QStringLiteral("12.sp"))->IsCheckedOut());
    EXPECT_TRUE(items.Add(QStringLiteral("7.vw"), QStringLiteral("anna, ben"))->IsCheckedOut());
    items.Add(QStringLiteral("3.trg"));

    EXPECT_THROW(items.Add(QStringLiteral("12.SP")), KovraError);
    EXPECT_EQ(items.Count(), 3);
    EXPECT_THROW(items.Item(QStringLiteral("99.sp")), KovraError);
    EXPECT_EQ(items.Item(QStringLiteral("7.VW"))->CheckedOutBy(), QStringLiteral("anna, ben"));

    QStringList names;
    for (const auto &item : items)
        names << item->Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("12.sp"), QStringLiteral("7.vw"), QStringLiteral("3.trg")}));
}

TEST(KOVRAHistoryData, LabelIsDecidedByActionCase)
{
    KOVRAHistoryData h;
    h.SetAction(QStringLiteral("Labeled 'Release 1'"));
    EXPECT_TRUE(h.IsLabel());
    h.SetAction(QStringLiteral("labeled 'x'"));
    EXPECT_FALSE(h.IsLabel());
    h.SetAction(QStringLiteral("Checked in $/Project/12.sp"));
    EXPECT_FALSE(h.IsLabel());
}
