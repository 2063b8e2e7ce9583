#include "core/model/KOVRAPermissions.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Recordset.h"

namespace {
// sp_helprotect's answer when the object (or the grantee) holds no explicit right.
constexpr qint32 kNoMatchingRows = 15330;

QString field(const Recordset &rs, const char *name)
{
    return rs.Value(QLatin1String(name)).toString();
}

// A right that sp_helprotect reports for the whole object rather than for some columns.
bool isObjectWide(const QString &column)
{
    const QString c = column.trimmed();
    return c.isEmpty() || c == QLatin1String(".") || c.compare(QLatin1String("(All+New)"), Qt::CaseInsensitive) == 0 ||
           c.compare(QLatin1String("(All)"), Qt::CaseInsensitive) == 0;
}
} // namespace

std::shared_ptr<KOVRAPermissions> KOVRAPermissions::ReadFor(std::shared_ptr<KOVRASQL> conn, const QString &objectId,
                                                            qint16 permissionMode, bool quickList, qint32 show)
{
    auto list = PrepareFor(std::move(conn), objectId, permissionMode, quickList, show);
    list->GetItemPermissions();
    return list;
}

std::shared_ptr<KOVRAPermissions> KOVRAPermissions::PrepareFor(std::shared_ptr<KOVRASQL> conn,
                                                               const QString &objectId, qint16 permissionMode,
                                                               bool quickList, qint32 show)
{
    auto list = std::make_shared<KOVRAPermissions>();
    list->SetActiveDBConnection(std::move(conn));
    list->SetDatabaseID(objectId);
    list->SetHasExecuteOnly(permissionMode == 1);
    list->SetHasExecAndRefOnly(permissionMode == 2);
    list->SetQuickList(quickList);
    list->SetShow(show);
    return list;
}

void KOVRAPermissions::Clear()
{
    m_items.Clear();
    m_roles.reset();
}

std::optional<KOVRAPermissions::ObjectName> KOVRAPermissions::readObjectName()
{
    // Only a plain object id reaches the statement; anything else names no object.
    if (!m_sql || !IsValidDBID(m_databaseID))
        return std::nullopt;
    auto rs = m_sql->OpenRecordset(
        QStringLiteral("SELECT so.name AS [ObjectName], su.name AS [OwnerName], so.xtype AS [ObjectType] FROM "
                       "sysobjects so INNER JOIN sysusers su ON so.uid = su.uid WHERE so.id = ") +
        m_databaseID);
    if (!rs || !rs->IsOpen() || rs->IsEOF())
        return std::nullopt;
    const QString owner = field(*rs, "OwnerName");
    const QString type = field(*rs, "ObjectType").trimmed().toUpper();
    return ObjectName{QuoteName(owner) + QLatin1Char('.') + QuoteName(field(*rs, "ObjectName")), owner,
                      type == QLatin1String("IF") || type == QLatin1String("TF")};
}

std::unique_ptr<Recordset> KOVRAPermissions::helpRotect(const QString &objectName, const QString &grantee)
{
    QString statement = QStringLiteral("EXECUTE sp_helprotect ") +
                        KOVRASQL::sqlFMTOUT(objectName, SqlDataType::Text, !grantee.isEmpty());
    if (!grantee.isEmpty())
        statement += KOVRASQL::sqlFMTOUT(grantee, SqlDataType::Text);
    try {
        return m_sql->OpenRecordset(statement);
    } catch (const KovraError &e) {
        if (e.nativeError() == kNoMatchingRows)
            return nullptr;
        throw;
    }
}

KOVRAPermissions::PermissionPtr KOVRAPermissions::newRecord(const QString &name, bool isRole,
                                                            const QString &owner) const
{
    auto record = std::make_shared<KOVRAPermission>();
    record->SetName(name);
    record->SetIsRole(isRole);
    record->SetIsOwner(name.compare(owner, Qt::CaseInsensitive) == 0);
    record->SetHasExecuteOnly(m_hasExecuteOnly);
    record->SetHasExecAndRefOnly(m_hasExecAndRefOnly);
    return record;
}

void KOVRAPermissions::GetItemPermissions()
{
    Clear();
    const auto object = readObjectName();
    if (!object)
        return;
    // A function that returns a table is used as a table is: SQL Server refuses EXECUTE on it
    // (4606) and takes the table rights instead, whatever its kind's mode says.
    if (object->returnsTable) {
        m_hasExecuteOnly = false;
        m_hasExecAndRefOnly = false;
    }
    if (m_quickList)
        readQuickList(*object);
    else
        readFullList(*object);
}

void KOVRAPermissions::readFullList(const ObjectName &object)
{
    struct Source
    {
        const char *procedure;
        const char *idColumn;
        const char *nameColumn;
        bool roles;
    };
    QList<Source> sources;
    if (m_show != 2)
        sources << Source{"sp_helprole", "RoleID", "RoleName", true};
    if (m_show != 1)
        sources << Source{"sp_helpuser", "UserID", "UserName", false};
    for (const Source &source : sources) {
        auto rs = m_sql->OpenRecordset(QStringLiteral("EXECUTE ") + QLatin1String(source.procedure));
        if (!rs || !rs->IsOpen())
            continue;
        QString last;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const QString name = field(*rs, source.nameColumn);
            if (source.roles) {
                // public (0) and the roles created in the database; the fixed roles hold no
                // object rights.
                const qint64 id = rs->Value(QLatin1String(source.idColumn)).toLongLong();
                if (id != 0 && id < 16400)
                    continue;
            }
            // sp_helpuser answers one row per role membership, consecutive for the same user.
            if (name == last)
                continue;
            last = name;
            const PermissionPtr record = newRecord(name, source.roles, object.owner);
            if (auto rights = helpRotect(object.quoted, name)) {
                QSet<int> objectWide;
                try {
                    for (; !rights->IsEOF(); rights->MoveNext())
                        ReadProtectRow(*record, field(*rights, "Action"), field(*rights, "ProtectType"),
                                       field(*rights, "Column"), objectWide);
                } catch (const KovraError &) {
                    // A row that cannot be read adds nothing; the grantee keeps what was read.
                }
            }
            m_items.Add(name, record);
        }
    }
}

