#pragma once

#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreIni.h"

#include <QString>
#include <QStringList>
#include <functional>

// Who holds an item checked out, as the connected user sees it.
enum class CheckoutState {
    Free,   // nobody
    Others, // other users only
    Mine,   // the connected user (others may hold it as well)
};

// What one open store connection shares between its database object and the item objects it
// hands out: the data file, the logged-in user and the current project.
class VssSession
{
public:
    // One item as read at its resolution, listing or the last step through it.
    struct Row
    {
        qint64 id = 0;
        qint64 parentId = 0;
        QString name;
        int type = 1; // 0 project, 1 file
        bool deleted = false;
        int latestVersion = 0;
        CheckoutState checkoutState = CheckoutState::Free;
        QStringList holders;   // user names, in the order they checked out
    };

    // Opens the store the ini file names for the store user userName (on a server, as that user's
    // role; the password serves a server that asks for one); the user is set once the login has
    // been checked.
    VssSession(const QString &iniPath, const StoreIni &ini, const QString &userName, const QString &password);
    void setUser(qint64 id, const QString &name)
    {
        m_userId = id;
        m_userName = name;
    }

    StoreConnection &db() { return *m_db; }
    // Whether the store's server keeps its rules: every change goes through its operations.
    bool onServer() const { return m_db->kind() == StoreConnection::Kind::Server; }
    qint64 userId() const { return m_userId; }
    const QString &userName() const { return m_userName; }
    const QString &iniPath() const { return m_iniPath; }
    qint64 currentProject() const { return m_currentProject; }
    void setCurrentProject(qint64 id) { m_currentProject = id; }
    bool multipleCheckouts();

    // Throws kNotFound when no item answers the item path (for deleted: no deleted item of that name;
    // of several, the one deleted last).
    Row resolve(const QString &itemPath, bool deleted);
    // resolve() of the current project's item path, "/" and relativePath, with the walk starting
    // at the current project instead of at the root; a failure names that whole path.
    Row resolveInCurrentProject(const QString &relativePath, bool deleted);
    Row load(qint64 id);
    // Whether a live item of the project other than exceptId holds the name (any letter case).
    bool nameTaken(qint64 projectId, const QString &name, qint64 exceptId);
    // The project's children, one row at a time, ordered by name without regard to case (then by
    // age); with nameEnding, only those whose name ends with it (case counts).
    void eachChild(qint64 projectId, bool includeDeleted, const QString &nameEnding,
                   const std::function<void(Row &&)> &visit);
    // The project's live files whose name ends with nameEnding (as eachChild), each with the text
    // content(id, 0) answers, read in one statement; in no particular order. Throws kDamaged as
    // content() does.
    void eachLatestText(qint64 projectId, const QString &nameEnding,
                        const std::function<void(Row &&, QByteArray &&)> &visit);
    // Whether a project above the item is deleted: no path reaches the item then.
    bool underDeletedProject(qint64 id);
    // "$/A/B" of an item, from its current name and its parents.
    QString specOf(qint64 id);
    // The text of the newest content version at or below version (0: latest).
    QByteArray content(qint64 id, int version);
    // Appends a version; number is the next one of the item. Answers the number.
    int addVersion(qint64 id, const QString &action, const QString &comment, const QString &name,
                   const QByteArray *content, const QString &label = QString(),
                   const QString &labelComment = QString());
    void dropOwnCheckout(qint64 itemId);
    static qint64 now();

private:
    // From the project id down through names (for deleted, the last one a deleted item); throws
    // kNotFound naming shownPath().
    Row walk(qint64 id, const QStringList &names, bool deleted, const std::function<QString()> &shownPath);
    [[noreturn]] static void notFound(const QString &itemPath, bool deleted);
    [[noreturn]] void damaged(qint64 id, int number);
    void addHolder(Row &row, qint64 userId, const QString &name) const;
    // Reads the row's holders from the store into it.
    void addHolders(Row &row);

    QString m_iniPath;
    std::unique_ptr<StoreConnection> m_db;
    qint64 m_userId = 0;
    QString m_userName;
    qint64 m_currentProject = 1;
};
