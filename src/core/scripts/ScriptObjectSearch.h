#pragma once

#include "core/common/OperationNotice.h"
#include "core/database/KOVRADatabaseEvents.h"
#include "core/scripts/ObjectSearchTypes.h"
#include "core/scripts/OtherDatabase.h"
#include "core/scripts/ScriptTypes.h"
#include "platform/base/KovraError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class KOVRAObjectSource;
class KOVRAObjectCollection;
class KOVRAVersionedItem;
class ScriptCreator;
class ScriptStepSink;

// The four ways of filling a ScriptCreator's ObjectsToScript from the current database object.
// Each empties the list and the step list first, reports its steps to the sink and stops, without a message, at the
// first test after the sink says the user cancelled; a collection being reloaded stops through the
// progress event's cancel flag. Errors of the object model and the connections reach the caller.
class ScriptObjectSearch : private KOVRADatabaseEvents
{
public:
    enum class Outcome {
        Found,            // entries were made (or, for the all-objects and custom searches, the run ended)
        NothingFound,     // the time frame or the comparison found nothing to script
        Cancelled,        // the user interrupted
        ConnectionFailed, // the comparison could not open the other database (see connectionError())
    };

    ScriptObjectSearch(KOVRAObjectSource &db, ScriptCreator &creator, ScriptStepSink &sink);
    ~ScriptObjectSearch() override;
    ScriptObjectSearch(const ScriptObjectSearch &) = delete;
    ScriptObjectSearch &operator=(const ScriptObjectSearch &) = delete;

    // Objects with a store version inside the frame: created, altered or dropped by their first
    // and last dates and their deleted state, each with the newest version inside the frame.
    Outcome FindTimeFrameObjects(const ScriptTimeFrame &frame);
    // Objects created, altered or dropped compared with the other database. The creator's
    // SQLConnection takes the login and is closed again on every way out.
    Outcome FindChangedObjects(const OtherDatabaseLogin &login);
    // Every object that exists in SQL Server, to be created.
    Outcome FindAllObjects();
    // The lines of the custom list, in collection order; ObjectsToScript is left empty.
    Outcome FindCustomListObjects(QList<CustomListEntry> &entries);
    // One create entry per checked line (tag, key), in the order given.
    void BuildCustomObjectList(const QList<std::pair<QString, QString>> &checkedLines);

    // Why FindChangedObjects could not open the other database: the driver's error (number,
    // server number, state), its description without the driver prefixes. None after any other outcome.
    const std::optional<KovraError> &connectionError() const { return m_connectionError; }
    // What the last search met on its way, in order, for the window to show: a stored text the
    // comparison could not read (it then compares as no text, and the object is altered).
    const OperationNotices &notices() const { return m_notices; }

    static bool IsDateInTimeFrame(const QString &date, const ScriptTimeFrame &frame, const QDateTime &now);
    // The number of the newest version of object dated inside the frame; -1 when none is.
    static int GetVersionInTimeFrame(KOVRAVersionedItem &object, const ScriptTimeFrame &frame, const QDateTime &now);

private:
    using Collection = std::shared_ptr<KOVRAObjectCollection>;
    using Objects = QList<std::shared_ptr<KOVRAVersionedItem>>;

    // Empties the step list, ObjectsToScript and the notices.
    void startRun();
    // The text an object has in the project: its latest stored version, or, for an object that
    // was never stored, its text in SQL Server. A stored text that cannot be read is noted.
    QString projectText(KOVRAVersionedItem &object);
    static qint32 totalCount(const QList<Objects> &lists);
    // Which objects a run of kind steps finds: the deleted ones, or those of the other database.
    struct KindSteps
    {
        bool deleted = false;
        bool otherDatabase = false;
    };
    void AddKindSteps(KindSteps steps);
    // One NextStep per kind; false when cancelled.
    bool LoadKindLists(QList<Objects> &lists);
    bool LoadDeletedKindLists(QList<Objects> &lists);
    Outcome findAll(QList<CustomListEntry> *entries);
    void append(const std::shared_ptr<KOVRAVersionedItem> &object, ScriptAction action, int version = -1);
    static Objects objectsOf(const Collection &collection);

    void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                              qint32 TotalItems, bool &Cancel) override;
    void AddingStatusChange(const QString &, const QString &, qint32, qint32, bool &) override {}
    void CompletedCurrentStatus(const QString &, const QString &) override {}

    KOVRAObjectSource &m_db;
    ScriptCreator &m_creator;
    ScriptStepSink &m_sink;
    std::optional<KovraError> m_connectionError;
    OperationNotices m_notices;
};
