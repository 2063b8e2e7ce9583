#include "core/projects/ProjectStore.h"

#include "core/projects/ProjectSecrets.h"
#include "core/projects/RegistryLayout.h"
#include "platform/base/KovraError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"

#include <QLocale>
#include <algorithm>
#include <optional>

namespace {

const QString kSource = QStringLiteral("KOVRADatabase");
constexpr qint32 HKCU = Registry::HKEY_CURRENT_USER;

QString projectKey(const QString &subKey)
{
    return RegistryLayout::ProgramKey + QLatin1Char('\\') + subKey;
}
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The number of a project sub-key: its name in plain decimal digits, from 1 up. Any other sub-key
// holds no project.
std::optional<qint32> sequenceOf(const QString &keyName)
{
    if (keyName.isEmpty() || keyName.size() > 10 ||
        !std::all_of(keyName.begin(), keyName.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 n = keyName.toLongLong();
    if (n < 1 || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(n);
}

KovraError notStored(const QString &what)
{
    return KovraError(KovraError::kNotFound, kSource,
                      QStringLiteral("The project %1 is no longer in the project list.").arg(what));
}

} // namespace

ProjectStore::ProjectStore(std::shared_ptr<Registry> registry, std::shared_ptr<ProjectSecrets> secrets)
    : m_registry(std::move(registry)), m_secrets(std::move(secrets))
{}

ProjectStore::ProjectPtr ProjectStore::LoadProjectFromKey(const RegistryKey &key, bool withPasswords) const
{
    const QString name = key.GetValueData(QStringLiteral("PrjName"));
    const std::optional<qint32> sequence = sequenceOf(key.Name());
    if (name.isEmpty() || !sequence)
        return nullptr;
    auto project = std::make_shared<KOVRAProject>();
    project->SetName(name);
    project->SetSequence(*sequence);
    project->SetDefault(false);
    SQLConnectionSettings sql;
    sql.Server = key.GetValueData(QStringLiteral("LastServer"));
    sql.Database = key.GetValueData(QStringLiteral("LastDatabase"));
    sql.UseWinNTAuth = key.GetValueData(QStringLiteral("SQLUseWinAuth")) == QLatin1String("1");
    sql.UserName = key.GetValueData(QStringLiteral("LastUserName"));
    sql.StorePassword = key.GetValueData(QStringLiteral("SavePassword")) == QLatin1String("1");
    if (sql.StorePassword && withPasswords)
        sql.Password = m_secrets->Read(name, ProjectSecrets::Kind::SQL);
    project->ApplySQLSettings(sql);
    VSSConnectionSettings vss;
    vss.IniFile = key.GetValueData(QStringLiteral("VSSFile"));
    vss.UserName = key.GetValueData(QStringLiteral("VSSUser"));
    vss.Project = key.GetValueData(QStringLiteral("VSSProject"));
    vss.GeneralWorkingFolder = key.GetValueData(QStringLiteral("PathInit"));
    vss.StorePassword = key.GetValueData(QStringLiteral("VSSSavePassword")) == QLatin1String("1");
    if (vss.StorePassword && withPasswords)
        vss.Password = m_secrets->Read(name, ProjectSecrets::Kind::VSS);
    project->ApplyVSSSettings(vss);
    return project;
}

void ProjectStore::addProjectValues(RegistryBatch &batch, const QString &keyName, const KOVRAProject &project)
{
    const SQLConnectionSettings sql = project.SQLSettings();
    const VSSConnectionSettings vss = project.VSSSettings();
    batch.WriteValue(keyName, QStringLiteral("PrjName"), project.Name());
    batch.WriteValue(keyName, QStringLiteral("LastServer"), sql.Server);
    batch.WriteValue(keyName, QStringLiteral("LastDatabase"), sql.Database);
    batch.WriteValue(keyName, QStringLiteral("SQLUseWinAuth"), flag(sql.UseWinNTAuth));
    batch.WriteValue(keyName, QStringLiteral("LastUserName"), sql.UserName);
    batch.WriteValue(keyName, QStringLiteral("SavePassword"), flag(sql.StorePassword));
    batch.WriteValue(keyName, QStringLiteral("VSSFile"), vss.IniFile);
    batch.WriteValue(keyName, QStringLiteral("VSSUser"), vss.UserName);
    batch.WriteValue(keyName, QStringLiteral("VSSProject"), vss.Project);
    batch.WriteValue(keyName, QStringLiteral("VSSSavePassword"), flag(vss.StorePassword));
    batch.WriteValue(keyName, QStringLiteral("PathInit"), vss.GeneralWorkingFolder);
    // Passwords live in the secret store; one left here by an older save is removed.
    batch.DeleteValue(keyName, QStringLiteral("Password"));
    batch.DeleteValue(keyName, QStringLiteral("VSSPassword"));
}

void ProjectStore::commit(const RegistryBatch &batch, const QString &what)
{
    if (!m_registry->Apply(HKCU, batch))
        throw KovraError(KovraError::kFileError, kSource,
                         QStringLiteral("%1: the registry file \"%2\" could not be written (%3).")
                             .arg(what, m_registry->File()->path(), m_registry->File()->lastError()));
}

std::vector<ProjectStore::Stored> ProjectStore::storedProjects(bool withPasswords) const
{
    std::vector<Stored> stored;
    const auto root = m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey);
    for (const auto &key : root->SubKeys())
        if (ProjectPtr project = LoadProjectFromKey(*key, withPasswords))
            stored.push_back({key->Name(), std::move(project)});
    std::stable_sort(stored.begin(), stored.end(),
                     [](const Stored &a, const Stored &b) { return a.project->Sequence() < b.project->Sequence(); });
    return stored;
}

void ProjectStore::rewriteList(const std::vector<Stored> &current, const std::vector<Stored> &ordered)
{
    RegistryBatch batch;
    for (const Stored &s : current)
        batch.DeleteKeyTree(projectKey(s.keyName));
    for (size_t i = 0; i < ordered.size(); ++i) {
        const QString keyName = projectKey(QString::number(i + 1));
        batch.DeleteKeyTree(keyName);
        addProjectValues(batch, keyName, *ordered[i].project);
    }
    commit(batch, QStringLiteral("The project list could not be renumbered"));
}

ProjectStore::ProjectPtr ProjectStore::GetDefaultProject() const
{
    const QString toOpen =
        m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey, /*GetValues=*/true, /*GetSubKeys=*/false)
            ->GetValueData(QStringLiteral("ProjectToOpen"));
    bool numeric = false;
    const double number = QLocale::c().toDouble(toOpen.trimmed(), &numeric);
    if (!numeric || number < 0.5)
        return nullptr;
    ProjectPtr project = LoadProjectFromKey(
        *m_registry->GetKeyData(HKCU, projectKey(toOpen), /*GetValues=*/true, /*GetSubKeys=*/false), true);
    if (project)
        project->SetDefault(true);
    return project;
}

ProjectStore::ProjectPtr ProjectStore::FindProjectByID(qint32 SequenceID) const
{
    return LoadProjectFromKey(*m_registry->GetKeyData(HKCU, projectKey(QString::number(SequenceID))), true);
}

std::shared_ptr<KOVRAProjects> ProjectStore::FindAllProjects(bool bGetProjectValues, bool bGetAllSubProjects) const
{
    auto list = std::make_shared<KOVRAProjects>();
    if (!bGetProjectValues || !bGetAllSubProjects)
        return list;
    for (const Stored &s : storedProjects(true)) {
        const QString name = s.project->Name();
        if (list->m_projects.Contains(name))
            list->addUnderKey(name + QLatin1Char('\n') + s.keyName, s.project);
        else
            list->addUnderKey(name, s.project);
    }
    return list;
}

bool ProjectStore::ProjectNameExists(const QString &strNewName, const QString &strOldName) const
{
    if (strNewName == strOldName)
        return false;
    const QString wanted = strNewName.toUpper();
    const auto root = m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey);
    for (const auto &key : root->SubKeys())
        if (key->GetValueData(QStringLiteral("PrjName")).toUpper() == wanted)
            return true;
    return false;
}

