#include "core/objects/KOVRAViews.h"

namespace {

const KOVRACollectionKind &kind()
{
    static const KOVRACollectionKind k{
        QStringLiteral("Views"),
        QStringLiteral("Views"),
        QStringLiteral("VIEWS"),
        QStringLiteral("VIEW"),
        QStringLiteral(".vw"),
        QStringLiteral(
            "SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsView') = 1 AND category <> 2 ORDER BY name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND OBJECTPROPERTY(id, N'IsView') = 1 AND id = "
                       "OBJECT_ID(N'#NAME#')"),
        QStringLiteral("so.xtype = N'V'"),
        {{QStringLiteral("CREATE"), QStringLiteral("VIEW")}},
        true};
    return k;
}

} // namespace

KOVRAViews::KOVRAViews() : KOVRAVersionedCollection(kind())
{}
