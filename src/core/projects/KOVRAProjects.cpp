#include "core/projects/KOVRAProjects.h"

#include <QList>

namespace {
const QString kSource = QStringLiteral("KOVRAProjects");
}

const KOVRAProjects::ProjectPtr &KOVRAProjects::Add(const QString &Name, ProjectPtr spToAdd)
{
    if (!Name.isEmpty()) {
        auto project = std::make_shared<KOVRAProject>();
        project->SetName(Name);
        return m_projects.Add(Name, std::move(project));
    }
    if (!spToAdd)
        throw KovraError(KovraError::kGeneric, kSource,
                         QStringLiteral("Invalid procedure call or argument: no project to add"));
    const QString key = spToAdd->Name();
    return m_projects.Add(key, std::move(spToAdd));
}

const KOVRAProjects::ProjectPtr &KOVRAProjects::ChangeProjectName(const QString &OriginalName, const QString &NewName)
{
    // The neighbours are found by an exact walk; the record itself by its key.
    QString before, after;
    bool matched = false;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        if (matched) {
            after = it.key();
            break;
        }
        if ((*it)->Name() == OriginalName)
            matched = true;
        else
            before = it.key();
    }
    if (!matched)
        before.clear();
    const ProjectPtr project = m_projects.Item(OriginalName);
    const ProjectPtr holder = m_projects.Find(NewName);
    if (holder && holder != project)
        throw KovraError(
            KovraError::kDuplicateKey, kSource,
            QStringLiteral("This key is already associated with an element of this collection: '%1'").arg(NewName));

    QList<KeyedList<KOVRAProject>::Entry> entries;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it)
        if (*it != project)
            entries.append({it.key(), *it});
    qsizetype at = entries.size();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!before.isEmpty() && entries[i].key.compare(before, Qt::CaseInsensitive) == 0) {
            at = i + 1;
            break;
        }
        if (before.isEmpty() && !after.isEmpty() && entries[i].key.compare(after, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    project->SetName(NewName);
    entries.insert(at, {NewName, project});
    m_projects.Clear();
    for (const auto &e : entries)
        m_projects.Add(e.key, e.value);
    return m_projects.Item(NewName);
}

void KOVRAProjects::SortBySequence()
{
    QList<KeyedList<KOVRAProject>::Entry> places(m_projects.Count() + 1);
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        const qint32 sequence = (*it)->Sequence();
        if (sequence > places.size() - 1)
            places.append(KeyedList<KOVRAProject>::Entry{});
        if (sequence < 0 || sequence > places.size() - 1)
            throw KovraError(9, kSource,
                             QStringLiteral("Subscript out of range: project \"%1\" has the number %2")
                                 .arg((*it)->Name())
                                 .arg(sequence));
        places[sequence] = {it.key(), *it};
    }
    m_projects.Clear();
    for (const auto &place : places)
        if (place.value)
            m_projects.Add(place.key, place.value);
}
