#pragma once

#include "platform/base/KovraError.h"

// The error numbers of the version store. Callers map some of them to their own sentences
// (creating a project reports the first three by number); the rest reach the user with their
// description.
namespace VssError {
constexpr qint32 number(quint32 hex)
{
    return static_cast<qint32>(hex);
}

constexpr qint32 kAlreadyExists = number(0x8004D694u); // a live item of that name is in the project
constexpr qint32 kNameStructure = number(0x80040000u); // a name holding a path separator
constexpr qint32 kInvalidName = number(0x8004D848u);   // empty, reserved or forbidden characters
constexpr qint32 kNotFound = number(0x8004D100u);      // no item of that item path
constexpr qint32 kNotOpen = number(0x8004D101u);       // no database open
constexpr qint32 kIniUnreadable = number(0x8004D102u); // the "srcsafe.ini" file is missing or unreadable
constexpr qint32 kNotAStore = number(0x8004D103u);     // the data file is not a version store
constexpr qint32 kNewerStore = number(0x8004D104u);    // the store was made by a newer program
constexpr qint32 kBadLogin = number(0x8004D105u);      // unknown user or wrong password
constexpr qint32 kCheckedOut = number(0x8004D106u);    // someone holds a check-out that forbids the step
constexpr qint32 kNotCheckedOut = number(0x8004D107u); // the connected user holds no check-out
constexpr qint32 kWrongType = number(0x8004D108u);     // a file operation on a project or the reverse
constexpr qint32 kDeletedItem = number(0x8004D109u);   // the step needs a live (or a deleted) item
constexpr qint32 kNoVersion = number(0x8004D10Au);     // the item has no such version
constexpr qint32 kLocalFile = number(0x8004D10Bu);     // the working file could not be read or written
constexpr qint32 kStoreFailure = number(0x8004D10Cu);  // the data file refused a step (busy, full, damaged)
constexpr qint32 kNoRight = number(0x8004D10Du);       // the step needs the store's administrator
constexpr qint32 kUserExists = number(0x8004D10Eu);    // a user of that name exists
constexpr qint32 kStoreExists = number(0x8004D10Fu);   // a store is already in that folder
constexpr qint32 kDamaged = number(0x8004D110u);       // the data file is damaged (kovra-store check tells where)

// Throws a KovraError with the store as its source.
[[noreturn]] void raise(qint32 number, const QString &description);
} // namespace VssError
