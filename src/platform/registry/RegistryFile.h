#pragma once

#include "platform/registry/RegistryNode.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;

// The registry stand-in: the HKEY_CURRENT_USER tree of one user, kept in one file (JSON).
//
// Nothing is cached: every read parses the file afresh, with the changes of the journal beside it
// (RegistryJournal) replayed on top, so two processes of the same user share the values and the
// last change wins. The whole registry is written under a lock file, on the content read under
// that lock, to a temporary file that is renamed over the old one: a process that dies mid-write
// leaves the old file whole. The files are private to the user (mode 0600).
//
// Written at once (Immediate), each change rewrites the whole file. Written behind (Behind, the
// program's own registry), a change is appended to the journal at once and the file is rewritten
// from file and journal a moment later, at flush() or when the object goes away: a window that
// stores its size on every resize then costs an append, and a crash in between loses nothing.
//
// A file that exists but cannot be read (no access, not JSON, not a registry) is never silently
// replaced: it is renamed aside with the suffix ".unreadable-<date and time>" and the problem is
// handed to the problem handler as a message for the user; the registry then starts empty. When it
// cannot even be moved aside, the registry reads as empty and refuses every change, so the file
// stays as it is for the user to repair.
class RegistryFile
{
public:
    enum class WriteMode { Immediate, Behind };

    explicit RegistryFile(QString path, WriteMode mode = WriteMode::Immediate);
    ~RegistryFile();
    RegistryFile(const RegistryFile &) = delete;
    RegistryFile &operator=(const RegistryFile &) = delete;

    // $XDG_CONFIG_HOME/kovra/registry.json
    static QString defaultPath();
    // The one registry file of this process at defaultPath(), made on first use.
    static std::shared_ptr<RegistryFile> userFile();

    const QString &path() const { return m_path; }

    // The current content; an empty tree when there is no file yet.
    RegistryNode read();

    // Applies change to the current content and writes the result (or, written behind, journals
    // it). change returns false to leave the registry untouched. Returns true when the change was
    // stored; otherwise lastError() says why.
    bool update(const std::function<bool(RegistryNode &root)> &change);
    // Writes the journalled changes into the registry file now; true when there were none.
    bool flush();
    // The journal beside the file.
    QString journalPath() const { return m_path + QStringLiteral(".journal"); }
    const QString &lastError() const { return m_lastError; }

    // Why the file at path cannot be read as a registry ("" when it can, or when there is none),
    // without moving it: for a process that must leave an unreadable file to the program, which
    // tells the user when it sets the file aside.
    static QString readProblem(const QString &path);

    // Receives each problem report once. Reports made before a handler was set are delivered
    // when it is set; a report made during update() after its lock has been released.
    void setProblemHandler(std::function<void(const QString &message)> handler);

private:
    // Reads the file at path into root (an empty tree when there is no file); "" or the problem.
    static QString parse(const QString &path, RegistryNode &root);
    bool load(RegistryNode &root);
    // update() without the delivery of its problem reports; the lock is held inside.
    bool updateLocked(const std::function<bool(RegistryNode &root)> &change);
    void report(const QString &message);
    // Hands the waiting reports to the handler, unless a change holds the lock.
    void deliverPending();

    // Written behind: a rewrite of the file a moment after the last change.
    void scheduleFlush();

    QString m_path;
    WriteMode m_mode;
    std::unique_ptr<QTimer> m_flushTimer;
    QString m_lastError;
    QString m_lastReport;
    QStringList m_pending;
    bool m_locked = false;
    std::function<void(const QString &)> m_handler;
};
