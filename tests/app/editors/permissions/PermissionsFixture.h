#pragma once

#include "core/common/SqlQuoting.h"
#include "core/model/KOVRAPermissions.h"
#include "core/objects/ObjectOperationsFixture.h"

// The object-model project with a paired stored procedure dbo.P, a table-like view dbo.V, the
// role sales and the users ben and carl, none of them holding a right yet.
class PermissionsFixture : public ObjectOperationsFixture
{
protected:
    void SetUp() override
    {
        ObjectOperationsFixture::SetUp();
        m_procedure = storedProcedure(QStringLiteral("P"), QStringLiteral("SELECT 1 AS one"));
        exec(QStringLiteral("CREATE ROLE sales"));
        exec(QStringLiteral("CREATE USER ben WITHOUT LOGIN"));
        exec(QStringLiteral("CREATE USER carl WITHOUT LOGIN"));
        m_ui->clear();
    }

    // "Grant EXECUTE", "Deny SELECT", ... of a grantee on an object, as sp_helprotect reports them.
    QStringList protectRows(const QString &object, const QString &grantee)
    {
        QStringList out;
        try {
            auto rs = m_sql->OpenRecordset(
                QStringLiteral("EXECUTE sp_helprotect %1, %2").arg(QuoteLiteral(object), QuoteLiteral(grantee)));
            for (; rs && !rs->IsEOF(); rs->MoveNext())
                out << rs->Value(QStringLiteral("ProtectType")).toString().trimmed() + QLatin1Char(' ') +
                           rs->Value(QStringLiteral("Action")).toString().trimmed();
        } catch (const KovraError &) {
            // sp_helprotect reports "no matching rows" as an error
        }
        out.sort();
        return out;
    }

    std::shared_ptr<KOVRAVersionedItem> m_procedure;
};
