#include "core/objects/KOVRATable.h"

#include "core/model/ObjectFieldLines.h"
#include "core/objects/KOVRAItemKind.h"

KOVRATable::KOVRATable()
{
    m_object.SetObjectType(QStringLiteral("Table"));
    m_object.SetObjectDisplayName(QStringLiteral("Table"));
    m_object.SetIconToUse(QStringLiteral("TABLE"));
    m_object.SetParameterQuery1(kColumnQuery1);
    m_object.SetParameterQuery2(kColumnQuery2);
    const QString select = QStringLiteral("SELECT so.id, so.name, su.name AS [UserName] FROM sysobjects so INNER JOIN "
                                          "sysusers su ON so.uid = su.uid WHERE ");
    m_object.SetDBQuery(select + QStringLiteral("so.id = "));
    m_object.SetDBQueryByName(select + QStringLiteral("OBJECTPROPERTY(so.id, N'IsUserTable') = 1 AND so.name = "));
    m_object.SetDBQueryByOwner(QStringLiteral(" AND su.name = "));
}

KOVRAFields KOVRATable::GetFields(bool)
{
    return m_object.GetFields();
}

KOVRADBTItems KOVRATable::GetItemInfo(const ItemInfoOptions &options)
{
    KOVRADBTItems lines = m_object.GetItemInfo(options.bDisplayOwner);
    // A table made outside a set of collections has no descriptor and so no folder.
    if (!m_triggersInfo)
        return lines;
    AppendExpandableNode(lines, QStringLiteral("T") + DBID(), m_triggersInfo->ObjectDisplayName(),
                         m_triggersInfo->Icon(), m_triggersInfo->ObjectType());
    return lines;
}

KOVRAContextMenu KOVRATable::GetContextMenu(bool)
{
    return m_object.GetContextMenu();
}
