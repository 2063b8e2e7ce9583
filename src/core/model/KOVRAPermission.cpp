#include "core/model/KOVRAPermission.h"

#include <QList>

bool KOVRAPermission::HasAnyPermissionSet() const
{
    for (int r = Execute; r <= References; ++r)
        if (m_states[r] != 0)
            return true;
    return false;
}

void KOVRAPermission::SetState(int right, qint32 state)
{
    if (validRight(right))
        m_states[right] = state;
}

void KOVRAPermission::SetGrantOption(int right, bool v)
{
    if (validRight(right))
        m_grantOption[right] = v;
}

QList<int> KOVRAPermission::Rights() const
{
    if (m_hasExecuteOnly)
        return {Execute};
    if (m_hasExecAndRefOnly)
        return {Execute, References};
    return {Select, Insert, Update, Delete, References};
}

QString KOVRAPermission::RightName(int right)
{
    switch (right) {
    case Execute:
        return QStringLiteral("EXECUTE");
    case Select:
        return QStringLiteral("SELECT");
    case Insert:
        return QStringLiteral("INSERT");
    case Update:
        return QStringLiteral("UPDATE");
    case Delete:
        return QStringLiteral("DELETE");
    case References:
        return QStringLiteral("REFERENCES");
    default:
        return QString();
    }
}
