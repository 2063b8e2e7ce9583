#pragma once

#include "core/model/KOVRADBTItem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KOVRADBTItem;

// The database tree as an item model. It holds no objects of its own: each level comes from the
// database object by the parent node's tag and key (the loader), and is fetched the first time the
// node is expanded. A node whose level was never loaded has no rows yet but reports children; the
// records' placeholder children ("temp" tag) are not shown as rows.
//
// Keys are unique in the tree (the database object makes them so); an empty key is allowed.
class DatabaseTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole,
        TagRole,
        ImageNameRole,
    };

    // The records of a node's level, for its tag and key; nothing when the user stopped the load
    // (the node then stays unloaded).
    using Loader = std::function<std::optional<KOVRADBTItems>(const QString &tag, const QString &key)>;
    // The icon of an image name; called once per name.
    using IconSource = std::function<QIcon(const QString &imageName)>;

    // Starts the load of a node's level as a job and answers true; false when the loader reads the
    // level at once. A started job ends in finishLevel or stopLevel.
    using LevelStarter = std::function<bool(const QModelIndex &node)>;

    DatabaseTreeModel(Loader loader, IconSource icons, QObject *parent = nullptr);
    ~DatabaseTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // The lazy load of a node never loaded; nothing while a fill runs (the fill loads the levels it
    // expands itself), nothing for a loaded node and nothing while the node's level job runs. The
    // level starter goes first; a failure to start is reported to the user, and the node stays
    // unloaded.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Adds the records (those not marked for removal) as the last children of parent, or as roots
    // for an invalid parent, with their child records. A node whose key is in expandedKeys (or
    // whose record asks for it) gets its own level loaded at once and is appended to toExpand, so
    // the view can expand it. Placeholder records ("temp" tag) leave their parent unloaded.
    void AddDBTItems(const KOVRADBTItems &items, const QModelIndex &parent, const QSet<QString> &expandedKeys,
                     QList<QPersistentModelIndex> *toExpand);
    // Loads the level of a node never loaded; with expandedKeys, deeper levels as AddDBTItems does.
    void loadLevel(const QModelIndex &node, const QSet<QString> &expandedKeys = {},
                   QList<QPersistentModelIndex> *toExpand = nullptr);
    void setLevelStarter(LevelStarter starter) { m_levelStarter = std::move(starter); }
    // Whether a job loads the node's level.
    bool isLoading(const QModelIndex &node) const;
    // The end of a level job: the records become the node's level (a node no longer unloaded, or
    // no longer there, takes nothing), or the node stays unloaded.
    void finishLevel(const QModelIndex &node, const KOVRADBTItems &records);
    void stopLevel(const QModelIndex &node);
    // The records become the level of a node not loaded, with deeper levels as AddDBTItems loads
    // them (the end of a refresh's level job).
    void replaceLevel(const QModelIndex &node, const KOVRADBTItems &records, const QSet<QString> &expandedKeys,
                      QList<QPersistentModelIndex> *toExpand);
    // True while a fill runs; set by FillScope.
    bool fillingTree() const { return m_filling > 0; }

    // Whether the user stopped the last load of this node's level; answers once. Until then the
    // node is not fetched again, so a stopped load is not restarted by the same expansion.
    bool takeStopped(const QModelIndex &node);

    // Whether the node's level was loaded (a leaf counts as loaded).
    bool isLoaded(const QModelIndex &node) const;
    void clear();
    void removeChildren(const QModelIndex &node);
    void removeNode(const QModelIndex &node);
    // Takes text, key, tag and image from the record.
    void updateNode(const QModelIndex &node, const KOVRADBTItem &record);
    // Marks a loaded node as not loaded (its rows removed), so the next fetch reloads it.
    void unload(const QModelIndex &node);

    // The first node, in tree order, with exactly this tag and key.
    QModelIndex findNode(const QString &tag, const QString &key) const;
    // Every node in tree order (parents before children).
    QList<QModelIndex> allNodes() const;
    // Sorts the roots by text.
    void sortRoots();

    QString key(const QModelIndex &node) const { return data(node, KeyRole).toString(); }
    QString tag(const QModelIndex &node) const { return data(node, TagRole).toString(); }
    QString text(const QModelIndex &node) const { return data(node, Qt::DisplayRole).toString(); }

    // The text a drag of the node carries: a table's column list (with dragSubnodes and the table
    // expanded once), else the node's text.
    QString dragText(const QModelIndex &node, bool dragSubnodes) const;
    void setDragSubnodes(bool on) { m_dragSubnodes = on; }

    // While alive, the model counts as filling: lazy loads wait, and the count always drops again,
    // whatever the fill throws.
    class FillScope
    {
    public:
        explicit FillScope(DatabaseTreeModel &model) : m_model(model) { ++m_model.m_filling; }
        ~FillScope() { --m_model.m_filling; }
        FillScope(const FillScope &) = delete;
        FillScope &operator=(const FillScope &) = delete;

    private:
        DatabaseTreeModel &m_model;
    };

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    void appendRecords(Node *parent, const KOVRADBTItems &items, std::vector<std::unique_ptr<Node>> &out);
    void expandKeyed(Node *node, const QSet<QString> &expandedKeys, QList<QPersistentModelIndex> *toExpand);
    QIcon iconFor(const QString &imageName) const;

    Loader m_loader;
    LevelStarter m_levelStarter;
    IconSource m_iconSource;
    mutable QHash<QString, QIcon> m_icons;
    std::unique_ptr<Node> m_root;
    int m_filling = 0;
    QPersistentModelIndex m_stopped;
    bool m_dragSubnodes = false;
};
