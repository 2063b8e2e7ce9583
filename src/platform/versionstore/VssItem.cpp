#include "platform/versionstore/VssItem.h"

#include "platform/versionstore/ItemName.h"
#include "platform/versionstore/LocalFile.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/VssCheckout.h"
#include "platform/versionstore/VssError.h"
#include "platform/versionstore/VssVersion.h"

#include <QFileInfo>

namespace {
QString holders(StoreConnection &db, qint64 itemId)
{
    QStringList names;
    auto q = db.query("SELECT u.name FROM checkouts c JOIN users u ON u.id = c.user_id WHERE c.item_id = ?1 "
                      "ORDER BY c.seq");
    q.bind(1, itemId);
    while (q.step())
        names << q.text(0);
    return names.join(QStringLiteral(", "));
}

qint64 nextSeq(StoreConnection &db, const char *sql)
{
    auto q = db.query(sql);
    return q.step() ? q.integer(0) : 1;
}
} // namespace

VssItem::VssItem(std::shared_ptr<VssSession> session, VssSession::Row row, int pinnedVersion, QString pinnedName)
    : m_session(std::move(session)), m_row(std::move(row)), m_pinned(pinnedVersion), m_pinnedName(std::move(pinnedName))
{}

VssSession &VssItem::session() const
{
    if (!m_session)
        VssError::raise(VssError::kNotOpen, QStringLiteral("The item is not connected to a version store"));
    return *m_session;
}

void VssItem::refresh()
{
    m_row = session().load(m_row.id);
}

VssItem VssItem::child(qint64 id) const
{
    return VssItem(m_session, m_session->load(id));
}

// Inside the caller's transaction: new work (a check-out, a new item) below a project that was
// deleted meanwhile would be out of every path's reach, the stranding that a delete refuses
// while other users' work is below.
void VssItem::requireReachable() const
{
    if (m_session->underDeletedProject(m_row.id))
        VssError::raise(VssError::kDeletedItem, QStringLiteral("'%1' is in a deleted project").arg(m_row.name));
}

// Checks what every changing step needs, on the state read inside the caller's transaction.
void VssItem::requireChangeable(int type) const
{
    if (m_pinned)
        VssError::raise(VssError::kWrongType, QStringLiteral("An old version of '%1' cannot be changed").arg(Name()));
    if (type >= 0 && m_row.type != type)
        VssError::raise(VssError::kWrongType, type == 0 ? QStringLiteral("'%1' is not a project").arg(m_row.name)
                                                        : QStringLiteral("'%1' is not a file").arg(m_row.name));
    if (m_row.deleted)
        VssError::raise(VssError::kDeletedItem, QStringLiteral("'%1' is deleted").arg(m_row.name));
}

QString VssItem::Spec() const
{
    return session().specOf(m_row.id);
}

void VssItem::SetName(const QString &name)
{
    if (m_row.parentId == 0)
        VssError::raise(VssError::kInvalidName, QStringLiteral("The root project cannot be renamed"));
    ItemName::check(name);
    StoreTransaction tx(session().db());
    refresh();
    if (m_pinned)
        requireChangeable(-1);
    StoreConnection &db = m_session->db();
    if (!m_row.deleted && m_session->nameTaken(m_row.parentId, name, m_row.id))
        VssError::raise(VssError::kAlreadyExists,
                        QStringLiteral("An item named '%1' exists already in the project").arg(name));
    if (m_session->onServer()) {
        db.query("SELECT op_rename(?1, ?2, ?3, ?4)")
            .bind(1, m_row.id)
            .bind(2, name)
            .bind(3, ItemName::key(name))
            .bind(4, VssSession::now())
            .run();
        tx.commit();
        refresh();
        return;
    }
    const QString old = m_row.name;
    db.query("UPDATE items SET name = ?1, name_key = ?2 WHERE id = ?3")
        .bind(1, name)
        .bind(2, ItemName::key(name))
        .bind(3, m_row.id)
        .run();
    const VssSession::Row parent = m_session->load(m_row.parentId);
    m_session->addVersion(parent.id, QStringLiteral("Renamed %1 to %2").arg(old, name), QString(), parent.name,
                          nullptr);
    tx.commit();
    refresh();
}