qint32 ProjectStore::GetRegistryProjectCount() const
{
    qint32 highest = 0;
    const auto root = m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey);
    for (const auto &key : root->SubKeys()) {
        const std::optional<qint32> sequence = sequenceOf(key->Name());
        if (sequence && !key->GetValueData(QStringLiteral("PrjName")).trimmed().isEmpty())
            highest = std::max(highest, *sequence);
    }
    return highest;
}

void ProjectStore::SaveProject(KOVRAProject &spToSave)
{
    if (spToSave.Sequence() == -1)
        spToSave.SetSequence(GetRegistryProjectCount() + 1);
    if (spToSave.Sequence() < 1)
        throw KovraError(KovraError::kGeneric, kSource,
                         QStringLiteral("The project \"%1\" cannot be saved: it has no place in the project list (%2).")
                             .arg(spToSave.Name())
                             .arg(spToSave.Sequence()));
    const QString keyName = projectKey(QString::number(spToSave.Sequence()));
    const QString previousName = m_registry->GetValue(HKCU, keyName, QStringLiteral("PrjName"));

    RegistryBatch batch;
    addProjectValues(batch, keyName, spToSave);
    commit(batch, QStringLiteral("The project \"%1\" could not be saved").arg(spToSave.Name()));

    const QString &name = spToSave.Name();
    if (!previousName.isEmpty() && previousName != name) {
        const std::vector<Stored> stored = storedProjects(false);
        const bool stillUsed = std::any_of(stored.begin(), stored.end(),
                                           [&](const Stored &s) { return s.project->Name() == previousName; });
        if (!stillUsed) {
            m_secrets->Remove(previousName, ProjectSecrets::Kind::SQL);
            m_secrets->Remove(previousName, ProjectSecrets::Kind::VSS);
        }
    }
    const SQLConnectionSettings sql = spToSave.SQLSettings();
    if (sql.StorePassword)
        m_secrets->Write(name, ProjectSecrets::Kind::SQL, sql.Password);
    else
        m_secrets->Remove(name, ProjectSecrets::Kind::SQL);
    const VSSConnectionSettings vss = spToSave.VSSSettings();
    if (vss.StorePassword)
        m_secrets->Write(name, ProjectSecrets::Kind::VSS, vss.Password);
    else
        m_secrets->Remove(name, ProjectSecrets::Kind::VSS);
}

