#include "core/sync/SyncTexts.h"

#include "core/common/SqlQuoting.h"
#include "core/common/modParser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/objects/KOVRAVersionedCollection.h"

#include <exception>

void SyncTexts::read(const KOVRAVersionedCollection &collection,
                     const QList<std::shared_ptr<KOVRAVersionedItem>> &items)
{
    clear();
    for (const auto &item : items) {
        if (item->InSQL() && item->InVSS() && item->ActiveDBConnection() && item->ActiveVSSConnection()) {
            m_sql = item->ActiveDBConnection();
            m_vss = item->ActiveVSSConnection();
            break;
        }
    }
    if (!m_sql || !m_vss)
        return;
    try {
        m_storeTexts = m_vss->LatestTexts(collection.Extension());
        m_sqlTexts = m_sql->GetObjectTexts(collection.OwnerCondition());
        m_ready = true;
    } catch (const std::exception &) {
        // The objects' own reads report whatever is wrong, as they always did.
        clear();
    }
}

void SyncTexts::clear()
{
    m_sqlTexts.clear();
    m_storeTexts.clear();
    m_sql.reset();
    m_vss.reset();
    m_ready = false;
}

bool SyncTexts::differ(KOVRAVersionedItem &item, OperationNotices &notices) const
{
    if (!m_ready || item.ActiveDBConnection() != m_sql || item.ActiveVSSConnection() != m_vss ||
        !IsValidDBID(item.DBID()))
        return item.SQLAndVSSDiffer(&notices);
    const QString itemName = item.DBID() + item.FileExtension();
    const auto stored = m_storeTexts.constFind(itemName);
    if (stored == m_storeTexts.constEnd())
        return item.SQLAndVSSDiffer(&notices);
    // The store's text first, then the database's, as the object reads them.
    const QString storeText =
        NotedOr(notices, QString(), [&] { return m_vss->LatestItemContent(itemName, *stored); });
    const auto live = m_sqlTexts.constFind(item.DBID().toLongLong());
    const QString sqlText = live != m_sqlTexts.constEnd() ? *live : m_sql->GetObjectText(item.DBID());
    return !CompareSQLText(storeText, sqlText, /*bTrimStart=*/true, /*bTrimEnd=*/true);
}
