#pragma once

#include "platform/versionstore/VssSession.h"

#include <QList>
#include <memory>

class VssCheckout;
class VssVersion;

// An item of the store: a project (Type 0) or a file (Type 1). The object holds the item's state
// as read when it was resolved or listed, refreshed by every step made through it; every step
// that changes the store checks the state again inside its own transaction, so a stale object can
// never check in over another user or take a check-out that was taken meanwhile.
//
// An item taken from a version (VssVersion::VSSItem) is that version: its Name is the name then,
// Get fetches that text, and it cannot be changed.
//
// Every failure throws KovraError with a VssError number. flags arguments are accepted for the
// shape of the automation interface and must be 0.
class VssItem
{
public:
    VssItem() = default;
    VssItem(std::shared_ptr<VssSession> session, VssSession::Row row, int pinnedVersion = 0,
            QString pinnedName = QString());

    bool isNull() const { return !m_session; }

    int Type() const { return m_row.type; }
    QString Name() const { return m_pinned ? m_pinnedName : m_row.name; }
    // Refused when a live item of the parent holds the name (other letter case of its own name
    // is a rename).
    void SetName(const QString &name);
    QString Spec() const;
    bool Deleted() const { return m_row.deleted; }
    // true: marks the item deleted (history kept, recoverable), releasing the connected user's
    // own check-out; refused while another user holds it or, for a project, any file below it.
    // false: recovers it; refused when a live item holds the name now.
    void SetDeleted(bool deleted);
    // The pinned version, or the latest.
    int VersionNumber() const { return m_pinned ? m_pinned : m_row.latestVersion; }

    // The children of a project, ordered by name without regard to case (then by age); with
    // nameEnding, only those whose name ends with it (case counts).
    QList<VssItem> Items(bool includeDeleted, const QString &nameEnding = QString()) const;
    // Items() one item at a time, for a listing that keeps only part of each item.
    void EachItem(bool includeDeleted, const QString &nameEnding,
                  const std::function<void(const VssItem &)> &visit) const;

    // The project's live files whose name ends with nameEnding (case counts), each with the text
    // its Text() would answer, read in one pass; in no particular order.
    void EachLatestText(const QString &nameEnding,
                        const std::function<void(const VssItem &, const QByteArray &)> &visit) const;
    // Writes the text to localPath and marks that file read-only.
    void Get(const QString &localPath, int flags = 0) const;
    // The text Get would write (of the pinned version, or the latest), read without any file.
    QByteArray Text() const;
    // Takes a check-out for the connected user and writes the latest text to localPath, writable.
    // Refused when the user holds it already, or another user does and the store allows one
    // holder per file, or a project above it is deleted.
    void Checkout(const QString &comment, const QString &localPath, int flags = 0);
    // Stores localPath's text as a new version and releases the connected user's check-out;
    // refused unless the connected user holds it. The file is marked read-only afterwards.
    void Checkin(const QString &comment, const QString &localPath, int flags = 0);
    // Releases the connected user's check-out and puts the latest text into localPath, read-only.
    void UndoCheckout(const QString &localPath, int flags = 0);
    CheckoutState IsCheckedOut() const { return m_row.checkoutState; }
    QList<VssCheckout> Checkouts() const;
    // The holders' names as read with the item, in the order they checked out.
    const QStringList &CheckoutUserNames() const { return m_row.holders; }

    // Adds the file at localPath to this project under the file's own name; answers the new item.
    // Refused, as NewSubproject is, when this project or one above it is deleted.
    VssItem Add(const QString &localPath, const QString &comment, int flags = 0);
    VssItem NewSubproject(const QString &name, const QString &comment);
    // Newest first.
    QList<VssVersion> Versions(int flags = 0) const;
    // Marks the current version with a label (a history entry whose action starts with "Label").
    void Label(const QString &label, const QString &comment);

private:
    VssSession &session() const;
    void refresh();
    // Inside the caller's transaction: re-reads the item; throws unless the connected user holds
    // it checked out.
    void requireOwnCheckout();
    void setDeletedOnServer(StoreTransaction &tx, bool deleted);
    void requireChangeable(int type) const;
    // Throws kDeletedItem when a project above the item is deleted.
    void requireReachable() const;
    VssItem child(qint64 id) const;
    // Adds a live child (type 0 project, 1 file with text) in one transaction; answers its id.
    qint64 insertChild(const QString &name, int type, const QString &comment, const QByteArray *text);

    std::shared_ptr<VssSession> m_session;
    VssSession::Row m_row;
    int m_pinned = 0;
    QString m_pinnedName;
};
