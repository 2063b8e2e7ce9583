#pragma once

#include <QString>

// One value of a key as it was read: its name ("(Default)" for the unnamed value), its registry
// type number as decimal text ("1" for REG_SZ) and its data decoded to text.
class RegistryValue
{
public:
    const QString &Name() const { return m_name; }
    QString DataType() const { return QString::number(m_dataType); }
    const QString &DataValue() const { return m_dataValue; }

private:
    friend class RegistryValues;
    explicit RegistryValue(QString name) : m_name(std::move(name)) {}

    QString m_name;
    qint32 m_dataType = 0;
    QString m_dataValue;
};
