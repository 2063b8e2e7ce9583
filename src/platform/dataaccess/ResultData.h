#pragma once

#include "platform/base/KovraError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// What one command sent back, as the providers hand it to a Recordset: every result set in order,
// the rows the other statements changed and the informational messages. A null QVariant is NULL;
// an empty text is a non-null empty QString.
struct ResultTable
{
    QStringList columns;
    QList<QVariantList> rows;
    // The rows went to the command's RowSink while they were read: rows is empty and
    // streamedRows holds their number.
    bool streamed = false;
    qint64 streamedRows = 0;
    // The server reports the rows' count after it (not under SET NOCOUNT ON).
    bool countShown = true;
};

// Receives the rows of each result set while a command runs, in chunks: the result set's column
// names, the next rows (the receiver may move them out) and whether they are the result set's
// first. Answering false stops the command; it then fails with a command error.
using RowSink = std::function<bool(const QStringList &columns, QList<QVariantList> &rows, bool first)>;

// One thing the command sent back, in the order the server sent them: a result set (value: its
// index in tables), a statement's row count (value: the count) or an informational message
// (value: its index in messages).
struct ResultStep
{
    enum class Kind { Rows, Count, Message };
    Kind kind = Kind::Rows;
    qint64 value = 0;
};

struct ResultData
{
    QList<ResultTable> tables;
    qint64 rowsAffected = -1; // sum over the statements that report a count; -1 when none did
    QList<KovraError> messages;
    QList<ResultStep> steps;

    void addTable(ResultTable table)
    {
        steps.append({ResultStep::Kind::Rows, tables.size()});
        tables.append(std::move(table));
    }
    void addRowsAffected(qint64 n)
    {
        if (n < 0)
            return;
        steps.append({ResultStep::Kind::Count, n});
        rowsAffected = rowsAffected < 0 ? n : rowsAffected + n;
    }
    void addMessage(const KovraError &message)
    {
        steps.append({ResultStep::Kind::Message, messages.size()});
        messages.append(message);
    }
};
