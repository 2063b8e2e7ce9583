#pragma once

#include "platform/localdb/query/QueryTranslator.h"

namespace localdb {

// An OVER clause or a named window: the token ranges of its parts, -1 for a part not given.
struct QueryTranslator::Window
{
    QString base; // the named window it refines, "" for none
    int baseToken = -1;
    int partitionFrom = -1; // the expressions after PARTITION BY
    int partitionTo = -1;
    int orderFrom = -1; // the items after ORDER BY
    int orderTo = -1;
    int frameFrom = -1; // ROWS or RANGE and its bounds
    int frameTo = -1;
    bool named = false; // parts came from the WINDOW clause
};

} // namespace localdb
