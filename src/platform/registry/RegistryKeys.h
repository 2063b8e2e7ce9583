#pragma once

#include <QList>
#include <QString>
#include <memory>

class RegistryFile;
class RegistryKey;

// Key snapshots in the order the registry enumerates them, each under its RegistryKey::Key().
class RegistryKeys
{
public:
    using KeyPtr = std::shared_ptr<RegistryKey>;

    // Records added with Add read the registry file given here (the user's file when none).
    explicit RegistryKeys(std::shared_ptr<RegistryFile> file = {});

    // Throws KovraError (invalid argument) when no record has that key.
    const KeyPtr &Item(const QString &Key) const;
    // Reads the key exactly as Registry::GetKeyData does and appends the record. Name is not used:
    // the record takes its name from Path.
    const KeyPtr &Add(qint32 Root, const QString &Path, const QString &Name, bool GetValues = true,
                      bool GetSubKeys = true);
    qint32 Count() const { return qint32(m_keys.size()); }
    auto begin() const { return m_keys.cbegin(); }
    auto end() const { return m_keys.cend(); }

private:
    friend class Registry;
    const KeyPtr &append(KeyPtr key);

    std::shared_ptr<RegistryFile> m_file;
    QList<KeyPtr> m_keys;
};
