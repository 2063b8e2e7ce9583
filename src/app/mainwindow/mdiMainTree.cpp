#include "app/mainwindow/mdiMain.h"

#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRADatabase.h"

#include <QTreeWidget>

// The database tree: its nodes, the commands on them and the refresh of single nodes.

void mdiMain::expandNode(QTreeWidgetItem *node)
{
    // A node not loaded yet holds one placeholder child tagged "temp"; its level comes from the
    // database object by the node's tag and key.
    if (!m_database || node->childCount() != 1 ||
        node->child(0)->data(0, Qt::UserRole + 1).toString() != QLatin1String("temp"))
        return;
    BusyPointer busy;
    delete node->takeChild(0);
    AddDBTItems(m_database->GetItemInfo(node->data(0, Qt::UserRole + 1).toString(),
                                        node->data(0, Qt::UserRole).toString(), false, true),
                node);
}

void mdiMain::AddDBTItems(const KOVRADBTItems &items, QTreeWidgetItem *parent)
{
    for (const auto &record : items) {
        if (record->RemoveItem())
            continue;
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tvwDBT);
        node->setText(0, record->Text());
        node->setData(0, Qt::UserRole, record->Key());
        node->setData(0, Qt::UserRole + 1, record->Tag());
        node->setToolTip(0, record->ToolTipText());
        AddDBTItems(record->Children(), node);
    }
}

bool mdiMain::ExecuteTreeCommand(CommandId, const QString &)
{
    // Object and tree commands are not wired yet.
    return false;
}

void mdiMain::RefreshItem(const QString &, const QString &, RefreshTarget)
{}

void mdiMain::EditPermissions(const std::shared_ptr<KOVRAObjectItem> &)
{}
