#include "platform/versionstore/VssSession.h"

#include "platform/base/Clock.h"
#include "platform/versionstore/ItemName.h"
#include "platform/versionstore/StoreSchema.h"
#include "platform/versionstore/VssError.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {
// The row columns every item read answers, in the order readRow expects.
#define ITEM_COLUMNS "i.id, i.parent_id, i.name, i.type, i.deleted, i.latest "

// The GLOB pattern of every key that ends with the key of ending: "*" and the key, its own
// wildcard characters each in brackets.
QString keyEndingPattern(const QString &ending)
{
    QString pattern = QStringLiteral("*");
    for (const QChar c : ItemName::key(ending)) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

// A check-out as the holder queries read it: its sequence number, item, user and user name.
struct Holder
{
    qint64 seq;
    qint64 itemId;
    qint64 userId;
    QString name;
};

// Every check-out the query answers, in the order they were taken. They are put in order here
// rather than by an ORDER BY: they are a handful of rows, and the store would set up a sorter, with
// a buffer of its own, for every query.
QList<Holder> readHolders(StoreStatement &q)
{
    QList<Holder> holders;
    while (q.step())
        holders.append(Holder{q.integer(0), q.integer(1), q.integer(2), q.text(3)});
    std::sort(holders.begin(), holders.end(), [](const Holder &a, const Holder &b) { return a.seq < b.seq; });
    return holders;
}

// The check-outs of the project's children, by item, in the order they were taken.
QHash<qint64, QList<Holder>> childHolders(StoreConnection &db, qint64 projectId)
{
    // The holders of all children in one query rather than one per item, read first so that each
    // row goes out whole as it is read. The store's check-outs are few beside a project's items,
    // so the query reads them all and looks up each one's item, instead of looking for a
    // check-out under each of the project's items (the unary plus keeps the planner from walking
    // the project's index).
    QHash<qint64, QList<Holder>> holders;
    auto q = db.query("SELECT c.seq, c.item_id, c.user_id, u.name FROM checkouts c JOIN items i ON i.id = "
                         "c.item_id JOIN users u ON u.id = c.user_id WHERE +i.parent_id = ?1");
    q.bind(1, projectId);
    for (Holder &h : readHolders(q))
        holders[h.itemId].append(std::move(h));
    return holders;
}

VssSession::Row readRow(const StoreStatement &q)
{
    VssSession::Row r;
    r.id = q.integer(0);
    r.parentId = q.integer(1);
    r.name = q.text(2);
    r.type = int(q.integer(3));
    r.deleted = q.integer(4) != 0;
    r.latestVersion = int(q.integer(5));
    return r;
}
} // namespace

void VssSession::addHolder(Row &row, qint64 userId, const QString &name) const
{
    row.holders.append(name);
    if (userId == m_userId)
        row.checkoutState = CheckoutState::Mine;
    else if (row.checkoutState == CheckoutState::Free)
        row.checkoutState = CheckoutState::Others;
}

VssSession::VssSession(const QString &iniPath, const StoreIni &ini, const QString &userName, const QString &password)
    : m_iniPath(iniPath), m_db(StoreConnection::open(ini, password, userName))
{}

bool VssSession::multipleCheckouts()
{
    auto q = m_db->query("SELECT value FROM settings WHERE key = 'multiple_checkouts'");
    return q.step() && q.text(0) == QLatin1String("1");
}

qint64 VssSession::now()
{
    return Clock::current().now().toSecsSinceEpoch();
}

VssSession::Row VssSession::load(qint64 id)
{
    Row row;
    {
        auto q = m_db->query("SELECT " ITEM_COLUMNS "FROM items i WHERE i.id = ?1");
        q.bind(1, id);
        if (!q.step())
            VssError::raise(VssError::kNotFound, QStringLiteral("The item no longer exists in the version store"));
        row = readRow(q);
    }
    addHolders(row);
    return row;
}

void VssSession::addHolders(Row &row)
{
    auto q = m_db->query("SELECT c.seq, c.item_id, c.user_id, u.name FROM checkouts c JOIN users u ON u.id = "
                        "c.user_id WHERE c.item_id = ?1");
    q.bind(1, row.id);
    for (const Holder &h : readHolders(q))
        addHolder(row, h.userId, h.name);
}

VssSession::Row VssSession::resolve(const QString &itemPath, bool deleted)
{
    bool absolute = false;
    const QStringList names = ItemName::split(itemPath, absolute);
    return walk(absolute ? 1 : m_currentProject, names, deleted, [&] { return itemPath; });
}

