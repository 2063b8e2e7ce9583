#include "core/scripts/ScriptObjectSearch.h"

#include "core/common/modParser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/database/KOVRAObjectSource.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/scripts/ScriptCreator.h"
#include "core/scripts/ScriptStepSink.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"

#include <QHash>

namespace {
// Closes the other database's connection on every way out of the comparison.
class ConnectionCloser
{
public:
    explicit ConnectionCloser(KOVRASQL &sql) : m_sql(sql) {}
    ~ConnectionCloser() { m_sql.CloseConnection(); }
    ConnectionCloser(const ConnectionCloser &) = delete;
    ConnectionCloser &operator=(const ConnectionCloser &) = delete;

private:
    KOVRASQL &m_sql;
};

QString matchKey(const KOVRAVersionedItem &object)
{
    return object.Name().toLower() + QChar(0x1f) + object.Owner().toLower();
}
} // namespace

ScriptObjectSearch::ScriptObjectSearch(KOVRAObjectSource &db, ScriptCreator &creator, ScriptStepSink &sink)
    : m_db(db), m_creator(creator), m_sink(sink)
{
    m_db.AddEventListener(this);
}

ScriptObjectSearch::~ScriptObjectSearch()
{
    m_db.RemoveEventListener(this);
}

void ScriptObjectSearch::RetrieveStatusChange(const QString &, const QString &, qint32 CurrentItemNumber,
                                              qint32 TotalItems, bool &Cancel)
{
    if (CurrentItemNumber == 0)
        m_sink.SetStepMax(TotalItems);
    m_sink.SetStepProgress(CurrentItemNumber);
    Cancel = m_sink.Cancelled();
}

// ---- Kind steps and kind lists ------------------------------------------------------------------

void ScriptObjectSearch::AddKindSteps(KindSteps steps)
{
    for (const auto &kind : m_db.GetItemsForScriptGen()) {
        const QString prefix = steps.deleted         ? QStringLiteral("DEL_")
                               : steps.otherDatabase ? QStringLiteral("OTHER_")
                                                     : QString();
        m_sink.AddStep(QStringLiteral("GETOBJECTS_") + prefix + kind->Key(),
                       QStringLiteral("Find all ") + (steps.deleted ? QStringLiteral("deleted ") : QString()) +
                           kind->Text());
    }
}

ScriptObjectSearch::Objects ScriptObjectSearch::objectsOf(const Collection &collection)
{
    Objects objects;
    if (const auto versioned = std::dynamic_pointer_cast<KOVRAVersionedCollection>(collection))
        for (const auto &object : *versioned)
            objects << object;
    return objects;
}

bool ScriptObjectSearch::LoadKindLists(QList<Objects> &lists)
{
    for (const auto &kind : m_db.GetItemsForScriptGen()) {
        m_sink.NextStep();
        lists << objectsOf(m_db.GetObjectObjects(kind->Key(), m_notices));
        if (m_sink.Cancelled())
            return false;
    }
    return true;
}

bool ScriptObjectSearch::LoadDeletedKindLists(QList<Objects> &lists)
{
    for (const auto &kind : m_db.GetItemsForScriptGen()) {
        m_sink.NextStep();
        const auto deleted = m_db.GetObjectsForUndeleteing(kind->Key(), m_notices).value(1);
        if (m_sink.Cancelled() || !deleted)
            return false;
        Objects objects;
        for (const auto &record : *deleted)
            if (auto object =
                    std::dynamic_pointer_cast<KOVRAVersionedItem>(m_db.GetObject(record->Tag(), record->Key(), true)))
                objects << object;
        lists << objects;
    }
    return true;
}

void ScriptObjectSearch::startRun()
{
    m_notices.clear();
    m_sink.ClearSteps();
    m_sink.SetStepMax(1);
    m_creator.ObjectsToScript().Clear();
}

QString ScriptObjectSearch::projectText(KOVRAVersionedItem &object)
{
    if (!object.InVSS())
        return object.GetContent(SyncLocation::SQLServer);
    return NotedOr(m_notices, QString(), [&] { return object.GetContent(); });
}

qint32 ScriptObjectSearch::totalCount(const QList<Objects> &lists)
{
    qint32 total = 0;
    for (const auto &list : lists)
        total += qint32(list.size());
    return total;
}

void ScriptObjectSearch::append(const std::shared_ptr<KOVRAVersionedItem> &object, ScriptAction action, int version)
{
    const auto &entry = m_creator.ObjectsToScript().Add();
    entry->SetScriptObject(object);
    entry->SetAction(action);
    entry->SetVersionNumber(version);
}

// ---- Time frame ---------------------------------------------------------------------------------

bool ScriptObjectSearch::IsDateInTimeFrame(const QString &date, const ScriptTimeFrame &frame, const QDateTime &now)
{
    const QDateTime at = KOVRAVSS::DateFromText(date);
    if (!at.isValid() || !frame.from.isValid())
        return false;
    const QDateTime upper = frame.untilNow ? now : frame.until;
    return upper.isValid() && frame.from.secsTo(at) >= 0 && at.secsTo(upper) >= 0;
}

