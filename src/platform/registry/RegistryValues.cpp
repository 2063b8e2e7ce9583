#include "platform/registry/RegistryValues.h"

RegistryValues::ValuePtr RegistryValues::Item(const QString &Name) const
{
    for (const ValuePtr &v : m_values)
        if (v->Name() == Name)
            return v;
    return nullptr;
}

QString RegistryValues::GetValueData(const QString &Name) const
{
    const ValuePtr v = Item(Name);
    return v ? v->DataValue() : QString();
}

const RegistryValues::ValuePtr &RegistryValues::add(const QString &name, qint32 dataType, const QString &dataValue)
{
    ValuePtr v(new RegistryValue(name));
    v->m_dataType = dataType;
    v->m_dataValue = dataValue;
    m_values.append(std::move(v));
    return m_values.back();
}