VssSession::Row VssSession::resolveInCurrentProject(const QString &relativePath, bool deleted)
{
    // The names resolve() would find after the project's own in "<project path>/<relativePath>":
    // only the end of that text is trimmed, and a "$" inside it marks nothing.
    qsizetype end = relativePath.size();
    while (end > 0 && relativePath.at(end - 1).isSpace())
        --end;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList names = relativePath.left(end).split(separators, Qt::SkipEmptyParts);
    const auto shown = [&] { return specOf(m_currentProject) + QLatin1Char('/') + relativePath; };
    return walk(m_currentProject, names, deleted, shown);
}

void VssSession::notFound(const QString &itemPath, bool deleted)
{
    VssError::raise(VssError::kNotFound,
                    deleted
                        ? QStringLiteral("'%1' is not a deleted item of the version store").arg(itemPath)
                        : QStringLiteral("'%1' is not an existing item or project of the version store").arg(itemPath));
}

VssSession::Row VssSession::walk(qint64 id, const QStringList &names, bool deleted,
                                 const std::function<QString()> &shownPath)
{
    if (names.isEmpty()) {
        if (deleted)
            notFound(shownPath(), deleted);
        return load(id);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        if (last && deleted) {
            auto q = m_db->query("SELECT id FROM items WHERE parent_id = ?1 AND name_key = ?2 AND deleted = 1 "
                                "ORDER BY deleted_seq DESC, id DESC LIMIT 1");
            q.bind(1, id).bind(2, ItemName::key(names[i]));
            if (!q.step())
                notFound(shownPath(), deleted);
            id = q.integer(0);
        } else {
            // The whole row at once: the last name's row is the answer, with no second read of it.
            auto q = m_db->query("SELECT " ITEM_COLUMNS "FROM items i WHERE i.parent_id = ?1 AND i.name_key = ?2 "
                                 "AND i.deleted = 0");
            q.bind(1, id).bind(2, ItemName::key(names[i]));
            if (!q.step())
                notFound(shownPath(), deleted);
            Row row = readRow(q);
            if (last) {
                addHolders(row);
                return row;
            }
            if (row.type != 0)
                notFound(shownPath(), deleted);
            id = row.id;
        }
    }
    return load(id);
}

bool VssSession::nameTaken(qint64 projectId, const QString &name, qint64 exceptId)
{
    auto q = m_db->query("SELECT 1 FROM items WHERE parent_id = ?1 AND name_key = ?2 AND deleted = 0 AND id <> ?3");
    q.bind(1, projectId).bind(2, ItemName::key(name)).bind(3, exceptId);
    return q.step();
}

void VssSession::eachChild(qint64 projectId, bool includeDeleted, const QString &nameEnding,
                           const std::function<void(Row &&)> &visit)
{
    const QHash<qint64, QList<Holder>> holders = childHolders(*m_db, projectId);
    // The ending is compared with case, on the store's side, so a listing of one kind reads only
    // that kind's rows. A name that ends with it has a key that ends with its key: that test reads
    // the project's index alone, so the other kinds' rows are passed over without reading them.
    // The server compares the ending itself; it has no GLOB.
    auto q = m_db->query("SELECT " ITEM_COLUMNS "FROM items i WHERE i.parent_id = ?1 "
                         "AND (?3 = '' OR i.name_key GLOB ?4) AND (?2 OR i.deleted = 0) "
                         "AND (?3 = '' OR substr(i.name, -length(?3)) = ?3) ORDER BY i.name_key, i.id",
                         "SELECT " ITEM_COLUMNS "FROM items i WHERE i.parent_id = ?1 "
                         "AND (?2 = 1 OR i.deleted = 0) "
                         "AND (?3 = '' OR right(i.name, length(?3)) = ?3) ORDER BY i.name_key, i.id");
    q.bind(1, projectId).bind(2, qint64(includeDeleted ? 1 : 0)).bind(3, nameEnding);
    if (m_db->kind() == StoreConnection::Kind::File)
        q.bind(4, keyEndingPattern(nameEnding));
    while (q.step()) {
        Row row = readRow(q);
        if (const auto held = holders.constFind(row.id); held != holders.constEnd())
            for (const Holder &h : *held)
                addHolder(row, h.userId, h.name);
        visit(std::move(row));
    }
}

