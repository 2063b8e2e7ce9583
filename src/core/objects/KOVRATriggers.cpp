#include "core/objects/KOVRATriggers.h"

#include "core/connections/KOVRASQL.h"
#include "core/model/KOVRAIcons.h"
#include "platform/dataaccess/Recordset.h"

namespace {

const KOVRACollectionKind &kind()
{
    static const KOVRACollectionKind k{
        QStringLiteral("Triggers"),
        QStringLiteral("Triggers"),
        QStringLiteral("TRIGGERS"),
        QStringLiteral("TRIGGER"),
        QStringLiteral(".trg"),
        QStringLiteral("SELECT id, name, parent_obj FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsTrigger') = 1 AND "
                       "category <> 2 ORDER BY name"),
        QStringLiteral(
            "SELECT id FROM sysobjects WHERE category <> 2 AND OBJECTPROPERTY(id, N'IsTrigger') = 1 AND id = "
            "OBJECT_ID(N'#NAME#')"),
        QStringLiteral("so.xtype = N'TR'"),
        {{QStringLiteral("CREATE"), QStringLiteral("TRIGGER")}},
        false};
    return k;
}

} // namespace

KOVRATriggers::KOVRATriggers() : KOVRAVersionedCollection(kind())
{}

void KOVRATriggers::applyListRow(KOVRAVersionedItem &item, const Recordset &row) const
{
    static_cast<KOVRATrigger &>(item).SetParentTableDBID(row.Value(QStringLiteral("parent_obj")).toString());
}

void KOVRATriggers::adoptState(KOVRAVersionedItem &held, const KOVRAVersionedItem &loaded) const
{
    KOVRAVersionedCollection::adoptState(held, loaded);
    static_cast<KOVRATrigger &>(held).SetParentTableDBID(static_cast<const KOVRATrigger &>(loaded).ParentTableDBID());
}

bool KOVRATriggers::belongsTo(const KOVRAVersionedItem &item, const KOVRAObjectItem *parent) const
{
    return !parent || static_cast<const KOVRATrigger &>(item).ParentTableDBID() == parent->DBID();
}

QString KOVRATriggers::deletedTextSuffix(const QString &deletedText) const
{
    const QString table = KOVRASQL::ExtractTableNameFromTrigger(deletedText, kind().CreatePhrases);
    return table.isEmpty() ? QString() : QStringLiteral(" on ") + table;
}

void KOVRATriggers::LoadIcons()
{
    KOVRAVersionedCollection::LoadIcons();
    for (const char *statement : {"TRIGGER:INSERT", "TRIGGER:UPDATE", "TRIGGER:DELETE"})
        m_icons->Add(QLatin1String(statement));
}
