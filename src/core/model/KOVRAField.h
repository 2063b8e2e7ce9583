#pragma once

#include "core/common/KeyedList.h"
#include "core/model/KOVRAIcons.h"

#include <QString>
#include <memory>

class KOVRAField;

// An ordered list of fields keyed by Name (case-insensitive; missing and duplicate names throw).
class KOVRAFields
{
public:
    using FieldPtr = std::shared_ptr<KOVRAField>;

    const FieldPtr &Item(const QString &name) const { return m_fields.Item(name); }
    const FieldPtr &Add(const QString &name);
    int Count() const { return m_fields.Count(); }
    bool Contains(const QString &name) const { return m_fields.Contains(name); }
    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

private:
    KeyedList<KOVRAField> m_fields;
};

// One node of the tree that describes an object's columns or parameters.
class KOVRAField
{
public:
    const KOVRAIcons::IconPtr &Icon() const { return m_icon; }
    void SetIcon(KOVRAIcons::IconPtr icon) { m_icon = std::move(icon); }
    KOVRAFields &Children() { return m_children; }
    const KOVRAFields &Children() const { return m_children; }
    const QString &Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    const QString &ExtraFunction() const { return m_extraFunction; }
    void SetExtraFunction(const QString &v) { m_extraFunction = v; }

private:
    KOVRAIcons::IconPtr m_icon;
    KOVRAFields m_children;
    QString m_name;
    QString m_extraFunction;
};