void KOVRAPermissions::readQuickList(const ObjectName &object)
{
    auto rs = helpRotect(object.quoted);
    if (!rs || !rs->IsOpen())
        return;
    PermissionPtr current;
    QSet<int> objectWide;
    auto flush = [&] {
        if (current && !m_items.Contains(current->Name()))
            m_items.Add(current->Name(), current);
    };
    for (; !rs->IsEOF(); rs->MoveNext()) {
        try {
            const QString grantee = field(*rs, "Grantee");
            const bool isRole = GranteeIsRole(grantee);
            if (!(m_show == 0 || (m_show == 1 && isRole) || (m_show == 2 && !isRole)))
                continue;
            if (!current || current->Name() != grantee) {
                flush();
                current = newRecord(grantee, isRole, object.owner);
                objectWide.clear();
            }
            ReadProtectRow(*current, field(*rs, "Action"), field(*rs, "ProtectType"), field(*rs, "Column"), objectWide);
        } catch (const KovraError &) {
            // A row that cannot be read is skipped; the others still count.
        }
    }
    flush();
}

bool KOVRAPermissions::GranteeIsRole(const QString &name)
{
    // The roles are what sp_helprole names, read once per reading of the list.
    if (!m_roles) {
        QSet<QString> roles;
        if (auto rs = m_sql->OpenRecordset(QStringLiteral("EXECUTE sp_helprole")); rs && rs->IsOpen())
            for (; !rs->IsEOF(); rs->MoveNext())
                roles.insert(field(*rs, "RoleName").toCaseFolded());
        m_roles = std::move(roles);
    }
    return m_roles->contains(name.toCaseFolded());
}

void KOVRAPermissions::ReadProtectRow(KOVRAPermission &record, const QString &Action, const QString &ProtectType,
                                      const QString &Column, QSet<int> &objectWide)
{
    const QString type = ProtectType.trimmed().toUpper();
    const QString action = Action.trimmed().toUpper();
    int right = 0;
    for (int r = KOVRAPermission::Execute; r <= KOVRAPermission::References; ++r)
        if (KOVRAPermission::RightName(r) == action)
            right = r;
    if (right == 0)
        return;
    if (!isObjectWide(Column)) {
        if (!objectWide.contains(right))
            record.SetState(right, 3);
        return;
    }
    objectWide.insert(right);
    // A grant that may be passed on is a grant too.
    const bool grantOption = type == QLatin1String("GRANT_WGO");
    const qint32 state = type == QLatin1String("GRANT") || grantOption ? 1 : type == QLatin1String("DENY") ? 2 : 0;
    record.SetState(right, state);
    record.SetGrantOption(right, grantOption);
}

QString KOVRAPermissions::BuildStatement(int right, qint32 state, const QString &objectName, const QString &granteeName,
                                         bool grantOption)
{
    static const char *const words[] = {"REVOKE ", "GRANT ", "DENY "};
    const QString rightName = KOVRAPermission::RightName(right);
    if (state < 0 || state > 2 || rightName.isEmpty())
        return QString();
    QString statement = QLatin1String(words[state]) + rightName + QStringLiteral(" ON ") + objectName +
                        QStringLiteral(" TO ") + QuoteName(granteeName);
    if (grantOption)
        statement += state == 1 ? QStringLiteral(" WITH GRANT OPTION") : QStringLiteral(" CASCADE");
    return statement;
}

QStringList KOVRAPermissions::statements(const QString &objectName, bool forSave) const
{
    QStringList out;
    for (const auto &grantee : m_items) {
        if (grantee->IsOwner() && !forSave)
            continue;
        for (int right : grantee->Rights()) {
            const qint32 state = grantee->IsOwner() ? 3 : grantee->State(right);
            const QString statement =
                BuildStatement(right, state, objectName, grantee->Name(), grantee->HasGrantOption(right));
            if (!statement.isEmpty())
                out << statement;
        }
    }
    return out;
}

QString KOVRAPermissions::CreateScript(const QString &strObjectName, const QString &strOwnerName)
{
    QString objectName;
    if (!strObjectName.isEmpty() && !strOwnerName.isEmpty()) {
        objectName = QuoteName(strOwnerName) + QLatin1Char('.') + QuoteName(strObjectName);
    } else {
        const auto object = readObjectName();
        if (!object)
            return QString();
        objectName = object->quoted;
    }
    QString script;
    for (const QString &statement : statements(objectName, false))
        script += statement + QStringLiteral("\r\n");
    return script;
}

bool KOVRAPermissions::Save()
{
    const auto object = readObjectName();
    if (!object)
        return false;
    const QStringList all = statements(object->quoted, true);
    for (int i = 0; i < all.size(); ++i) {
        try {
            m_sql->ExecuteSQL(all[i]);
        } catch (const KovraError &e) {
            throw KovraError(
                e.number(), e.source(),
                e.description() + QStringLiteral("\r\n\r\nThe statement that failed: ") + all[i] +
                    QStringLiteral("\r\nPermission statements already in effect: %1 of %2").arg(i).arg(all.size()),
                e.nativeError(), e.sqlState());
        }
    }
    return true;
}
