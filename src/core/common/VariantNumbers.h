#pragma once

#include <QString>
#include <QVariant>
#include <charconv>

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

// IntegerTextOf written into text, in place when text holds the only reference to its characters:
// a loop over many rows keeps one text instead of making one per row.
inline void SetIntegerText(QString &text, const QVariant &value)
{
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong) {
        text = value.toString();
        return;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, IntegerOf(value));
    text.resize(0);
    text.append(QLatin1StringView(digits, written.ptr - digits));
}