void VssSession::eachLatestText(qint64 projectId, const QString &nameEnding,
                                const std::function<void(Row &&, QByteArray &&)> &visit)
{
    const QHash<qint64, QList<Holder>> holders = childHolders(*m_db, projectId);
    // Each file with the newest version that holds a text: content(id, 0) for every item, in one
    // statement instead of one per item. The ending is tested as eachChild tests it.
    auto q = m_db->query("SELECT " ITEM_COLUMNS ", v.content, v.content_hash, v.number FROM items i "
                         "JOIN versions v ON v.item_id = i.id AND v.number = (SELECT max(w.number) FROM versions w "
                         "WHERE w.item_id = i.id AND w.content IS NOT NULL) "
                         "WHERE i.parent_id = ?1 AND i.deleted = 0 AND i.type = 1 "
                         "AND (?2 = '' OR i.name_key GLOB ?3) AND (?2 = '' OR substr(i.name, -length(?2)) = ?2)",
                         "SELECT " ITEM_COLUMNS ", v.content, v.content_hash, v.number FROM items i "
                         "JOIN versions v ON v.item_id = i.id AND v.number = (SELECT max(w.number) FROM versions w "
                         "WHERE w.item_id = i.id AND w.content IS NOT NULL) "
                         "WHERE i.parent_id = ?1 AND i.deleted = 0 AND i.type = 1 "
                         "AND (?2 = '' OR right(i.name, length(?2)) = ?2)");
    q.bind(1, projectId).bind(2, nameEnding);
    if (m_db->kind() == StoreConnection::Kind::File)
        q.bind(3, keyEndingPattern(nameEnding));
    while (q.step()) {
        Row row = readRow(q);
        QByteArray text = q.blob(6);
        if (q.blob(7) != StoreSchema::contentHash(text))
            damaged(row.id, int(q.integer(8)));
        if (const auto held = holders.constFind(row.id); held != holders.constEnd())
            for (const Holder &h : *held)
                addHolder(row, h.userId, h.name);
        visit(std::move(row), std::move(text));
    }
}

bool VssSession::underDeletedProject(qint64 id)
{
    auto q = m_db->query("WITH RECURSIVE up(id, parent_id, deleted) AS ("
                        " SELECT id, parent_id, 0 FROM items WHERE id = ?1"
                        " UNION ALL SELECT i.id, i.parent_id, i.deleted FROM items i JOIN up ON i.id = up.parent_id)"
                        " SELECT 1 FROM up WHERE deleted <> 0 LIMIT 1");
    q.bind(1, id);
    return q.step();
}

QString VssSession::specOf(qint64 id)
{
    QStringList names;
    auto q = m_db->query("WITH RECURSIVE up(id, parent_id, name, depth) AS ("
                        " SELECT id, parent_id, name, 0 FROM items WHERE id = ?1"
                        " UNION ALL SELECT i.id, i.parent_id, i.name, up.depth + 1"
                        " FROM items i JOIN up ON i.id = up.parent_id)"
                        " SELECT name FROM up WHERE parent_id IS NOT NULL ORDER BY depth DESC");
    q.bind(1, id);
    while (q.step())
        names.append(q.text(0));
    return QStringLiteral("$/") + names.join(QLatin1Char('/'));
}

QByteArray VssSession::content(qint64 id, int version)
{
    auto q = m_db->query("SELECT content, content_hash, number FROM versions WHERE item_id = ?1 AND number <= ?2 "
                        "AND content IS NOT NULL ORDER BY number DESC LIMIT 1");
    q.bind(1, id).bind(2, version > 0 ? qint64(version) : std::numeric_limits<qint32>::max());
    if (!q.step())
        VssError::raise(VssError::kNoVersion, QStringLiteral("The item holds no text at that version"));
    QByteArray text = q.blob(0);
    if (q.blob(1) != StoreSchema::contentHash(text))
        damaged(id, int(q.integer(2)));
    return text;
}

void VssSession::damaged(qint64 id, int number)
{
    const QString where = onServer()
                              ? QStringLiteral("the version store's schema on its server, %1").arg(m_db->path())
                              : QStringLiteral("the version store's data file");
    VssError::raise(VssError::kDamaged, QStringLiteral("The text of version %1 of '%2' is damaged in %3; "
                                                       "run 'kovra-store check' on the store")
                                            .arg(number)
                                            .arg(specOf(id), where));
}

int VssSession::addVersion(qint64 id, const QString &action, const QString &comment, const QString &name,
                           const QByteArray *content, const QString &label, const QString &labelComment)
{
    int number = 1;
    {
        auto q = m_db->query("UPDATE items SET latest = latest + 1 WHERE id = ?1 RETURNING latest");
        q.bind(1, id);
        if (q.step())
            number = int(q.integer(0));
    }
    auto q = m_db->query("INSERT INTO versions(item_id, number, user_id, action, made_at, comment, label, "
                        "label_comment, name, content, content_hash) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    q.bind(1, id).bind(2, qint64(number)).bind(3, m_userId).bind(4, action).bind(5, now()).bind(6, comment);
    q.bind(7, label).bind(8, labelComment).bind(9, name);
    if (content)
        q.bind(10, *content).bind(11, StoreSchema::contentHash(*content));
    else
        q.bindNull(10).bindNull(11);
    q.run();
    return number;
}

void VssSession::dropOwnCheckout(qint64 itemId)
{
    m_db->query("DELETE FROM checkouts WHERE item_id = ?1 AND user_id = ?2").bind(1, itemId).bind(2, m_userId).run();
}
