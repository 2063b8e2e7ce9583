#pragma once

#include "core/common/OperationNotice.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/KOVRAObjectVSS.h"

#include <QList>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class JobContext;
class KovraError;

// What a check-in needs of the object, copied so that it can run on any thread.
struct ObjectCheckInSubject
{
    std::shared_ptr<const KOVRAObjectVSS::KindConstants> kind;
    QString owner;
    QString name;
    QString itemName;      // the script item in the store
    QString throwAwayName; // the bracketed name the syntax test creates and drops
    bool isNew = false;
};

// A new object the check-in created in the database, and whether the store added its text.
struct CreatedObject
{
    QString id;
    QString name;
    QString owner;
    bool stored = false;
};

// The syntax test and the check-in of an existing object, on the connections they are handed and
// with what they need of the object copied in, so that a job can run them on connections of its
// own. What the user is to be told is added to the notices handed in, in the order the user reads it.
//
// Under a job (job not null) the work stops only where stopping leaves nothing half done: the
// throw-away creation and the ALTER can be cancelled while they run (the server undoes them), and
// once the database took the new text the store's check-in always follows. A cancel throws
// JobCancelled.
class ObjectCheckIn
{
public:
    using Subject = ObjectCheckInSubject;
    ObjectCheckIn(Subject subject, KOVRASQL &sql, KOVRAVSS &vss, OperationNotices &notices,
                  const JobContext *job = nullptr);

    // Creates and drops the text under the throw-away name; for an existing object also checks that
    // the text keeps the object's owner and name.
    bool test(const QString &content);
    // Tests the text, runs it as ALTER and then checks it in to the store. True when the store took
    // it; when the database took it and the store did not, a notice says so and the text stays in
    // the working file.
    bool checkInExisting(const QString &content, const QString &comment);
    // Tests the text of a new object, creates it and adds it to the store; nothing when it was not
    // created. Once created, the store's add always follows. What the object does when the store
    // did not add it is left to KOVRAObjectVSS::AfterCheckInNew.
    std::optional<CreatedObject> checkInNew(const QString &content, const QString &comment);

    static QString stripDriverPrefix(const QString &text);
    // The server's message without the driver's prefix, followed by the line it points at.
    static QString serverMessage(const KovraError &error);
    // The kind's keyword phrases as a message names them: "CREATE PROCEDURE" or "CREATE PROC".
    static QString parseKeywordList(const KOVRAObjectVSS::KindConstants &kind);

private:
    enum class Interruptible { No, Yes };
    void execute(const QString &statement, Interruptible interruptible);
    QString keepInWorkingFile(const QString &text);
    void note(const QString &text, NoticeIcon icon, const QString &title) const
    {
        m_notices.append(OperationNotice{text, icon, title});
    }

    Subject m_subject;
    KOVRASQL &m_sql;
    KOVRAVSS &m_vss;
    OperationNotices &m_notices;
    const JobContext *m_job;
};

// What a check-in job hands back: whether the step did its work (the test passed, the store took
// the text) and what the user is to be told, in order.
struct CheckInJobResult
{
    bool done = false;
    OperationNotices notices;
    std::optional<CreatedObject> created; // a new object's check-in that created it
    // An existing object's state as it reads after a check-in the store took, so that the window
    // reads nothing; none when reading it failed.
    std::optional<KOVRAObjectVSS::ObjectState> state;
};

enum class CheckInStep { Test, CheckIn };

// Runs statement on the open connection of sql for a job: a cancel stops the command while it
// waits, and since a stopped command did nothing, JobCancelled is thrown then; another failure
// throws the server's KovraError. Cancelled already: JobCancelled before anything runs.
void ExecuteInterruptibly(KOVRASQL &sql, const QString &statement, const JobContext &job);

// The body of a check-in job: opens a database connection and a store of its own with the logins
// given, then runs the step as ObjectCheckIn does under the job's cancel rule.
CheckInJobResult RunCheckInJob(JobContext &context, const KOVRASQL::Login &database, const KOVRAVSS::Login &store,
                               const ObjectCheckInSubject &subject, CheckInStep step, const QString &content,
                               const QString &comment);
