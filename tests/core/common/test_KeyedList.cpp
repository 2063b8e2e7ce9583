#include "core/common/KeyedList.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(KeyedList, OrderCaseInsensitiveKeysAndErrors)
{
    KeyedList<int> list;
    list.Add(QStringLiteral("B"), std::make_shared<int>(2));
    list.Add(QStringLiteral("a"), std::make_shared<int>(1));
    list.Add(QStringLiteral("c"), std::make_shared<int>(3));

    EXPECT_EQ(*list.Item(QStringLiteral("A")), 1);
    EXPECT_EQ(*list.ItemAt(1), 2);
    EXPECT_THROW(list.Item(QStringLiteral("zz")), KovraError);
    EXPECT_THROW(list.ItemAt(4), KovraError);
    EXPECT_THROW(list.Add(QStringLiteral("b"), std::make_shared<int>(9)), KovraError);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(*list.Item(QStringLiteral("b")), 2);

    list.Remove(QStringLiteral("A"));
    EXPECT_THROW(list.Remove(QStringLiteral("a")), KovraError);
    std::vector<int> order;
    for (const auto &v : list)
        order.push_back(*v);
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    // A removed key can be added again; it goes to the end.
    list.Add(QStringLiteral("a"), std::make_shared<int>(4));
    EXPECT_EQ(*list.ItemAt(3), 4);
    EXPECT_EQ(list.Find(QStringLiteral("none")), nullptr);
}
