#pragma once

#include <QString>
#include <QVariant>

// The integer of a result cell, and its text as QVariant::toString writes it, read straight from
// the cell when it holds an int or a 64-bit integer (what the servers answer for ids): the
// variant's general conversion cost more than the rest of a row's handling in a reload of tens of
// thousands of rows. Any other value is converted as the variant converts it.
inline qint64 IntegerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
        return *static_cast<const int *>(value.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(value.constData());
    default:
        return value.toLongLong();
    }
}

inline QString IntegerTextOf(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong)
        return QString::number(IntegerOf(value));
    return value.toString();
}
