#pragma once

#include "core/projects/KOVRAProjects.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ProjectSecrets;
class Registry;
class RegistryBatch;
class RegistryKey;

// The user's project list: one numbered sub-key per project below the program's key, numbered by
// recency (1 = the most recently opened), with the project's settings as text values. Saved
// passwords are not in the registry but in the project secrets; the registry keeps only the flags
// that say whether they are saved.
//
// Nothing is kept in memory: every operation reads the registry afresh and every record it returns
// is new. Every change is one write of the registry, so the list on disk is always whole: a
// renumbering rewrites the whole list at once, numbered 1..n without gaps.
class ProjectStore
{
public:
    using ProjectPtr = std::shared_ptr<KOVRAProject>;

    ProjectStore(std::shared_ptr<Registry> registry, std::shared_ptr<ProjectSecrets> secrets);

    // The project that "ProjectToOpen" names (its Default set), or nullptr.
    ProjectPtr GetDefaultProject() const;
    ProjectPtr FindProjectByID(qint32 SequenceID) const;
    // Every stored project in ascending Sequence order; empty when either flag is false. A project
    // whose name differs from an earlier one only in case is listed too, under a key of its own.
    std::shared_ptr<KOVRAProjects> FindAllProjects(bool bGetProjectValues = true, bool bGetAllSubProjects = true) const;
    // Whether another stored project has the name strNewName (case ignored). False without looking
    // when the two names are equal, case included.
    bool ProjectNameExists(const QString &strNewName, const QString &strOldName) const;
    // Stores the project under its Sequence; a Sequence of -1 first becomes the next free number
    // (the record is changed). Its saved passwords follow its flags. Throws KovraError when the
    // record has no valid number or the registry cannot be written.
    void SaveProject(KOVRAProject &spToSave);
    // The highest number in use, 0 when there is no project.
    qint32 GetRegistryProjectCount() const;
    // Removes the project (found by number and name, or else by name) and numbers the rest 1..n-1
    // in their order; its saved passwords go with it. Throws KovraError when it is not stored or
    // the registry cannot be written.
    void RemoveProject(const KOVRAProject &spToRemove);
    // "" at index 0, then the names of projects 1 to 4 that exist.
    QStringList GetMostRecentProject() const;
    // Makes project number SequenceID number 1; those that stood before it move down by one.
    // Throws KovraError when no project has that number or the registry cannot be written.
    void MoveProjectToTop(qint32 SequenceID);

private:
    struct Stored
    {
        QString keyName;
        ProjectPtr project;
    };

    ProjectPtr LoadProjectFromKey(const RegistryKey &key, bool withPasswords) const;
    std::vector<Stored> storedProjects(bool withPasswords) const;
    void rewriteList(const std::vector<Stored> &current, const std::vector<Stored> &ordered);
    static void addProjectValues(RegistryBatch &batch, const QString &keyName, const KOVRAProject &project);
    void commit(const RegistryBatch &batch, const QString &what);

    std::shared_ptr<Registry> m_registry;
    std::shared_ptr<ProjectSecrets> m_secrets;
};
