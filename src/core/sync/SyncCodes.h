#pragma once

#include "core/model/SyncLocation.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where an object exists on one side only, or on both with different texts.
enum class SyncProblemKind : int {
    SQLOnly = 1,
    VSSOnly = 2,
    TextsDiffer = 3,
};

// Which side the user wants to change for a row.
enum class SyncDirection : int {
    None = 0,
    MakeSQLLikeVSS = 1, // "L": the SQL Server side (the left columns) changes
    MakeVSSLikeSQL = 2, // "R": the version-store side (the right columns) changes
};

// The action a row's kind and direction stand for.
enum class SyncActionCode : int {
    None,      // "NRM"
    AddToSQL,  // "ADD:L"
    AddToVSS,  // "ADD:R"
    ChangeSQL, // "CNG:L"
    ChangeVSS, // "CNG:R"
    DropSQL,   // "DEL:L"
    RemoveVSS, // "DEL:R"
};

// A row's place in a block of consecutive rows with the same kind and direction.
enum class SyncBlockPosition : int {
    None = 0,
    First = 1,
    Inner = 2,
    Last = 3,
};

SyncActionCode GetActionCode(SyncDirection direction, SyncProblemKind kind);
// "NRM", "ADD:L", "ADD:R", "CNG:L", "CNG:R", "DEL:L" or "DEL:R".
QString ActionCodeText(SyncActionCode code);
// The action a code text names; SyncActionCode::None for anything else.
SyncActionCode ActionCodeFromText(const QString &text);
// The direction an image key or a bare action code stands for: None for "NRM", else by its second
// part ("L" or "R").
SyncDirection DirectionOfKey(const QString &key);

// "L" for MakeSQLLikeVSS, "R" for MakeVSSLikeSQL, "" for None.
QString GetDirectionSide(SyncDirection direction);
// ":R" for MakeSQLLikeVSS, ":G" for MakeVSSLikeSQL, "" for None.
QString GetDirectionColour(SyncDirection direction);
// ":LTR", ":LR", ":LBR" for first, inner and last rows; "" outside a block.
QString GetBlockSuffix(SyncBlockPosition position);
// The arrow image key of a row: "NRM" without action, the bare action code outside a block, else
// the code with its colour and block parts ("CNG:L:R:LTR").
QString GetImageKey(SyncProblemKind kind, SyncDirection direction, SyncBlockPosition position);
// The 49 image keys of the arrow strip, in their fixed order.
QStringList ArrowImageKeys();

// The location an action changes and whether it adds, changes or removes there.
SyncLocation ActionLocation(SyncActionCode code);

// The direction a click gives a row that had old: the left (or middle) button cycles none ->
// SQL like store -> store like SQL -> none; the right button never returns to none.
enum class SyncClickButton {
    Left,
    Right,
    Middle,
};
SyncDirection NextDirection(SyncDirection old, SyncClickButton button);
