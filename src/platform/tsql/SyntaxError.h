#pragma once

#include <QString>

namespace tsql {

// An error as SQL Server reports it for a batch that does not parse.
struct SyntaxError
{
    int number = 0;
    int severity = 15;
    int state = 1;
    int line = 0; // line within the batch, from 1
    QString text;
};

} // namespace tsql
