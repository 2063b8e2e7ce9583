#pragma once

#include "core/common/KeyedList.h"
#include "core/projects/KOVRAProject.h"

#include <QString>
#include <memory>

// An ordered list of project records keyed by name, letter case ignored.
class KOVRAProjects
{
public:
    using ProjectPtr = std::shared_ptr<KOVRAProject>;

    // By name, or by position from 1; throws KovraError when the list holds no such record.
    const ProjectPtr &Item(const QString &Key) const { return m_projects.Item(Key); }
    const ProjectPtr &Item(int Position) const { return m_projects.At(Position - 1); }
    // With a Name, a new record of that name is made and appended; otherwise spToAdd is appended
    // under its own name. Throws KovraError when the name is taken (in any case) or there is no
    // record to add.
    const ProjectPtr &Add(const QString &Name, ProjectPtr spToAdd = {});
    int Count() const { return m_projects.Count(); }
    auto begin() const { return m_projects.begin(); }
    auto end() const { return m_projects.end(); }

    // Renames a record and keeps its place in the list. Throws KovraError, leaving the list as it
    // was, when OriginalName is not held or NewName is held by another record.
    const ProjectPtr &ChangeProjectName(const QString &OriginalName, const QString &NewName);
    // Orders the records by Sequence. Built for distinct numbers 1..n: a number below 0 or beyond
    // the list's reach throws KovraError and leaves the list as it was; of two records with the
    // same number only the later one stays.
    void SortBySequence();

private:
    friend class ProjectStore;
    // Lists a record under a key of the caller's choosing; the store lists a second record whose
    // name differs from a listed one only in case under a key made distinct this way.
    void addUnderKey(const QString &key, ProjectPtr project) { m_projects.Add(key, std::move(project)); }

    KeyedList<KOVRAProject> m_projects;
};
