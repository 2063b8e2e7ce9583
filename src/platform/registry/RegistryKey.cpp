#include "platform/registry/RegistryKey.h"

RegistryKey::RegistryKey(qint32 root, const QString &path, std::shared_ptr<RegistryFile> file)
    : m_root(root), m_path(path), m_values(std::make_shared<RegistryValues>()),
      m_subKeys(std::make_shared<RegistryKeys>(std::move(file)))
{
    if (!path.trimmed().isEmpty())
        m_name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    m_key = QString::number(root) + QLatin1Char('\\') + path;
}
