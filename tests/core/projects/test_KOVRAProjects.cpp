#include "core/projects/KOVRAProjects.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList namesOf(const KOVRAProjects &list)
{
    QStringList names;
    for (const auto &p : list)
        names.append(p->Name());
    return names;
}

KOVRAProjects listOf(const QStringList &names)
{
    KOVRAProjects list;
    for (const QString &n : names)
        list.Add(n);
    return list;
}

TEST(KOVRAProjectTest, AFreshRecordIsEmptyAndUnnumbered)
{
    KOVRAProject p;
    EXPECT_EQ(p.Name(), QString());
    EXPECT_EQ(p.Sequence(), 0);
    EXPECT_FALSE(p.Default());
    EXPECT_FALSE(p.SQLSettings().StorePassword);
    EXPECT_FALSE(p.SQLSettings().UseWinNTAuth);
    EXPECT_FALSE(p.VSSSettings().StorePassword);
    EXPECT_EQ(p.VSSSettings().GeneralWorkingFolder, QString());
}

TEST(KOVRAProjectsTest, AddsByNameOrRecordAndRefusesATakenName)
{
    KOVRAProjects list;
    const auto &made = list.Add(QStringLiteral("Alpha"));
    EXPECT_EQ(made->Name(), QStringLiteral("Alpha"));
    auto record = std::make_shared<KOVRAProject>();
    record->SetName(QStringLiteral("Beta"));
    EXPECT_EQ(list.Add(QString(), record), record);

    EXPECT_THROW(list.Add(QStringLiteral("ALPHA")), KovraError);
    auto clash = std::make_shared<KOVRAProject>();
    clash->SetName(QStringLiteral("beta"));
    EXPECT_THROW(list.Add(QString(), clash), KovraError);
    EXPECT_THROW(list.Add(QString()), KovraError) << "nothing to add";
    EXPECT_EQ(namesOf(list), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    EXPECT_EQ(list.Item(QStringLiteral("beta")), record);
    EXPECT_EQ(list.Item(2), record);
    EXPECT_THROW(list.Item(QStringLiteral("Gamma")), KovraError);
    EXPECT_THROW(list.Item(3), KovraError);
    EXPECT_THROW(list.Item(0), KovraError);
}

TEST(KOVRAProjectsTest, SortBySequenceOrdersDistinctNumbers)
{
    struct Case
    {
        std::vector<int> sequences;
        QStringList expected; // names are "P" + the position of adding
    };
    const Case cases[] = {
        {{3, 1, 2}, {QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P1")}},
        {{}, {}},
        {{1}, {QStringLiteral("P1")}},
        // A number one beyond the list's reach still fits; of two equal numbers the later stays.
        {{2, 2}, {QStringLiteral("P2")}},
        {{3, 1}, {QStringLiteral("P2"), QStringLiteral("P1")}},
    };
    for (const Case &c : cases) {
        KOVRAProjects list;
        for (size_t i = 0; i < c.sequences.size(); ++i)
            list.Add(QStringLiteral("P%1").arg(i + 1))->SetSequence(c.sequences[i]);
        list.SortBySequence();
        EXPECT_EQ(namesOf(list), c.expected);
    }
}

TEST(KOVRAProjectsTest, SortBySequenceRefusesNumbersOutOfReachAndKeepsTheList)
{
    for (const std::vector<int> &sequences : {std::vector<int>{1, 4}, std::vector<int>{-1, 1}, std::vector<int>{3}}) {
        KOVRAProjects list;
        for (size_t i = 0; i < sequences.size(); ++i)
            list.Add(QStringLiteral("P%1").arg(i + 1))->SetSequence(sequences[i]);
        const QStringList before = namesOf(list);
        EXPECT_THROW(list.SortBySequence(), KovraError);
        EXPECT_EQ(namesOf(list), before);
    }
}

TEST(KOVRAProjectsTest, ChangeProjectNameKeepsThePlace)
{
    struct Case
    {
        QStringList names;
        QString from, to;
        QStringList expected;
    };
    const Case cases[] = {
        {{"A", "B", "C"}, "B", "X", {"A", "X", "C"}}, {{"A", "B", "C"}, "A", "X", {"X", "B", "C"}},
        {{"A", "B", "C"}, "C", "X", {"A", "B", "X"}}, {{"A"}, "A", "X", {"X"}},
        {{"A", "B"}, "B", "b", {"A", "b"}},
    };
    for (const Case &c : cases) {
        KOVRAProjects list = listOf(c.names);
        const auto renamed = list.ChangeProjectName(c.from, c.to);
        EXPECT_EQ(renamed->Name(), c.to);
        EXPECT_EQ(list.Item(c.to), renamed);
        EXPECT_EQ(namesOf(list), c.expected);
    }
}

TEST(KOVRAProjectsTest, ChangeProjectNameToATakenOrFromAMissingNameChangesNothing)
{
    KOVRAProjects list = listOf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_THROW(list.ChangeProjectName(QStringLiteral("B"), QStringLiteral("c")), KovraError);
    EXPECT_THROW(list.ChangeProjectName(QStringLiteral("Z"), QStringLiteral("Y")), KovraError);
    EXPECT_EQ(namesOf(list), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(list.Item(QStringLiteral("B"))->Name(), QStringLiteral("B"));
}

} // namespace