void ProjectStore::RemoveProject(const KOVRAProject &spToRemove)
{
    const std::vector<Stored> current = storedProjects(false);
    auto it = std::find_if(current.begin(), current.end(), [&](const Stored &s) {
        return s.project->Sequence() == spToRemove.Sequence() && s.project->Name() == spToRemove.Name();
    });
    if (it == current.end())
        it = std::find_if(current.begin(), current.end(),
                          [&](const Stored &s) { return s.project->Name() == spToRemove.Name(); });
    if (it == current.end())
        throw notStored(QStringLiteral("\"%1\"").arg(spToRemove.Name()));

    std::vector<Stored> remaining;
    for (auto s = current.begin(); s != current.end(); ++s)
        if (s != it)
            remaining.push_back(*s);
    rewriteList(current, remaining);

    const QString &name = it->project->Name();
    if (std::none_of(remaining.begin(), remaining.end(), [&](const Stored &s) { return s.project->Name() == name; })) {
        m_secrets->Remove(name, ProjectSecrets::Kind::SQL);
        m_secrets->Remove(name, ProjectSecrets::Kind::VSS);
    }
}

QStringList ProjectStore::GetMostRecentProject() const
{
    QStringList names{QString()};
    for (const Stored &s : storedProjects(false))
        if (s.project->Sequence() <= 4)
            names.append(s.project->Name());
    return names;
}

void ProjectStore::MoveProjectToTop(qint32 SequenceID)
{
    if (SequenceID < 2)
        return;
    const std::vector<Stored> current = storedProjects(false);
    auto it = std::find_if(current.begin(), current.end(),
                           [&](const Stored &s) { return s.project->Sequence() == SequenceID; });
    if (it == current.end())
        throw notStored(QStringLiteral("numbered %1").arg(SequenceID));
    std::vector<Stored> ordered{*it};
    for (auto s = current.begin(); s != current.end(); ++s)
        if (s != it)
            ordered.push_back(*s);
    rewriteList(current, ordered);
}
