#include "core/sync/SyncCodes.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {
constexpr auto SQLOnly = SyncProblemKind::SQLOnly;
constexpr auto VSSOnly = SyncProblemKind::VSSOnly;
constexpr auto Differ = SyncProblemKind::TextsDiffer;
constexpr auto None = SyncDirection::None;
constexpr auto L = SyncDirection::MakeSQLLikeVSS;
constexpr auto R = SyncDirection::MakeVSSLikeSQL;
} // namespace

TEST(SyncCodes, ActionCodeOfEveryKindAndDirection)
{
    struct Case
    {
        SyncProblemKind kind;
        SyncDirection direction;
        const char *code;
        SyncLocation location;
    };
    const Case cases[] = {
        {SQLOnly, None, "NRM", SyncLocation::VersionStore}, {SQLOnly, L, "DEL:L", SyncLocation::SQLServer},
        {SQLOnly, R, "ADD:R", SyncLocation::VersionStore},  {VSSOnly, None, "NRM", SyncLocation::VersionStore},
        {VSSOnly, L, "ADD:L", SyncLocation::SQLServer},     {VSSOnly, R, "DEL:R", SyncLocation::VersionStore},
        {Differ, None, "NRM", SyncLocation::VersionStore},  {Differ, L, "CNG:L", SyncLocation::SQLServer},
        {Differ, R, "CNG:R", SyncLocation::VersionStore},
    };
    for (const Case &c : cases) {
        const SyncActionCode code = GetActionCode(c.direction, c.kind);
        EXPECT_EQ(ActionCodeText(code), QLatin1String(c.code));
        EXPECT_EQ(ActionCodeFromText(QLatin1String(c.code)), code);
        EXPECT_EQ(DirectionOfKey(QLatin1String(c.code)), c.direction) << c.code;
        if (code != SyncActionCode::None)
            EXPECT_EQ(ActionLocation(code), c.location) << c.code;
    }
    EXPECT_EQ(static_cast<int>(SyncLocation::VersionStore), 1);
    EXPECT_EQ(static_cast<int>(SyncLocation::SQLServer), 2);
}

TEST(SyncCodes, ImageKeyJoinsCodeColourAndBlockPiece)
{
    struct Case
    {
        SyncProblemKind kind;
        SyncDirection direction;
        SyncBlockPosition position;
        const char *key;
    };
    const Case cases[] = {
        {SQLOnly, None, SyncBlockPosition::First, "NRM"},      {Differ, None, SyncBlockPosition::None, "NRM"},
        {SQLOnly, R, SyncBlockPosition::None, "ADD:R"},        {Differ, L, SyncBlockPosition::First, "CNG:L:R:LTR"},
        {Differ, L, SyncBlockPosition::Inner, "CNG:L:R:LR"},   {Differ, L, SyncBlockPosition::Last, "CNG:L:R:LBR"},
        {VSSOnly, R, SyncBlockPosition::First, "DEL:R:G:LTR"}, {SQLOnly, L, SyncBlockPosition::Last, "DEL:L:R:LBR"},
    };
    const QStringList all = ArrowImageKeys();
    for (const Case &c : cases) {
        const QString key = GetImageKey(c.kind, c.direction, c.position);
        EXPECT_EQ(key, QLatin1String(c.key));
        EXPECT_TRUE(all.contains(key)) << c.key;
        EXPECT_EQ(DirectionOfKey(key), c.direction) << c.key;
    }
}

TEST(SyncCodes, FortyNineImageKeysInTheirFixedOrder)
{
    const QStringList keys = ArrowImageKeys();
    ASSERT_EQ(keys.size(), 49);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 49);
    EXPECT_EQ(keys.mid(0, 7), (QStringList{"NRM", "ADD:L", "ADD:R", "CNG:L", "CNG:R", "DEL:L", "DEL:R"}));
    EXPECT_EQ(keys.mid(7, 4), (QStringList{"NRM:G:LTR", "NRM:G:LR", "NRM:G:LBR", "DEL:R:G:LTR"}));
    EXPECT_EQ(keys.at(27), QStringLiteral("ADD:L:G:LBR"));
    EXPECT_EQ(keys.at(28), QStringLiteral("NRM:R:LTR"));
    EXPECT_EQ(keys.at(48), QStringLiteral("ADD:L:R:LBR"));
}

TEST(SyncCodes, ClicksCycleTheDirection)
{
    struct Case
    {
        SyncDirection old;
        SyncClickButton button;
        SyncDirection next;
    };
    const Case cases[] = {
        {None, SyncClickButton::Left, L},   {L, SyncClickButton::Left, R},  {R, SyncClickButton::Left, None},
        {None, SyncClickButton::Right, L},  {L, SyncClickButton::Right, R}, {R, SyncClickButton::Right, L},
        {R, SyncClickButton::Middle, None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextDirection(c.old, c.button), c.next) << int(c.old) << " " << int(c.button);
}
