#pragma once

#include "platform/registry/RegistryBatch.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryValues.h"

#include <QString>
#include <memory>

class RegistryFile;
class RegistryNode;

// The program's only access to the registry. It holds no state of the registry: every operation
// reads the registry file afresh, and every change is written at once. Failures are reported only
// through results: a key that does not exist reads as empty, a failed change returns false.
// Names and data have no length limit.
//
// Only the root HKEY_CURRENT_USER exists; a key below any other root never opens.
class Registry
{
public:
    static constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001u);

    // On the user's registry file.
    Registry();
    explicit Registry(std::shared_ptr<RegistryFile> file);

    bool KeyExists(qint32 KeyNode, const QString &KeyName) const;
    // Whether the key holds a value of exactly that name, letter case included.
    bool KeyValueExists(qint32 KeyNode, const QString &KeyName, const QString &KeyValueName) const;
    // The decoded data of the value of exactly that name ("" asks for the unnamed value); "" when
    // the key or the value is missing.
    QString GetValue(qint32 KeyNode, const QString &KeyName, const QString &KeyValueName) const;
    // Every value of the key, the unnamed one listed as "(Default)"; empty when the key is missing.
    std::shared_ptr<RegistryValues> GetAllValues(qint32 KeyNode, const QString &KeyName) const;
    // A record of the key, also when the key does not exist (its lists are then empty). With
    // GetSubKeys the sub-keys are read down to the bottom of the tree, each with its values when
    // GetValues is set.
    std::shared_ptr<RegistryKey> GetKeyData(qint32 KeyNode, const QString &KeyName, bool GetValues = true,
                                            bool GetSubKeys = true) const;
    std::shared_ptr<RegistryKeys> GetAllSubKeys(qint32 KeyNode, const QString &KeyName, bool GetValues = false,
                                                bool GetSubKeys = false) const;
    // Stores ValueData (without one trailing NUL, when it ends with one) as a text value, creating
    // the key and every missing key above it.
    bool WriteValue(qint32 KeyNode, const QString &KeyName, const QString &ValueName, const QString &ValueData);
    // Deletes a key that has no sub-keys; false for a key with sub-keys, a missing key or the root.
    bool DeleteKey(qint32 KeyNode, const QString &KeyName);
    // Writes every change of the batch in one write; false (and nothing changed) when the root is
    // not HKEY_CURRENT_USER, a change would delete the root itself, or the file cannot be written.
    bool Apply(qint32 KeyNode, const RegistryBatch &batch);

    const std::shared_ptr<RegistryFile> &File() const { return m_file; }

private:
    std::shared_ptr<RegistryKey> buildKey(const RegistryNode &root, qint32 keyNode, const QString &keyName,
                                          bool getValues, bool getSubKeys) const;
    void fillSubKeys(RegistryKeys &list, const RegistryNode &root, qint32 keyNode, const QString &keyName,
                     bool getValues, bool getSubKeys) const;

    std::shared_ptr<RegistryFile> m_file;
};
