#include "core/objects/KOVRAStoredProcedures.h"

namespace {

const KOVRACollectionKind &kind()
{
    static const KOVRACollectionKind k{
        QStringLiteral("StoredProcedures"),
        QStringLiteral("Stored Procedures"),
        QStringLiteral("STOREDPROCEDURES"),
        QStringLiteral("STOREDPROCEDURE"),
        QStringLiteral(".sp"),
        QStringLiteral("SELECT so.id, so.name, su.name AS UserName FROM sysobjects so LEFT OUTER JOIN sysusers su ON "
                       "su.uid = so.uid WHERE OBJECTPROPERTY(so.id, N'IsProcedure') = 1 AND so.category <> 2 ORDER BY "
                       "so.name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND OBJECTPROPERTY(id, N'IsProcedure') = 1 AND "
                       "id = OBJECT_ID(N'#NAME#')"),
        {{QStringLiteral("CREATE"), QStringLiteral("PROC")}, {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")}},
        true};
    return k;
}

} // namespace

KOVRAStoredProcedures::KOVRAStoredProcedures() : KOVRAVersionedCollection(kind())
{}
