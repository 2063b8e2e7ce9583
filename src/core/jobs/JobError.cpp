#include "core/jobs/JobError.h"

#include "core/common/Guard.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/DataAccessErrors.h"

QString JobError::guardText() const
{
    return code == JobErrorCode::Internal ? text : GuardText(number, source, text);
}

JobError JobError::cancelled()
{
    JobError error;
    error.code = JobErrorCode::Cancelled;
    error.text = QStringLiteral("Cancelled.");
    return error;
}

bool JobError::isCancelledCommand(const KovraError &error)
{
    constexpr qint32 kQueryCancelled = 3617;
    return error.nativeError() == kQueryCancelled;
}

JobError JobError::fromKovraError(const KovraError &e)
{
    JobError error;
    error.code = e.number() == DataAccess::kCommandError ? JobErrorCode::Server : JobErrorCode::Failed;
    error.number = e.number();
    error.source = e.source();
    error.serverNumber = e.nativeError();
    error.state = e.sqlState();
    error.line = e.line();
    error.text = e.description();
    if (const auto *refusal = dynamic_cast<const OperationError *>(&e)) {
        error.title = refusal->title();
        error.icon = refusal->icon();
    }
    return error;
}

JobError JobError::internal(const std::exception &e)
{
    JobError error;
    error.code = JobErrorCode::Internal;
    error.text = QString::fromLocal8Bit(e.what());
    return error;
}

JobError JobError::failed(const QString &text)
{
    JobError error;
    error.text = text;
    return error;
}
