#pragma once

#include "platform/versionstore/VssItem.h"

#include <QDateTime>
#include <QString>

// One entry of an item's history. VSSItem() is the item as it was at this version: its name then,
// and Get() fetches this version's text.
class VssVersion
{
public:
    struct Data
    {
        int number = 0;
        QString userName;
        QString action;
        QDateTime date;
        QString comment;
        QString label;
        QString labelComment;
    };
    VssVersion(Data data, VssItem item) : m_data(std::move(data)), m_item(std::move(item)) {}

    int VersionNumber() const { return m_data.number; }
    const QString &Username() const { return m_data.userName; }
    // "Created", "Checked in", "Label ..." for a label, and for projects "Added", "Deleted",
    // "Recovered" and "Renamed" lines naming the child.
    const QString &Action() const { return m_data.action; }
    const QDateTime &Date() const { return m_data.date; }
    const QString &Comment() const { return m_data.comment; }
    const QString &Label() const { return m_data.label; }
    const QString &LabelComment() const { return m_data.labelComment; }
    const VssItem &VSSItem() const { return m_item; }

private:
    Data m_data;
    VssItem m_item;
};
