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
    EXPECT_EQ(*list.At(0), 2);
    EXPECT_THROW(list.Item(QStringLiteral("zz")), KovraError);
    EXPECT_THROW(list.At(3), KovraError);
    EXPECT_THROW(list.At(-1), KovraError);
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
    EXPECT_EQ(*list.At(2), 4);
    EXPECT_EQ(list.IndexOfValue(list.Item(QStringLiteral("A"))), 2);
    EXPECT_EQ(list.IndexOfValue(std::make_shared<int>(4)), -1);
    EXPECT_EQ(list.Find(QStringLiteral("none")), nullptr);
}

// Short lists are searched in order, longer ones through an index built when they grow: every
// operation answers the same on both sides of that size and across it.
TEST(KeyedList, SameAnswersShortLongAndAcrossTheIndexSize)
{
    for (const int size : {1, 8, 9, 40}) {
        SCOPED_TRACE(size);
        KeyedList<int> list;
        for (int i = 0; i < size; ++i)
            list.Add(QStringLiteral("Key%1").arg(i), std::make_shared<int>(i));
        ASSERT_EQ(list.Count(), size);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(*list.Item(QStringLiteral("kEY%1").arg(i)), i);
            EXPECT_EQ(*list.At(i), i);
        }
        EXPECT_THROW(list.Add(QStringLiteral("KEY0"), std::make_shared<int>(-1)), KovraError);
        EXPECT_EQ(list.Count(), size);
        EXPECT_FALSE(list.Contains(QStringLiteral("Key%1").arg(size)));

        // Inserting in front and removing in the middle keep the order and the lookups.
        list.InsertAt(0, QStringLiteral("Front"), std::make_shared<int>(100));
        EXPECT_EQ(*list.First(), 100);
        EXPECT_THROW(list.InsertAt(0, QStringLiteral("front"), std::make_shared<int>(-1)), KovraError);
        list.Remove(QStringLiteral("KEY0"));
        EXPECT_FALSE(list.Contains(QStringLiteral("key0")));
        EXPECT_EQ(list.Find(QStringLiteral("Key0")), nullptr);
        EXPECT_THROW(list.Item(QStringLiteral("Key0")), KovraError);
        EXPECT_EQ(*list.Item(QStringLiteral("FRONT")), 100);
        if (size > 1)
            EXPECT_EQ(*list.Item(QStringLiteral("key%1").arg(size - 1)), size - 1);
        EXPECT_EQ(list.Count(), size);
        std::vector<int> order;
        for (const auto &v : list)
            order.push_back(*v);
        std::vector<int> expected{100};
        for (int i = 1; i < size; ++i)
            expected.push_back(i);
        EXPECT_EQ(order, expected);

        // A removed key comes back at the end; a cleared list starts afresh.
        list.Add(QStringLiteral("key0"), std::make_shared<int>(7));
        EXPECT_EQ(*list.At(list.Count() - 1), 7);
        list.Clear();
        EXPECT_FALSE(list.Contains(QStringLiteral("Front")));
        list.Add(QStringLiteral("Front"), std::make_shared<int>(1));
        EXPECT_EQ(*list.Item(QStringLiteral("front")), 1);
    }
}

// Keys outside ASCII compare by their lower-case form as ASCII keys do, with each other and with
// ASCII keys, in short lists and in indexed ones.
TEST(KeyedList, KeysOutsideAsciiCompareByTheirLowerCaseForm)
{
    struct Case
    {
        const char16_t *added;
        const char16_t *lookedUp;
        bool found;
    };
    const Case cases[] = {
        {u"Äpfel", u"äPFEL", true},
        {u"ÖL", u"öl", true},
        {u"k", u"\u212A", true}, // KELVIN SIGN lowers to an ASCII k
        {u"\u212A9", u"K9", true},
        {u"Émile", u"emile", false},
        {u"sigma\u03A3", u"SIGMA\u03C3", true},
    };
    for (const int filler : {0, 20}) {
        SCOPED_TRACE(filler);
        for (const Case &c : cases) {
            const QString added = QString::fromUtf16(c.added);
            const QString lookedUp = QString::fromUtf16(c.lookedUp);
            SCOPED_TRACE(lookedUp.toStdString());
            KeyedList<int> list;
            for (int i = 0; i < filler; ++i)
                list.Add(QStringLiteral("Filler%1").arg(i), std::make_shared<int>(i));
            list.Add(added, std::make_shared<int>(-1));
            EXPECT_EQ(list.Contains(lookedUp), c.found);
            if (c.found) {
                EXPECT_EQ(*list.Item(lookedUp), -1);
                EXPECT_THROW(list.Add(lookedUp, std::make_shared<int>(0)), KovraError);
                list.Remove(lookedUp);
                EXPECT_FALSE(list.Contains(added));
            } else {
                list.Add(lookedUp, std::make_shared<int>(0));
                EXPECT_EQ(list.Count(), filler + 2);
            }
        }
    }
}

// A cursor answers every key as Find does, whatever order the keys come in (the list's own, the
// reverse, jumps, letter case other than the key's, keys not held) and while the list grows.
TEST(KeyedList, CursorAnswersAsFindInAnyOrder)
{
    const struct
    {
        const char *name;
        QStringList asked;
    } cases[] = {
        {"in order", {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"}},
        {"reversed", {"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1", "k0"}},
        {"jumps and runs", {"k3", "k4", "k5", "k0", "k1", "k8", "k9", "k2", "k6", "k7"}},
        {"other letter case", {"K0", "k1", "K2", "k3", "K3", "k4"}},
        {"keys not held between", {"k0", "x", "k1", "k1", "", "k2", "k10", "k3"}},
    };
    for (const int size : {3, 10}) { // searched in order, and through the index
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(size).arg(QLatin1String(c.name)).toStdString());
            KeyedList<int> list;
            for (int i = 0; i < size; ++i)
                list.Add(QStringLiteral("k%1").arg(i), std::make_shared<int>(i));
            KeyedList<int>::Cursor cursor(list);
            for (const QString &key : c.asked)
                EXPECT_EQ(cursor.Find(key), list.Find(key)) << key.toStdString();
            // Elements added while the cursor is in use are found, and so is the rest again.
            list.Add(QStringLiteral("new"), std::make_shared<int>(-1));
            EXPECT_EQ(cursor.Find(QStringLiteral("NEW")), list.Find(QStringLiteral("new")));
            EXPECT_NE(cursor.Find(QStringLiteral("new")), nullptr);
            for (const QString &key : c.asked)
                EXPECT_EQ(cursor.Find(key), list.Find(key)) << key.toStdString();
        }
    }
}
