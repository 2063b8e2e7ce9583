#pragma once

#include "platform/base/KovraError.h"
#include "platform/dataaccess/Field.h"
#include "platform/dataaccess/ResultData.h"

#include <QList>
#include <QString>

// A client-side, read-only record set. It holds every row the command returned, so it stays
// readable after its connection has closed and RecordCount is exact. It starts on the first
// result set (closed when the command returned none) at its first row.
//
// Reading a field at EOF raises 3021 and an unknown field name 3265; reading a closed record set
// (a command that returned no rows) raises 3704: never undefined behaviour.
class Recordset
{
public:
    Recordset() = default;
    explicit Recordset(ResultData data);

    // True when the current result set exists (the command returned at least one result set).
    bool IsOpen() const { return m_current < m_data.tables.size(); }

    // "EOF" itself is a macro of the C library, hence the name.
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveNext();
    void MoveFirst();
    qint64 RecordCount() const;
    qint64 AbsolutePosition() const { return m_row + 1; }

    int FieldCount() const;
    QString FieldName(int index) const;
    // Case-insensitive lookup; the first column of that name wins.
    Field Fields(const QString &name) const;
    Field Fields(int index) const;
    // Fields(index).Value without copying it or the field's name, for loops over many rows; it
    // stays valid while the record set lives. The same errors as Fields.
    const QVariant &FieldValue(int index) const;
    int FieldIndex(const QString &name) const; // -1 when missing
    QVariant Value(const QString &name) const { return Fields(name).Value; }

    // Moves to the next result set and its first row. False (and closed) when there is none.
    bool NextRecordset();

    // Rows changed by the statements of the command; -1 when none reported a count.
    qint64 RecordsAffected() const { return m_data.rowsAffected; }
    // Informational messages (PRINT, warnings) in the order the server sent them.
    const QList<KovraError> &Messages() const { return m_data.messages; }
    // Result sets, row counts and messages in the order the server sent them.
    const QList<ResultStep> &Steps() const { return m_data.steps; }

    const ResultTable *currentTable() const { return IsOpen() ? &m_data.tables.at(m_current) : nullptr; }

private:
    const ResultTable &table() const;
    const QVariantList &row() const;

    ResultData m_data;
    int m_current = 0;
    qint64 m_row = 0;
};
