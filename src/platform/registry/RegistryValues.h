#pragma once

#include "platform/registry/RegistryValue.h"

#include <QList>
#include <memory>

// The values of one key snapshot, in the order the registry enumerates them. Lookups by name
// compare exactly, letter case included, and take the first match.
class RegistryValues
{
public:
    using ValuePtr = std::shared_ptr<RegistryValue>;

    // The value of that exact name, or nullptr.
    ValuePtr Item(const QString &Name) const;
    qint32 Count() const { return qint32(m_values.size()); }
    auto begin() const { return m_values.cbegin(); }
    auto end() const { return m_values.cend(); }
    bool IsValidItem(const QString &Name) const { return Item(Name) != nullptr; }
    // The data of the value of that exact name, "" when there is none.
    QString GetValueData(const QString &Name) const;

private:
    friend class Registry;
    const ValuePtr &add(const QString &name, qint32 dataType, const QString &dataValue);

    QList<ValuePtr> m_values;
};
