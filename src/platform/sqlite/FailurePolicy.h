#pragma once

#include <QString>

struct sqlite3_stmt;

namespace sqlite {

// Where SQLite refused: owners word their errors by it (a store reports an unreadable data file
// differently from a value it could not take).
enum class Stage {
    Open,    // opening the file
    Prepare, // compiling a statement
    Bind,    // binding a value
    Step,    // running a statement or a script
};

// How a connection's owner turns SQLite's refusals into its own errors. raise() must throw; the
// default throws sqlite::Error with SQLite's code and message.
class FailurePolicy
{
public:
    virtual ~FailurePolicy() = default;
    [[noreturn]] virtual void raise(Stage stage, int code, const QString &message, const QString &path) const;

    // What an owner adds to the message of a constraint a running statement broke (the row's key,
    // the foreign key that failed), while statement, not yet reset, can still be looked at. The
    // default adds nothing.
    virtual QString explainConstraint(sqlite3_stmt *statement, int code, const QString &message) const;

    // raise(), and sqlite::Error should an owner's raise() return after all.
    [[noreturn]] void report(Stage stage, int code, const QString &message, const QString &path) const;

    // The default policy, shared by every connection that names none.
    static const FailurePolicy &throwing();
};

} // namespace sqlite
