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

KOVRAObjectNonVSS::RefreshRead KOVRAObjectNonVSS::ReadRefresh() const
{
    RefreshRead read;
    const QString idLiteral = IsValidDBID(m_dbid) ? QLatin1Char(' ') + m_dbid : QStringLiteral(" NULL");
    auto rs = sql().OpenRecordset(m_dbQuery + idLiteral);
    if (rs && rs->IsOpen() && !rs->IsEOF()) {
        read.outcome = RefreshOutcome::SameId;
        read.dbid = m_dbid;
        read.name = rs->Value(QStringLiteral("name")).toString();
        read.owner = rs->Value(QStringLiteral("UserName")).toString();
        return read;
    }
    QString byName = m_dbQueryByName + KOVRASQL::sqlFMTOUT(m_name, SqlDataType::Text);
    if (!m_owner.isEmpty())
        byName += m_dbQueryByOwner + KOVRASQL::sqlFMTOUT(m_owner, SqlDataType::Text);
    auto found = sql().OpenRecordset(byName);
    if (!found || !found->IsOpen() || found->IsEOF())
        return read;
    read.outcome = RefreshOutcome::NewId;
    read.dbid = found->Value(QStringLiteral("id")).toString();
    read.name = found->Value(QStringLiteral("name")).toString();
    read.owner = found->Value(QStringLiteral("UserName")).toString();
    return read;
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectNonVSS::Refresh(bool bShowOwnerInName)
{
    return Refresh(ReadRefresh(), bShowOwnerInName);
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectNonVSS::Refresh(const RefreshRead &read, bool bShowOwnerInName)
{
    auto item = std::make_shared<KOVRADBTItem>();
    switch (read.outcome) {
    case RefreshOutcome::Gone:
        item->SetRemoveItem(true);
        break;
    case RefreshOutcome::NewId:
        item->SetKeyChanged(m_dbid);
        m_dbid = read.dbid;
        [[fallthrough]];
    case RefreshOutcome::SameId:
        m_name = read.name;
        m_owner = read.owner;
        break;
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
