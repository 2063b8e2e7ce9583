#include "core/docgen/DocGenModelReader.h"

#include "core/database/KOVRAObjectSource.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "platform/base/KovraError.h"

namespace DocGenModelReader {

QList<DocGenKind> Kinds(const KOVRAObjectSource &database)
{
    QList<DocGenKind> kinds;
    for (const auto &item : database.GetItemsForDocGen())
        kinds << DocGenKind{item->Key(), item->Text(), item->Text(), {}};
    return kinds;
}

void LoadObjects(KOVRAObjectSource &database, DocGenKind &kind, int kindIndex, OperationNotices &notices)
{
    kind.Objects.clear();
    const auto collection = database.GetObjectObjects(kind.Key, notices);
    const auto versioned = std::dynamic_pointer_cast<KOVRAVersionedCollection>(collection);
    if (!versioned)
        throw KovraError(KovraError::kGeneric, QStringLiteral("DocGenModelReader"),
                         QStringLiteral("The object kind \"%1\" cannot be documented.").arg(kind.Key));
    kind.ObjectDisplayName = versioned->ObjectDisplayName();
    for (const auto &item : *versioned) {
        auto object = std::make_shared<DocGenObject>();
        object->Name = item->Name();
        object->Owner = item->Owner();
        object->ObjectDisplayName = item->ObjectDisplayName();
        object->DocumentMiddleName = item->DocumentMiddleName();
        object->KindIndex = kindIndex;
        object->Source = item;
        kind.Objects << object;
    }
}

void LoadDetails(DocGenObject &object, bool includeOwnerNames)
{
    if (object.DetailsLoaded)
        return;
    const auto item = std::dynamic_pointer_cast<KOVRAVersionedItem>(object.Source);
    if (!item)
        return;
    object.Description = item->Description();
    object.Fields.clear();
    for (const auto &line :
         item->GetItemInfo({.bDisplayOwner = includeOwnerNames, .bOnlyFields = true, .bIncludeNullable = false})) {
        const auto type = line->Children().FirstChild();
        object.Fields << DocGenField{line->Text(), type ? type->Text() : QString()};
    }
    object.DetailsLoaded = true;
}

} // namespace DocGenModelReader
