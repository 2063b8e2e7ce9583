#include "core/objects/KOVRAUserDefinedFunctions.h"

namespace {

const KOVRACollectionKind &kind()
{
    static const KOVRACollectionKind k{
        QStringLiteral("UserDefinedFunctions"),
        QStringLiteral("User Defined Functions"),
        QStringLiteral("USERDEFINEDFUNCTIONS"),
        QStringLiteral("USERDEFINEDFUNCTION"),
        QStringLiteral(".udf"),
        QStringLiteral("SELECT so.id, so.name, su.name AS UserName FROM sysobjects so LEFT OUTER JOIN sysusers su ON "
                       "su.uid = so.uid WHERE so.xtype in (N'FN', N'IF', N'TF') ORDER BY so.name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND xtype in (N'FN', N'IF', N'TF') AND id = "
                       "OBJECT_ID(N'#NAME#')"),
        {{QStringLiteral("CREATE"), QStringLiteral("FUNCTION")}},
        true};
    return k;
}

} // namespace

KOVRAUserDefinedFunctions::KOVRAUserDefinedFunctions() : KOVRAVersionedCollection(kind())
{}
