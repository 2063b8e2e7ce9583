#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Tokens.h"

namespace localdb {

// The server's messages, with SQL Server's numbers, severities and texts.
namespace Messages {

ServerMessage error(int number, int severity, int line, const QString &text);
ServerMessage info(int number, int line, const QString &text, int severity = 0);

// 102 "Incorrect syntax near 'x'." or 156 "Incorrect syntax near the keyword 'x'." for a reserved word.
ServerMessage syntaxNear(const Token &token);
ServerMessage unclosedQuote(int line, const QString &rest);                   // 105
ServerMessage missingEndComment(int line);                                    // 113
ServerMessage mustBeFirstInBatch(int line, const QString &what);              // 111, what = "CREATE PROCEDURE"
ServerMessage invalidObjectName(int line, const QString &name);               // 208
ServerMessage invalidColumnName(int line, const QString &name);               // 207
ServerMessage ambiguousColumnName(int line, const QString &name);             // 209
ServerMessage nestingExceeded(int line, int limit);                           // 217
// What a statement that finds its new object's name taken (2714) was making: the server tells them
// apart by the message's state.
enum class NewObject { Table = 6, Module = 3, Trigger = 2, Constraint = 5, Other = 1 };
ServerMessage objectExists(int line, const QString &name, NewObject kind);    // 2714
ServerMessage cannotDrop(int line, const QString &kind, const QString &name); // 3701
ServerMessage procedureNotFound(int line, const QString &name);               // 2812
ServerMessage variableDeclaredTwice(int line, const QString &name);           // 134
ServerMessage loginFailed(const QString &login);                              // 18456
ServerMessage cannotOpenDatabase(const QString &database);                    // 4060
ServerMessage databaseNotFound(int line, const QString &database);            // 911
ServerMessage serverNotFound();                                               // 17
ServerMessage notSupported(int line, const QString &what);                    // 40517
ServerMessage queryCancelled(int line);        // 3617, the client stopped the batch
ServerMessage uncommittable(int line);         // 3930, a write or COMMIT in a doomed transaction
// 232: a float or real beyond type's range, the value written with six decimals.
ServerMessage floatOverflow(const QString &type, double value);
// 8115: an expression's value beyond type ("int", "float" ...).
ServerMessage expressionOverflow(int line, const QString &type);
// 271 for SQLite's refusal to write a generated column (an INSERT's list or an UPDATE's SET names
// a computed column); nullopt for other messages.
std::optional<ServerMessage> computedColumnWritten(int line, const QString &sqliteMessage);

bool isReservedWord(const QString &word);
// The token a 102 or 156 message names ("x" of "Incorrect syntax near 'x'.").
QString nearWhat(const ServerMessage &syntaxError);

} // namespace Messages

[[noreturn]] void raise(const ServerMessage &message);
// A failure of the storage itself (SQLite's result code and message), as the server words its
// like: a lock held too long (1222), memory (701), a read-only database (3906), a full disk
// (1101), triggers nested too deeply (217); anything else is refused by name (40517), so that no
// message of the storage reaches the user as it is.
[[noreturn]] void raiseStorageFailure(int sqliteCode, const QString &sqliteMessage, const QString &database,
                                      int line);
// Raises cause followed by the messages the server sends right after it: they travel as the
// error's partial result at position 0 (followUps() reads them), and a CATCH sees the last of them.
[[noreturn]] void raiseFollowedBy(const ServerMessage &cause, const QList<ServerMessage> &followUps);
// The messages that follow error (raiseFollowedBy), none for other errors.
QList<ServerMessage> followUps(const ServerError &error);
// A view whose tables lost columns it was created with: 4502, then 4413.
[[noreturn]] void raiseViewColumnsLost(const QString &view, int line);
// A constraint that could not be created: cause, then 1750.
[[noreturn]] void raiseConstraintNotCreated(const ServerMessage &cause);
// A constraint that could not be dropped: cause, then 3727.
[[noreturn]] void raiseConstraintNotDropped(const ServerMessage &cause);

} // namespace localdb
