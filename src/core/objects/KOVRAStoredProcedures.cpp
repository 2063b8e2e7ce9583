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
        QStringLiteral("SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsProcedure') = 1 AND category <> 2 "
                       "ORDER BY name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND OBJECTPROPERTY(id, N'IsProcedure') = 1 AND "
                       "id = OBJECT_ID(N'#NAME#')"),
        QStringLiteral("so.xtype IN (N'P', N'X', N'RF', N'PC')"),
        {{QStringLiteral("CREATE"), QStringLiteral("PROC")}, {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")}},
        true};
    return k;
}

} // namespace

KOVRAStoredProcedures::KOVRAStoredProcedures() : KOVRAVersionedCollection(kind())
{}
