#include "core/model/KOVRADescription.h"

#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"

QString KOVRADescription::Description() const
{
    if (m_vssItemName.isEmpty() || !m_vss)
        return QString();
    // A missing item reads as "", as does any other failure.
    const QString content = answerOr(QString(), [&] { return m_vss->ItemText(itemName()); });
    // Only blanks count for emptiness; line breaks are content.
    qsizetype first = 0;
    while (first < content.size() && content.at(first) == QLatin1Char(' '))
        ++first;
    return first == content.size() ? QString() : content;
}

void KOVRADescription::SetDescription(const QString &text)
{
    const QString value = text.isEmpty() ? QStringLiteral(" ") : text;
    if (m_vssItemName.isEmpty() || !m_vss)
        return;
    if (m_vss->ItemExists(itemName())) {
        if (answerOr(false, [&] { return m_vss->CheckOut(itemName()); }))
            answerOr(false, [&] { return m_vss->CheckIn(itemName(), value); });
        return;
    }
    // A text of blanks alone creates no item.
    for (QChar c : value) {
        if (c != QLatin1Char(' ')) {
            answerOr(false, [&] { return m_vss->AddItem(itemName(), value); });
            return;
        }
    }
}

bool KOVRADescription::Rename(const QString &NewItemName, OperationNotices &notices)
{
    if (!m_vss)
        return false;
    if (!NotedOr(notices, false, [&] {
            return m_vss->RenameItem(itemName(), NewItemName + QStringLiteral(".desc"), {.ItemMayNotExist = true});
        }))
        return false;
    m_vssItemName = NewItemName;
    return true;
}
