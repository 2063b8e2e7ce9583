#pragma once

#include "core/database/KOVRADatabaseEvents.h"

#include <functional>

// Hears the database object's progress while it reads and builds the tree's levels, and turns it
// into one status text ("Getting - Stored Procedures: 50%", "Adding - ..."; "" when a kind is done).
// It only reports: it never cancels, and it never runs the window's events. The same listener
// serves a level job's worker thread, where the sink hands the text to the job's progress.
class TreeProgressListener : public KOVRADatabaseEvents
{
public:
    using StatusSink = std::function<void(const QString &text)>;
    explicit TreeProgressListener(StatusSink sink);
    ~TreeProgressListener() override;

    void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                              qint32 TotalItems, bool &Cancel) override;
    void AddingStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                            qint32 TotalItems, bool &Cancel) override;
    void CompletedCurrentStatus(const QString &ObjectType, const QString &ObjectDisplayName) override;

private:
    void progress(const QString &text);

    StatusSink m_sink;
    QString m_last;
};
