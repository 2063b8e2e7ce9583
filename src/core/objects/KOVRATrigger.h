#pragma once

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedItem.h"

// One trigger of the open database. Beside the versioned item's members it knows its table
// (ParentTableDBID, "" while unknown), lists the statements that fire it instead of fields, and
// looks its table up after the first check-in that created it.
class KOVRATrigger : public KOVRAVersionedItem
{
public:
    KOVRATrigger() : KOVRAVersionedItem(KOVRAItemKind::Trigger()) {}

    const QString &ParentTableDBID() const { return m_parentTableDBID; }
    void SetParentTableDBID(const QString &v) { m_parentTableDBID = v; }

    // Always empty: a trigger has no fields.
    KOVRAFields GetFields(bool bIncludeNullable = true) override;
    // An OWNER line (with bDisplayOwner and not bOnlyFields), then one node per statement that
    // fires the trigger: INSERT, UPDATE, DELETE.
    KOVRADBTItems GetItemInfo(const ItemInfoOptions &options = {}) override;
    OperationOutcome CheckIn(const QString &strContent, const QString &strComment = QString()) override;
    OperationOutcome AfterCheckInNew(const CreatedObject &created, const QString &strContent) override;

private:
    // Reads the id of the table the newly created trigger's text names. A stored text that cannot
    // be read is added to notices, and the text checked in is read instead.
    void readParentTable(const QString &strContent, OperationNotices &notices);
    QString m_parentTableDBID;
};
