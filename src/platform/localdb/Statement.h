#pragma once

#include <QList>

namespace localdb {

// One statement of a batch as token positions: tokens [first, end). IF keeps its condition in
// [first + 1, conditionEnd) and its branches in children (then, optionally else); a BEGIN ... END
// block keeps its statements in children.
struct Statement
{
    enum Kind { Select, If, Block, Create, Alter, Drop, Exec, Set, Use, Print, Dml, Permission, Unsupported };
    Kind kind = Select;
    int first = 0;
    int end = 0;
    int conditionEnd = 0;
    bool implicitExec = false; // a procedure name standing first in the batch, without EXEC
    QList<Statement> children;
};

} // namespace localdb
