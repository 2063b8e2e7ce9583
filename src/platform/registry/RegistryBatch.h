#pragma once

#include <QList>
#include <QString>

// Changes to the keys below one root that Registry::Apply writes together, in one write of the
// registry file: either all of them reach the file or none does. Key names are paths below the
// root; the changes apply in the order they were added.
class RegistryBatch
{
public:
    // As Registry::WriteValue: a text value, the key created when missing.
    void WriteValue(const QString &KeyName, const QString &ValueName, const QString &ValueData);
    // Removes the value when it is there.
    void DeleteValue(const QString &KeyName, const QString &ValueName);
    // Removes the key with its values and every key below it, when it is there.
    void DeleteKeyTree(const QString &KeyName);

    bool isEmpty() const { return m_changes.isEmpty(); }

private:
    friend class Registry;
    enum class Kind { WriteValue, DeleteValue, DeleteKeyTree };
    struct Change
    {
        Kind kind;
        QString keyName;
        QString valueName{};
        QString data{};
    };
    QList<Change> m_changes;
};
