#pragma once

#include "core/common/OperationNotice.h"

#include <QMetaType>
#include <QString>

#include <exception>

class KovraError;

// What kind of failure ended a job.
enum class JobErrorCode {
    Cancelled, // the user stopped the job; whatever it had begun was undone or never started
    Failed,    // a KOVRA layer refused or failed (the number and source say which)
    Server,    // the SQL Server (or the embedded server) raised an error
    Internal,  // an unexpected exception: a fault of ours, shown with its text
};

// The one error a job hands back to the window that started it. Core never shows it: the window
// decides how (a message box, a label on a page, a line in a step grid).
struct JobError
{
    JobErrorCode code = JobErrorCode::Failed;
    qint32 number = 0;       // the ADO-style number of the error (KovraError::number)
    QString source;          // the component that raised it
    qint32 serverNumber = 0; // the server's own message number, 0 when the server did not raise it
    QString state;           // the SQLSTATE the driver reported, "" when none
    qint32 line = 0;         // the line of the command text the server named, 0 when none
    QString text;            // the description a user reads
    // The title and icon of the message an operation words itself for a refusal (OperationError);
    // "" when the error has none and the window words it.
    QString title;
    NoticeIcon icon = NoticeIcon::Critical;

    // The text a window shows for an error it has no message of its own for, in the form every
    // window's guard uses for the errors it catches.
    QString guardText() const;

    static JobError cancelled();
    static JobError fromKovraError(const KovraError &error);
    // Whether error is what a command raises when a job's cancel stopped it (the server's "Query was
    // cancelled by user."); only a cancelled job's commands are stopped so.
    static bool isCancelledCommand(const KovraError &error);
    static JobError internal(const std::exception &error);
    // A refusal of our own, with only a text (a check that failed, a name that is taken).
    static JobError failed(const QString &text);
};

Q_DECLARE_METATYPE(JobError)

// Thrown inside a job's work by JobContext::checkCancelled; the runner turns it into
// JobError::cancelled(). Never leaves the worker thread.
class JobCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "job cancelled"; }
};
