#include "core/model/KOVRAField.h"

const KOVRAFields::FieldPtr &KOVRAFields::Add(const QString &name)
{
    auto field = std::make_shared<KOVRAField>();
    field->SetName(name);
    return m_fields.Add(name, std::move(field));
}
