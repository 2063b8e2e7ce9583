#pragma once

#include "platform/base/KovraError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What one command sent back, as the providers hand it to a Recordset: every result set in order,
// the rows the other statements changed and the informational messages. A null QVariant is NULL;
// an empty text is a non-null empty QString.
struct ResultTable
{
    QStringList columns;
    QList<QVariantList> rows;
};

struct ResultData
{
    QList<ResultTable> tables;
    qint64 rowsAffected = -1; // sum over the statements that report a count; -1 when none did
    QList<KovraError> messages;

    void addRowsAffected(qint64 n)
    {
        if (n < 0)
            return;
        rowsAffected = rowsAffected < 0 ? n : rowsAffected + n;
    }
};
