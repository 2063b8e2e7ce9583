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
        QStringLiteral("SELECT so.id, so.name, su.name AS UserName FROM sysobjects so LEFT OUTER JOIN sysusers su ON "
                       "su.uid = so.uid WHERE OBJECTPROPERTY(so.id, N'IsView') = 1 AND so.category <> 2 ORDER BY "
                       "so.name"),
        QStringLiteral("SELECT id FROM sysobjects WHERE category <> 2 AND OBJECTPROPERTY(id, N'IsView') = 1 AND id = "
                       "OBJECT_ID(N'#NAME#')"),
        {{QStringLiteral("CREATE"), QStringLiteral("VIEW")}},
        true};
    return k;
}

} // namespace

KOVRAViews::KOVRAViews() : KOVRAVersionedCollection(kind())
{}
