#include "platform/sqlite/FailurePolicy.h"

#include "platform/sqlite/Error.h"

namespace sqlite {

void FailurePolicy::raise(Stage, int code, const QString &message, const QString &) const
{
    throw Error(code, message);
}

QString FailurePolicy::explainConstraint(sqlite3_stmt *, int, const QString &message) const
{
    return message;
}

void FailurePolicy::report(Stage stage, int code, const QString &message, const QString &path) const
{
    raise(stage, code, message, path);
    throw Error(code, message);
}

const FailurePolicy &FailurePolicy::throwing()
{
    static const FailurePolicy policy;
    return policy;
}

} // namespace sqlite
