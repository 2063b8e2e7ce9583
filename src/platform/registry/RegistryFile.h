#pragma once

#include "platform/registry/RegistryNode.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The registry stand-in: the HKEY_CURRENT_USER tree of one user, kept in one file (JSON).
//
// Nothing is cached: every read parses the file afresh and every change is written at once, so two
// processes of the same user share the values and the last write wins. A change is made under a
// lock file, on the content read under that lock, and the whole registry is written to a temporary
// file that is renamed over the old one: a process that dies mid-write leaves the old file whole.
// The file is private to the user (mode 0600).
//
// A file that exists but cannot be read (no access, not JSON, not a registry) is never silently
// replaced: it is renamed aside with the suffix ".unreadable-<date and time>" and the problem is
// handed to the problem handler as a message for the user; the registry then starts empty. When it
// cannot even be moved aside, the registry reads as empty and refuses every change, so the file
// stays as it is for the user to repair.
class RegistryFile
{
public:
    explicit RegistryFile(QString path);

    // $XDG_CONFIG_HOME/kovra/registry.json
    static QString defaultPath();
    // The one registry file of this process at defaultPath(), made on first use.
    static std::shared_ptr<RegistryFile> userFile();

    const QString &path() const { return m_path; }

    // The current content; an empty tree when there is no file yet.
    RegistryNode read();

    // Applies change to the current content and writes the result. change returns false to leave
    // the file untouched. Returns true when the new content was written; otherwise lastError()
    // says why.
    bool update(const std::function<bool(RegistryNode &root)> &change);
    const QString &lastError() const { return m_lastError; }

    // Receives each problem report once. Reports made before a handler was set are delivered
    // when it is set; a report made during update() after its lock has been released.
    void setProblemHandler(std::function<void(const QString &message)> handler);

private:
    bool load(RegistryNode &root);
    // update() without the delivery of its problem reports; the lock is held inside.
    bool updateLocked(const std::function<bool(RegistryNode &root)> &change);
    void report(const QString &message);
    // Hands the waiting reports to the handler, unless a change holds the lock.
    void deliverPending();

    QString m_path;
    QString m_lastError;
    QString m_lastReport;
    QStringList m_pending;
    bool m_locked = false;
    std::function<void(const QString &)> m_handler;
};
