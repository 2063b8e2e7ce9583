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
        QStringLiteral("SELECT id, name FROM sysobjects WHERE xtype in (N'FN', N'IF', N'TF') ORDER BY name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND xtype in (N'FN', N'IF', N'TF') AND id = "
                       "OBJECT_ID(N'#NAME#')"),
        QStringLiteral("so.xtype IN (N'FN', N'IF', N'TF')"),
        {{QStringLiteral("CREATE"), QStringLiteral("FUNCTION")}},
        true};
    return k;
}

} // namespace

KOVRAUserDefinedFunctions::KOVRAUserDefinedFunctions() : KOVRAVersionedCollection(kind())
{}
