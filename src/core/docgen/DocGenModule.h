#pragma once

#include "core/docgen/DocGenFile.h"

#include <QString>
#include <memory>
#include <vector>

// A named group of source files whose references to database objects are documented.
class DocGenModule
{
public:
    qint32 Index = 0; // 1-based position in the owning list, kept by the list
    QString Name;
    QString Project;
    QString Description;
    QString CreatedBy;
    QString CreatedOn;
    QString DevelopedBy;
    QString Path; // the folder relative to which the documentation names the files

    DocGenFiles &Files() { return m_files; }
    const DocGenFiles &Files() const { return m_files; }

private:
    DocGenFiles m_files;
};

// The modules in insertion order, addressed by 1-based position; names need not be unique.
class DocGenModules
{
public:
    // 1-based; a position outside 1..Count is a caller's error (KovraError).
    DocGenModule &Item(qint32 index) const;
    DocGenModule &Add();
    qint32 Count() const { return qint32(m_modules.size()); }
    void Clear() { m_modules.clear(); }
    void Remove(qint32 index);

    auto begin() const { return m_modules.begin(); }
    auto end() const { return m_modules.end(); }

private:
    void ReIndex();
    std::vector<std::unique_ptr<DocGenModule>> m_modules;
};