// The server writes the change and its history entry itself, under its own rules.
void VssItem::setDeletedOnServer(StoreTransaction &tx, bool deleted)
{
    session().db().query("SELECT op_set_deleted(?1, ?2, ?3)")
        .bind(1, m_row.id)
        .bind(2, QString::fromLatin1(deleted ? "true" : "false"))
        .bind(3, VssSession::now())
        .run();
    tx.commit();
    refresh();
}

void VssItem::SetDeleted(bool deleted)
{
    if (m_row.parentId == 0)
        VssError::raise(VssError::kInvalidName, QStringLiteral("The root project cannot be deleted"));
    StoreConnection &db = session().db();
    StoreTransaction tx(db);
    refresh();
    if (m_pinned)
        requireChangeable(-1);
    if (m_row.deleted == deleted)
        return;
    if (deleted) {
        // A check-out of another user stands for work in progress: deleting under it would
        // strand that work.
        auto q = db.query("WITH RECURSIVE below(id) AS (SELECT CAST(?1 AS BIGINT) UNION ALL"
                          " SELECT i.id FROM items i JOIN below b ON i.parent_id = b.id WHERE i.deleted = 0)"
                          " SELECT u.name FROM checkouts c JOIN below b ON b.id = c.item_id"
                          " JOIN users u ON u.id = c.user_id WHERE c.user_id <> ?2 LIMIT 1");
        q.bind(1, m_row.id).bind(2, m_session->userId());
        if (q.step())
            VssError::raise(VssError::kCheckedOut,
                            QStringLiteral("'%1' cannot be deleted: %2 has it checked out").arg(m_row.name, q.text(0)));
        if (m_session->onServer())
            return setDeletedOnServer(tx, deleted);
        m_session->dropOwnCheckout(m_row.id);
        const qint64 seq = nextSeq(db, "SELECT COALESCE(MAX(deleted_seq), 0) + 1 FROM items");
        db.query("UPDATE items SET deleted = 1, deleted_seq = ?1 WHERE id = ?2").bind(1, seq).bind(2, m_row.id).run();
    } else {
        if (m_session->nameTaken(m_row.parentId, m_row.name, 0))
            VssError::raise(VssError::kAlreadyExists,
                            QStringLiteral("'%1' cannot be recovered: an item of that name exists").arg(m_row.name));
        if (m_session->onServer())
            return setDeletedOnServer(tx, deleted);
        db.query("UPDATE items SET deleted = 0 WHERE id = ?1").bind(1, m_row.id).run();
    }
    const VssSession::Row parent = m_session->load(m_row.parentId);
    m_session->addVersion(parent.id,
                          (deleted ? QStringLiteral("Deleted %1") : QStringLiteral("Recovered %1")).arg(m_row.name),
                          QString(), parent.name, nullptr);
    tx.commit();
    refresh();
}

QList<VssItem> VssItem::Items(bool includeDeleted, const QString &nameEnding) const
{
    QList<VssItem> items;
    EachItem(includeDeleted, nameEnding, [&](const VssItem &item) { items.append(item); });
    return items;
}

void VssItem::EachItem(bool includeDeleted, const QString &nameEnding,
                       const std::function<void(const VssItem &)> &visit) const
{
    if (m_row.type != 0)
        VssError::raise(VssError::kWrongType, QStringLiteral("'%1' is not a project").arg(m_row.name));
    session().eachChild(m_row.id, includeDeleted, nameEnding,
                        [&](VssSession::Row &&row) { visit(VssItem(m_session, std::move(row))); });
}

void VssItem::EachLatestText(const QString &nameEnding,
                             const std::function<void(const VssItem &, const QByteArray &)> &visit) const
{
    if (m_row.type != 0)
        VssError::raise(VssError::kWrongType, QStringLiteral("'%1' is not a project").arg(m_row.name));
    session().eachLatestText(m_row.id, nameEnding, [&](VssSession::Row &&row, QByteArray &&text) {
        visit(VssItem(m_session, std::move(row)), text);
    });
}

