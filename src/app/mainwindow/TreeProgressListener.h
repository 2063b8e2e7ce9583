#pragma once

#include "core/database/KOVRADatabaseEvents.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

// Hears the database object's progress while it reads and builds the tree's levels, and shows it
// as one status text ("Getting - Stored Procedures: 50%", "Adding - ..."; "" when a kind is done).
// The load runs on the window thread, so between events it lets the window repaint and hears Esc,
// which stops the load through the event's cancel flag; every other key and mouse input is
// dropped meanwhile, so nothing else can start in the middle of the load, and the tree being
// filled is neither painted nor laid out until the load is over.
class TreeProgressListener : public QObject, public KOVRADatabaseEvents
{
public:
    using StatusSink = std::function<void(const QString &text)>;
    explicit TreeProgressListener(StatusSink sink, QObject *parent = nullptr);
    ~TreeProgressListener() override;

    // Whether Esc stopped a load since the last call.
    bool takeCancelled() { return std::exchange(m_cancelled, false); }

    // The widget whose contents the load changes: it waits for the end of the load.
    void setFilledWidget(QWidget *widget) { m_filled = widget; }

    void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                              qint32 TotalItems, bool &Cancel) override;
    void AddingStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                            qint32 TotalItems, bool &Cancel) override;
    void CompletedCurrentStatus(const QString &ObjectType, const QString &ObjectDisplayName) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void progress(const QString &text, bool &cancel);

    StatusSink m_sink;
    QPointer<QWidget> m_filled;
    QElapsedTimer m_sinceEvents;
    bool m_inEvents = false;
    bool m_escape = false;
    bool m_cancelled = false;
};