int ScriptObjectSearch::GetVersionInTimeFrame(KOVRAVersionedItem &object, const ScriptTimeFrame &frame,
                                              const QDateTime &now)
{
    const QList<QStringList> summary = object.DateSummary(true);
    int result = -1;
    QDateTime best(QDate(1900, 1, 1), QTime(0, 0));
    for (int column = 1; column < summary.value(1).size(); ++column) {
        const QString date = summary[1][column];
        const QDateTime at = KOVRAVSS::DateFromText(date);
        if (IsDateInTimeFrame(date, frame, now) && best.secsTo(at) >= 1) {
            best = at;
            result = summary[3][column].toInt();
        }
    }
    return result;
}

ScriptObjectSearch::Outcome ScriptObjectSearch::FindTimeFrameObjects(const ScriptTimeFrame &frame)
{
    startRun();
    AddKindSteps({});
    AddKindSteps({.deleted = true});
    if (m_sink.Cancelled())
        return Outcome::Cancelled;
    m_sink.AddStep(QStringLiteral("FIND"), QStringLiteral("Find objects that fit in specified time frame"));
    m_sink.AddStep(QStringLiteral("END"), QStringLiteral("Create VSS time line"));

    QList<Objects> lists;
    if (!LoadKindLists(lists) || !LoadDeletedKindLists(lists))
        return Outcome::Cancelled;

    // One moment for the whole run, so that "today" does not move while the objects are walked.
    const QDateTime now = Clock::current().now();
    m_sink.NextStep();
    m_sink.SetStepMax(totalCount(lists));
    m_sink.SetStepProgress(0);
    int found = 0;
    qint32 done = 0;
    for (const auto &list : lists) {
        for (const auto &object : list) {
            const int version = GetVersionInTimeFrame(*object, frame, now);
            if (version > -1) {
                append(object, ScriptAction::Alter, version);
                ++found;
            }
            m_sink.SetStepProgress(++done);
            if (m_sink.Cancelled())
                return Outcome::Cancelled;
        }
    }

    m_sink.NextStep();
    m_sink.SetStepMax(m_creator.ObjectsToScript().Count());
    done = 0;
    m_sink.SetStepProgress(0);
    for (const auto &entry : m_creator.ObjectsToScript()) {
        KOVRAVersionedItem &object = *entry->ScriptObject();
        if (IsDateInTimeFrame(object.FirstDate(), frame, now))
            entry->SetAction(ScriptAction::Create);
        if (IsDateInTimeFrame(object.LastDate(), frame, now) && object.IsDeleted()) {
            if (entry->Action() == ScriptAction::Create) {
                entry->SetAction(ScriptAction::CreatedAndDeleted);
                --found;
            } else {
                entry->SetAction(ScriptAction::Drop);
            }
        }
        m_sink.SetStepProgress(++done);
        if (m_sink.Cancelled())
            return Outcome::Cancelled;
    }

    if (found > 0) {
        m_sink.NextStep();
        return Outcome::Found;
    }
    m_sink.MarkNothingFound();
    return Outcome::NothingFound;
}

// ---- Comparison ---------------------------------------------------------------------------------