void VssItem::Get(const QString &localPath, int) const
{
    if (m_row.type != 1)
        VssError::raise(VssError::kWrongType, QStringLiteral("'%1' is not a file").arg(m_row.name));
    LocalFile::write(localPath, session().content(m_row.id, m_pinned), true);
}

QByteArray VssItem::Text() const
{
    if (m_row.type != 1)
        VssError::raise(VssError::kWrongType, QStringLiteral("'%1' is not a file").arg(m_row.name));
    return session().content(m_row.id, m_pinned);
}

void VssItem::Checkout(const QString &comment, const QString &localPath, int)
{
    StoreConnection &db = session().db();
    StoreTransaction tx(db);
    refresh();
    requireChangeable(1);
    requireReachable();
    if (m_row.checkoutState == CheckoutState::Mine)
        VssError::raise(VssError::kCheckedOut, QStringLiteral("You have '%1' checked out already").arg(m_row.name));
    if (m_row.checkoutState == CheckoutState::Others && !m_session->multipleCheckouts())
        VssError::raise(VssError::kCheckedOut,
                        QStringLiteral("'%1' is checked out by %2").arg(m_row.name, holders(db, m_row.id)));
    if (m_session->onServer()) {
        db.query("SELECT op_checkout(?1, ?2, ?3, ?4)")
            .bind(1, m_row.id)
            .bind(2, QFileInfo(localPath).absoluteFilePath())
            .bind(3, comment)
            .bind(4, VssSession::now())
            .run();
    } else {
        const qint64 seq = nextSeq(db, "SELECT COALESCE(MAX(seq), 0) + 1 FROM checkouts");
        db.query("INSERT INTO checkouts(item_id, user_id, local_path, comment, made_at, seq) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, m_row.id)
            .bind(2, m_session->userId())
            .bind(3, QFileInfo(localPath).absoluteFilePath())
            .bind(4, comment)
            .bind(5, VssSession::now())
            .bind(6, seq)
            .run();
    }
    // The working file is written before the commit: when it cannot be written the check-out is
    // not taken either.
    LocalFile::write(localPath, m_session->content(m_row.id, 0), false);
    tx.commit();
    refresh();
}

void VssItem::Checkin(const QString &comment, const QString &localPath, int)
{
    const QByteArray text = LocalFile::read(localPath);
    StoreTransaction tx(session().db());
    requireOwnCheckout();
    if (m_session->onServer()) {
        m_session->db()
            .query("SELECT op_checkin(?1, ?2, ?3, ?4)")
            .bind(1, m_row.id)
            .bind(2, comment)
            .bind(3, text)
            .bind(4, VssSession::now())
            .run();
    } else {
        m_session->dropOwnCheckout(m_row.id);
        m_session->addVersion(m_row.id, QStringLiteral("Checked in"), comment, m_row.name, &text);
    }
    tx.commit();
    LocalFile::setReadOnly(localPath, true);
    refresh();
}

void VssItem::requireOwnCheckout()
{
    refresh();
    requireChangeable(1);
    if (m_row.checkoutState != CheckoutState::Mine)
        VssError::raise(VssError::kNotCheckedOut, QStringLiteral("You do not have '%1' checked out").arg(m_row.name));
}

void VssItem::UndoCheckout(const QString &localPath, int)
{
    StoreTransaction tx(session().db());
    requireOwnCheckout();
    if (m_session->onServer())
        m_session->db().query("SELECT op_undo_checkout(?1)").bind(1, m_row.id).run();
    else
        m_session->dropOwnCheckout(m_row.id);
    LocalFile::write(localPath, m_session->content(m_row.id, 0), true);
    tx.commit();
    refresh();
}

QList<VssCheckout> VssItem::Checkouts() const
{
    QList<VssCheckout> list;
    auto q = session().db().query("SELECT u.name, c.made_at, c.local_path, c.comment FROM checkouts c "
                                  "JOIN users u ON u.id = c.user_id WHERE c.item_id = ?1 ORDER BY c.seq");
    q.bind(1, m_row.id);
    while (q.step())
        list.append(VssCheckout(q.text(0), QDateTime::fromSecsSinceEpoch(q.integer(1)), q.text(2), q.text(3)));
    return list;
}

VssItem VssItem::Add(const QString &localPath, const QString &comment, int)
{
    const QByteArray text = LocalFile::read(localPath);
    const qint64 id = insertChild(QFileInfo(localPath).fileName(), 1, comment, &text);
    LocalFile::setReadOnly(localPath, true);
    return child(id);
}

VssItem VssItem::NewSubproject(const QString &name, const QString &comment)
{
    return child(insertChild(name, 0, comment, nullptr));
}

qint64 VssItem::insertChild(const QString &name, int type, const QString &comment, const QByteArray *text)
{
    ItemName::check(name);
    StoreConnection &db = session().db();
    StoreTransaction tx(db);
    refresh();
    requireChangeable(0);
    requireReachable();
    if (m_session->nameTaken(m_row.id, name, 0))
        VssError::raise(VssError::kAlreadyExists,
                        QStringLiteral("An item named '%1' exists already in the project").arg(name));
    if (m_session->onServer()) {
        auto q = db.query("SELECT op_add_item(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        q.bind(1, m_row.id).bind(2, name).bind(3, ItemName::key(name)).bind(4, qint64(type)).bind(5, comment);
        text ? q.bind(6, *text) : q.bindNull(6);
        q.bind(7, VssSession::now());
        q.step();
        const qint64 id = q.integer(0);
        tx.commit();
        refresh();
        return id;
    }
    qint64 id = 0;
    {
        auto q = db.query("INSERT INTO items(parent_id, name, name_key, type) VALUES (?1, ?2, ?3, ?4) RETURNING id");
        q.bind(1, m_row.id).bind(2, name).bind(3, ItemName::key(name)).bind(4, qint64(type));
        if (q.step())
            id = q.integer(0);
    }
    m_session->addVersion(id, QStringLiteral("Created"), comment, name, text);
    m_session->addVersion(m_row.id, QStringLiteral("Added %1").arg(name), comment, m_row.name, nullptr);
    tx.commit();
    refresh();
    return id;
}

QList<VssVersion> VssItem::Versions(int) const
{
    QList<VssVersion> list;
    auto q = session().db().query("SELECT v.number, u.name, v.action, v.made_at, v.comment, v.label, "
                                  "v.label_comment, v.name FROM versions v JOIN users u ON u.id = v.user_id "
                                  "WHERE v.item_id = ?1 AND v.number <= ?2 ORDER BY v.number DESC");
    q.bind(1, m_row.id).bind(2, m_pinned ? qint64(m_pinned) : std::numeric_limits<qint32>::max());
    while (q.step()) {
        VssVersion::Data d{int(q.integer(0)), q.text(1), q.text(2), QDateTime::fromSecsSinceEpoch(q.integer(3)),
                           q.text(4),         q.text(5), q.text(6)};
        list.append(VssVersion(std::move(d), VssItem(m_session, m_row, int(q.integer(0)), q.text(7))));
    }
    return list;
}

void VssItem::Label(const QString &label, const QString &comment)
{
    if (label.trimmed().isEmpty())
        VssError::raise(VssError::kInvalidName, QStringLiteral("A label needs a text"));
    StoreTransaction tx(session().db());
    refresh();
    requireChangeable(-1);
    if (m_session->onServer())
        m_session->db()
            .query("SELECT op_label(?1, ?2, ?3, ?4)")
            .bind(1, m_row.id)
            .bind(2, label)
            .bind(3, comment)
            .bind(4, VssSession::now())
            .run();
    else
        m_session->addVersion(m_row.id, QStringLiteral("Label \"%1\"").arg(label), QString(), m_row.name, nullptr,
                              label, comment);
    tx.commit();
    refresh();
}
