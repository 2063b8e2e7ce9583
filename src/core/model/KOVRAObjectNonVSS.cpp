#include "core/model/KOVRAObjectNonVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "core/model/KOVRAIcons.h"
#include "core/model/KOVRAPermissions.h"
#include "core/model/ObjectFieldLines.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Recordset.h"

KOVRASQL &KOVRAObjectNonVSS::sql() const
{
    if (!m_sql)
        throw KovraError(KovraError::kGeneric, QStringLiteral("KOVRAObjectNonVSS"),
                         QStringLiteral("No SQL Server connection."));
    return *m_sql;
}

KOVRAFields KOVRAObjectNonVSS::GetFields()
{
    const QString id = IsValidDBID(m_dbid) ? m_dbid : QStringLiteral("NULL");
    return ReadObjectFields(sql(), m_parameterQuery1 + id + m_parameterQuery2, m_blankFieldDisplayName, true);
}

KOVRADBTItems KOVRAObjectNonVSS::GetItemInfo(bool bDisplayOwner)
{
    KOVRADBTItems lines;
    if (bDisplayOwner)
        AppendLine(lines, QStringLiteral("OWNER") + m_dbid, m_owner, QStringLiteral("OWNER"));
    AppendFieldLines(lines, m_dbid, GetFields(), m_icons);
    AppendPermissionNode(lines, m_dbid, m_icons);
    return lines;
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectNonVSS::Refresh(bool bShowOwnerInName)
{
    auto item = std::make_shared<KOVRADBTItem>();
    const QString idLiteral = IsValidDBID(m_dbid) ? QLatin1Char(' ') + m_dbid : QStringLiteral(" NULL");
    auto rs = sql().OpenRecordset(m_dbQuery + idLiteral);
    if (rs && rs->IsOpen() && !rs->IsEOF()) {
        m_name = rs->Value(QStringLiteral("name")).toString();
        m_owner = rs->Value(QStringLiteral("UserName")).toString();
    } else {
        QString byName = m_dbQueryByName + KOVRASQL::sqlFMTOUT(m_name, SqlDataType::Text);
        if (!m_owner.isEmpty())
            byName += m_dbQueryByOwner + KOVRASQL::sqlFMTOUT(m_owner, SqlDataType::Text);
        auto found = sql().OpenRecordset(byName);
        if (!found || !found->IsOpen() || found->IsEOF()) {
            item->SetRemoveItem(true);
        } else {
            item->SetKeyChanged(m_dbid);
            m_dbid = found->Value(QStringLiteral("id")).toString();
            m_name = found->Value(QStringLiteral("name")).toString();
            m_owner = found->Value(QStringLiteral("UserName")).toString();
        }
    }
    item->SetTag(m_objectType);
    item->SetKey(QStringLiteral("I") + m_dbid);
    if (m_icons)
        item->SetImageName(m_icons->Item(m_iconToUse)->Name());
    item->SetText(bShowOwnerInName && !m_owner.isEmpty() ? m_owner + QLatin1Char('.') + m_name : m_name);
    return item;
}

KOVRAContextMenu KOVRAObjectNonVSS::GetContextMenu() const
{
    KOVRAContextMenu menu;
    menu.EditPermissions = m_hasPermissions;
    return menu;
}

std::shared_ptr<KOVRAPermissions> KOVRAObjectNonVSS::GetPermissions(bool bOnlyShowSetPermissions, qint32 ListFilter)
{
    if (!m_hasPermissions)
        return std::make_shared<KOVRAPermissions>();
    return KOVRAPermissions::ReadFor(m_sql, m_dbid, m_permissionMode, bOnlyShowSetPermissions, ListFilter);
}

std::shared_ptr<KOVRAPermissions> KOVRAObjectNonVSS::PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter)
{
    if (!m_hasPermissions)
        return std::make_shared<KOVRAPermissions>();
    return KOVRAPermissions::PrepareFor(m_sql, m_dbid, m_permissionMode, bOnlyShowSetPermissions, ListFilter);
}
