#include "platform/dataaccess/Recordset.h"

#include "platform/dataaccess/DataAccessErrors.h"

Recordset::Recordset(ResultData data) : m_data(std::move(data))
{}

const ResultTable &Recordset::table() const
{
    if (!IsOpen())
        throw DataAccess::objectClosedError(DataAccess::recordsetSource());
    return m_data.tables.at(m_current);
}

const QVariantList &Recordset::row() const
{
    const ResultTable &t = table();
    if (m_row < 0 || m_row >= t.rows.size())
        throw DataAccess::noCurrentRecordError();
    return t.rows.at(m_row);
}

bool Recordset::IsEOF() const
{
    return m_row >= table().rows.size();
}

bool Recordset::IsBOF() const
{
    const ResultTable &t = table();
    return t.rows.isEmpty() || m_row < 0;
}

void Recordset::MoveNext()
{
    if (IsEOF())
        row(); // raises "no current record", as moving past the end does
    ++m_row;
}

void Recordset::MoveFirst()
{
    table();
    m_row = 0;
}

qint64 Recordset::RecordCount() const
{
    return table().rows.size();
}

int Recordset::FieldCount() const
{
    return int(table().columns.size());
}

QString Recordset::FieldName(int index) const
{
    const ResultTable &t = table();
    if (index < 0 || index >= t.columns.size())
        throw DataAccess::itemNotFoundError();
    return t.columns.at(index);
}

int Recordset::FieldIndex(const QString &name) const
{
    const QStringList &cols = table().columns;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Recordset::Fields(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw DataAccess::itemNotFoundError();
    return Fields(i);
}

Field Recordset::Fields(int index) const
{
    const QString name = FieldName(index);
    return {name, row().at(index)};
}

const QVariant &Recordset::FieldValue(int index) const
{
    if (index < 0 || index >= table().columns.size())
        throw DataAccess::itemNotFoundError();
    return row().at(index);
}

bool Recordset::NextRecordset()
{
    if (m_current < m_data.tables.size())
        ++m_current;
    m_row = 0;
    return IsOpen();
}
