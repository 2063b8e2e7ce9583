#include "core/docgen/DocGenModule.h"

#include "platform/base/KovraError.h"

DocGenModule &DocGenModules::Item(qint32 index) const
{
    if (index < 1 || index > Count())
        throw KovraError(9, QStringLiteral("DocGenModules"), QStringLiteral("Subscript out of range"));
    return *m_modules[size_t(index - 1)];
}

DocGenModule &DocGenModules::Add()
{
    m_modules.push_back(std::make_unique<DocGenModule>());
    ReIndex();
    return *m_modules.back();
}

void DocGenModules::Remove(qint32 index)
{
    Item(index);
    m_modules.erase(m_modules.begin() + (index - 1));
    ReIndex();
}

void DocGenModules::ReIndex()
{
    qint32 index = 0;
    for (const auto &module : m_modules)
        module->Index = ++index;
}
