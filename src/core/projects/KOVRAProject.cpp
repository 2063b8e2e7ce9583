#include "core/projects/KOVRAProject.h"

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorTelling.h"
#include "platform/base/Clock.h"

namespace {
const QString kSyncHistory = QStringLiteral("SyncHistory");
}

KOVRAProject::KOVRAProject() : m_vss(std::make_shared<KOVRAVSS>()), m_sql(std::make_shared<KOVRASQL>())
{}

SQLConnectionSettings KOVRAProject::SQLSettings() const
{
    SQLConnectionSettings s;
    s.Server = m_sql->Server();
    s.Database = m_sql->Database();
    s.UseWinNTAuth = m_sql->UseWinNTAuth();
    s.UserName = m_sql->UserName();
    s.Password = m_sql->Password();
    s.StorePassword = m_sql->StorePassword();
    return s;
}

void KOVRAProject::ApplySQLSettings(const SQLConnectionSettings &s)
{
    m_sql->SetServer(s.Server);
    m_sql->SetDatabase(s.Database);
    m_sql->SetUseWinNTAuth(s.UseWinNTAuth);
    m_sql->SetUserName(s.UserName);
    m_sql->SetPassword(s.Password);
    m_sql->SetStorePassword(s.StorePassword);
}

VSSConnectionSettings KOVRAProject::VSSSettings() const
{
    VSSConnectionSettings s;
    s.IniFile = m_vss->IniFile();
    s.UserName = m_vss->UserName();
    s.Password = m_vss->Password();
    s.StorePassword = m_vss->StorePassword();
    s.Project = m_vss->Project();
    s.GeneralWorkingFolder = m_vss->GeneralWorkingFolder();
    return s;
}

void KOVRAProject::ApplyVSSSettings(const VSSConnectionSettings &s)
{
    m_vss->SetIniFile(s.IniFile);
    m_vss->SetUserName(s.UserName);
    m_vss->SetPassword(s.Password);
    m_vss->SetStorePassword(s.StorePassword);
    m_vss->SetProject(s.Project);
    m_vss->SetGeneralWorkingFolder(s.GeneralWorkingFolder);
}

bool KOVRAProject::IsFirstUserToConnect() const
{
    if (!m_vss->ConnectionOpen() || !m_vss->ItemExists(kSyncHistory, false))
        return true;
    return ToldOr(QString(), [&] { return m_vss->ItemContent(kSyncHistory, {.IfCheckedOutUseIt = true}); }).isEmpty();
}

void KOVRAProject::ProjectWasSyncronized(const QString &strComment)
{
    const QString oldText =
        m_vss->ItemExists(kSyncHistory, false)
            ? ToldOr(QString(), [&] { return m_vss->ItemContent(kSyncHistory, {.IfCheckedOutUseIt = true}); })
            : QString();
    const QString line = strComment + QStringLiteral(": ") +
                         Clock::current().now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                         QStringLiteral(" - ") + m_vss->UserName() + QStringLiteral("\r\n");
    const QString newText = line + oldText;
    if (m_vss->ItemExists(kSyncHistory, false)) {
        if (answerOr(false, [&] { return m_vss->CheckOut(kSyncHistory); }))
            answerOr(false, [&] { return m_vss->CheckIn(kSyncHistory, newText); });
    } else {
        answerOr(false, [&] { return m_vss->AddItem(kSyncHistory, newText); });
    }
}
