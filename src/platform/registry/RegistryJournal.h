#pragma once

#include "platform/registry/RegistryNode.h"

#include <QList>
#include <QString>
#include <QStringList>

// The changes made to the registry since its file was last written, kept in a journal file beside
// it. A change is appended to the journal at once (a few hundred bytes instead of the whole
// registry), and the registry file is rewritten later from the file and the journal together: a
// process that dies before that rewrite loses nothing, since every reader replays the journal.
namespace RegistryJournal {

struct Change
{
    enum class Kind { EnsureKey, SetValue, RemoveValue, RemoveKey };
    Kind kind = Kind::EnsureKey;
    QStringList path;            // the key changed (for RemoveKey: its parent)
    QString name{};              // the value's or the removed key's name
    RegistryNode::Value value{}; // SetValue only
};

// The changes that turn before into after.
QList<Change> diff(const RegistryNode &before, const RegistryNode &after);
void apply(RegistryNode &root, const QList<Change> &changes);

// Appends the changes as one line; false with the reason in *error.
bool append(const QString &journalPath, const QList<Change> &changes, QString *error);
// Every change in the journal in the order written; a missing journal has none. A line that was
// cut short by a crash while it was being written is skipped, as are lines that cannot be read.
QList<Change> read(const QString &journalPath);

} // namespace RegistryJournal