ScriptObjectSearch::Outcome ScriptObjectSearch::FindChangedObjects(const OtherDatabaseLogin &login)
{
    m_connectionError.reset();
    startRun();
    AddKindSteps({});
    if (m_sink.Cancelled())
        return Outcome::Cancelled;
    m_sink.AddStep(QStringLiteral("CONNECT"), QStringLiteral("Open a Connection to specified Database"));
    AddKindSteps({.otherDatabase = true});
    if (m_sink.Cancelled())
        return Outcome::Cancelled;
    m_sink.AddStep(QStringLiteral("COMPARE"), QStringLiteral("Compare objects and mark changes"));
    m_sink.AddStep(QStringLiteral("END"), QStringLiteral("Close Connection to specified database"));

    QList<Objects> projectLists;
    if (!LoadKindLists(projectLists))
        return Outcome::Cancelled;
    QStringList projectTypes;
    for (const auto &kind : m_db.GetItemsForScriptGen())
        projectTypes << kind->Key();

    m_sink.NextStep();
    m_sink.SetStepMax(1);
    m_sink.SetStepProgress(0);
    KOVRASQL &other = *m_creator.SQLConnection();
    other.SetServer(login.server);
    other.SetUseWinNTAuth(login.windowsAuth);
    other.SetUserName(login.windowsAuth ? QString() : login.user);
    other.SetPassword(login.windowsAuth ? QString() : login.password);
    other.SetDatabase(login.database);
    m_sink.SetStepProgress(1);

    ConnectionCloser closer(other);
    try {
        other.OpenConnection({.authentication = SQLAuthentication::StoredSetting});
    } catch (const KovraError &e) {
        m_connectionError = e.reworded(KOVRASQL::FormatSQLError(e.description()));
        return Outcome::ConnectionFailed;
    }

    const auto otherCollections = m_db.EditableCollectionsForAnotherDB(m_creator.SQLConnection());
    for (const auto &collection : otherCollections) {
        m_sink.NextStep();
        bool cancel = m_sink.Cancelled();
        collection->RefreshList(cancel);
        if (cancel || m_sink.Cancelled())
            return Outcome::Cancelled;
    }
    QList<Objects> otherLists;
    for (const auto &collection : otherCollections)
        otherLists << objectsOf(collection);

    m_sink.NextStep();
    m_sink.SetStepMax(totalCount(projectLists) + totalCount(otherLists));
    m_sink.SetStepProgress(0);
    qint32 done = 0;
    int found = 0;

    // The first collection of the other side with the collection type, -1 when none has it.
    auto otherIndexOf = [&](const QString &type) {
        for (int i = 0; i < otherCollections.size(); ++i)
            if (otherCollections[i]->ObjectType() == type)
                return i;
        return -1;
    };
    // The first object of a list under each lower-cased name and owner.
    auto index = [](const Objects &objects) {
        QHash<QString, std::shared_ptr<KOVRAVersionedItem>> byName;
        for (const auto &object : objects) {
            const QString key = matchKey(*object);
            if (!byName.contains(key))
                byName.insert(key, object);
        }
        return byName;
    };

    for (int p = 0; p < projectLists.size(); ++p) {
        const int o = otherIndexOf(projectTypes.value(p));
        if (o < 0) {
            done += qint32(projectLists[p].size());
            m_sink.SetStepProgress(done);
            continue;
        }
        const auto otherByName = index(otherLists[o]);
        for (const auto &object : projectLists[p]) {
            const auto match = otherByName.value(matchKey(*object));
            if (!match) {
                append(object, ScriptAction::Create);
                ++found;
            } else if (!CompareSQLText(projectText(*object), match->GetContent(SyncLocation::SQLServer),
                                       /*bTrimStart=*/true, /*bTrimEnd=*/true)) {
                append(object, ScriptAction::Alter);
                ++found;
            }
            m_sink.SetStepProgress(++done);
        }
    }
    for (int o = 0; o < otherCollections.size(); ++o) {
        const int p = int(projectTypes.indexOf(otherCollections[o]->ObjectType()));
        if (p < 0) {
            done += qint32(otherLists[o].size());
            m_sink.SetStepProgress(done);
            continue;
        }
        const auto projectByName = index(projectLists[p]);
        for (const auto &object : otherLists[o]) {
            if (!projectByName.contains(matchKey(*object))) {
                append(object, ScriptAction::Drop);
                ++found;
            }
            m_sink.SetStepProgress(++done);
        }
    }

    m_sink.NextStep();
    m_sink.SetStepMax(1);
    m_sink.SetStepProgress(0);
    other.CloseConnection();
    m_sink.SetStepProgress(1);
    m_sink.NextStep();
    return found > 0 ? Outcome::Found : Outcome::NothingFound;
}

// ---- All objects and the custom list --------------------------------------------------------------

ScriptObjectSearch::Outcome ScriptObjectSearch::FindAllObjects()
{
    return findAll(nullptr);
}

ScriptObjectSearch::Outcome ScriptObjectSearch::FindCustomListObjects(QList<CustomListEntry> &entries)
{
    entries.clear();
    return findAll(&entries);
}

ScriptObjectSearch::Outcome ScriptObjectSearch::findAll(QList<CustomListEntry> *entries)
{
    startRun();
    AddKindSteps({});
    if (m_sink.Cancelled())
        return Outcome::Cancelled;
    m_sink.AddStep(QStringLiteral("END"), entries ? QStringLiteral("Add objects to custom list")
                                                  : QStringLiteral("Prepare objects for scripting"));
    QList<Objects> lists;
    if (!LoadKindLists(lists))
        return Outcome::Cancelled;
    m_sink.SetStepMax(totalCount(lists));
    m_sink.NextStep();
    qint32 done = 0;
    for (const auto &list : lists) {
        for (const auto &object : list) {
            if (object->InSQL()) {
                if (!entries)
                    append(object, ScriptAction::Create);
                else
                    *entries << CustomListEntry{QStringLiteral("I") + object->DBID(),
                                                object->ObjectType(),
                                                object->IconToUse(true),
                                                object->Name(),
                                                object->Owner(),
                                                object->ObjectDisplayName()};
            }
            m_sink.SetStepProgress(++done);
            if (m_sink.Cancelled())
                return Outcome::Cancelled;
        }
    }
    m_sink.NextStep();
    return Outcome::Found;
}

void ScriptObjectSearch::BuildCustomObjectList(const QList<std::pair<QString, QString>> &checkedLines)
{
    m_creator.ObjectsToScript().Clear();
    for (const auto &[tag, key] : checkedLines)
        if (auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(m_db.GetObject(tag, key)))
            append(object, ScriptAction::Create);
}
