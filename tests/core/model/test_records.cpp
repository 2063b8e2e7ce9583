#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAField.h"
#include "core/model/KOVRAIcons.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(KOVRADBTItems, KeysOrderAndFirstChild)
{
    KOVRADBTItems items;
    EXPECT_EQ(items.FirstChild(), nullptr);
    items.Add(QStringLiteral("I5"))->SetText(QStringLiteral("five"));
    items.Add(QStringLiteral("I2"));
    EXPECT_THROW(items.Add(QStringLiteral("i5")), KovraError);
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.FirstChild()->Key(), QStringLiteral("I5"));
    EXPECT_EQ(items.Item(QStringLiteral("i5"))->Text(), QStringLiteral("five"));
    EXPECT_THROW(items.Item(QStringLiteral("I9")), KovraError);
}

TEST(KOVRADBTItem, DefaultsAndToolTip)
{
    KOVRADBTItem item;
    EXPECT_FALSE(item.RemoveItem());
    EXPECT_FALSE(item.AutoExpand());
    EXPECT_EQ(item.KeyChanged(), QString());
    EXPECT_EQ(item.Children().Count(), 0);
    item.SetText(QStringLiteral("Views"));
    EXPECT_EQ(item.ToolTipText(), QStringLiteral("Views"));
    item.SetToolTipText(QStringLiteral("All views"));
    EXPECT_EQ(item.ToolTipText(), QStringLiteral("All views"));
    item.SetToolTipText(QString());
    EXPECT_EQ(item.ToolTipText(), QStringLiteral("Views"));
}

TEST(KOVRAContextMenu, OffersNothingByDefault)
{
    const KOVRAContextMenu m;
    for (bool flag : {m.Edit, m.Rename, m.Delete, m.AddToVSS, m.AddToSQL, m.DeleteFromVSS, m.DeleteFromSQL,
                      m.EditPermissions, m.GetLatestVersion, m.CheckIn, m.CheckOut, m.UndoCheckout})
        EXPECT_FALSE(flag);
    EXPECT_EQ(m.DisplayName, QString());
}

TEST(KOVRAIcons, CapitalsAndUnknownNames)
{
    KOVRAIcons icons;
    EXPECT_EQ(icons.Add(QStringLiteral("view:new"))->Name(), QStringLiteral("VIEW:NEW"));
    EXPECT_EQ(icons.Item(QStringLiteral("View:New"))->Name(), QStringLiteral("VIEW:NEW"));
    EXPECT_EQ(icons.Item(QStringLiteral("never"))->Name(), QStringLiteral("-"));
    EXPECT_EQ(icons.Add(QStringLiteral("Ärger"))->Name(), QStringLiteral("ÄRGER"));
    EXPECT_EQ(icons.Item(QStringLiteral("äRGER"))->Name(), QStringLiteral("ÄRGER"));
    EXPECT_EQ(icons.Count(), 2);
    EXPECT_THROW(icons.Add(QStringLiteral("VIEW:NEW")), KovraError);
}

TEST(KOVRAFields, TreeOfNamedNodes)
{
    KOVRAFields fields;
    auto col = fields.Add(QStringLiteral("OrderId"));
    col->Children().Add(QStringLiteral("int"));
    col->Children().Add(QStringLiteral("NOT NULL"));
    EXPECT_THROW(fields.Add(QStringLiteral("orderid")), KovraError);
    EXPECT_EQ(fields.Item(QStringLiteral("ORDERID"))->Children().Count(), 2);
    EXPECT_EQ(col->Icon(), nullptr);
    EXPECT_EQ(col->ExtraFunction(), QString());
    EXPECT_THROW(fields.Item(QStringLiteral("x")), KovraError);
}
