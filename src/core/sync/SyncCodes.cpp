#include "core/sync/SyncCodes.h"

SyncActionCode GetActionCode(SyncDirection direction, SyncProblemKind kind)
{
    if (direction == SyncDirection::None)
        return SyncActionCode::None;
    const bool left = direction == SyncDirection::MakeSQLLikeVSS;
    switch (kind) {
    case SyncProblemKind::SQLOnly:
        return left ? SyncActionCode::DropSQL : SyncActionCode::AddToVSS;
    case SyncProblemKind::VSSOnly:
        return left ? SyncActionCode::AddToSQL : SyncActionCode::RemoveVSS;
    case SyncProblemKind::TextsDiffer:
        return left ? SyncActionCode::ChangeSQL : SyncActionCode::ChangeVSS;
    }
    return SyncActionCode::None;
}

QString ActionCodeText(SyncActionCode code)
{
    switch (code) {
    case SyncActionCode::None:
        return QStringLiteral("NRM");
    case SyncActionCode::AddToSQL:
        return QStringLiteral("ADD:L");
    case SyncActionCode::AddToVSS:
        return QStringLiteral("ADD:R");
    case SyncActionCode::ChangeSQL:
        return QStringLiteral("CNG:L");
    case SyncActionCode::ChangeVSS:
        return QStringLiteral("CNG:R");
    case SyncActionCode::DropSQL:
        return QStringLiteral("DEL:L");
    case SyncActionCode::RemoveVSS:
        return QStringLiteral("DEL:R");
    }
    return QStringLiteral("NRM");
}

SyncActionCode ActionCodeFromText(const QString &text)
{
    for (SyncActionCode code : {SyncActionCode::AddToSQL, SyncActionCode::AddToVSS, SyncActionCode::ChangeSQL,
                                SyncActionCode::ChangeVSS, SyncActionCode::DropSQL, SyncActionCode::RemoveVSS})
        if (ActionCodeText(code) == text)
            return code;
    return SyncActionCode::None;
}

SyncDirection DirectionOfKey(const QString &key)
{
    if (key == QLatin1String("NRM"))
        return SyncDirection::None;
    return key.section(QLatin1Char(':'), 1, 1) == QLatin1String("L") ? SyncDirection::MakeSQLLikeVSS
                                                                     : SyncDirection::MakeVSSLikeSQL;
}

QString GetDirectionSide(SyncDirection direction)
{
    switch (direction) {
    case SyncDirection::MakeSQLLikeVSS:
        return QStringLiteral("L");
    case SyncDirection::MakeVSSLikeSQL:
        return QStringLiteral("R");
    case SyncDirection::None:
        break;
    }
    return QString();
}

QString GetDirectionColour(SyncDirection direction)
{
    switch (direction) {
    case SyncDirection::MakeSQLLikeVSS:
        return QStringLiteral(":R");
    case SyncDirection::MakeVSSLikeSQL:
        return QStringLiteral(":G");
    case SyncDirection::None:
        break;
    }
    return QString();
}

QString GetBlockSuffix(SyncBlockPosition position)
{
    switch (position) {
    case SyncBlockPosition::First:
        return QStringLiteral(":LTR");
    case SyncBlockPosition::Inner:
        return QStringLiteral(":LR");
    case SyncBlockPosition::Last:
        return QStringLiteral(":LBR");
    case SyncBlockPosition::None:
        break;
    }
    return QString();
}

QString GetImageKey(SyncProblemKind kind, SyncDirection direction, SyncBlockPosition position)
{
    if (direction == SyncDirection::None)
        return QStringLiteral("NRM");
    const QString code = ActionCodeText(GetActionCode(direction, kind));
    if (position == SyncBlockPosition::None)
        return code;
    return code + GetDirectionColour(direction) + GetBlockSuffix(position);
}

QStringList ArrowImageKeys()
{
    QStringList keys{QStringLiteral("NRM"),   QStringLiteral("ADD:L"), QStringLiteral("ADD:R"), QStringLiteral("CNG:L"),
                     QStringLiteral("CNG:R"), QStringLiteral("DEL:L"), QStringLiteral("DEL:R")};
    const QStringList stems{QStringLiteral("NRM"),   QStringLiteral("DEL:R"), QStringLiteral("DEL:L"),
                            QStringLiteral("CNG:R"), QStringLiteral("CNG:L"), QStringLiteral("ADD:R"),
                            QStringLiteral("ADD:L")};
    for (const QString &colour : {QStringLiteral(":G"), QStringLiteral(":R")})
        for (const QString &stem : stems)
            for (const QString &piece : {QStringLiteral(":LTR"), QStringLiteral(":LR"), QStringLiteral(":LBR")})
                keys << stem + colour + piece;
    return keys;
}

SyncLocation ActionLocation(SyncActionCode code)
{
    switch (code) {
    case SyncActionCode::AddToSQL:
    case SyncActionCode::ChangeSQL:
    case SyncActionCode::DropSQL:
        return SyncLocation::SQLServer;
    default:
        return SyncLocation::VersionStore;
    }
}

SyncDirection NextDirection(SyncDirection old, SyncClickButton button)
{
    switch (old) {
    case SyncDirection::None:
        return SyncDirection::MakeSQLLikeVSS;
    case SyncDirection::MakeSQLLikeVSS:
        return SyncDirection::MakeVSSLikeSQL;
    case SyncDirection::MakeVSSLikeSQL:
        return button == SyncClickButton::Right ? SyncDirection::MakeSQLLikeVSS : SyncDirection::None;
    }
    return SyncDirection::None;
}
