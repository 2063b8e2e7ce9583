#include "core/projects/KOVRAProject.h"

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"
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

namespace {
// The sync history's text; a store error reading it is noted and reads as no text.
QString historyText(KOVRAVSS &store, OperationNotices &notices)
{
    return NotedOr(notices, QString(),
                   [&] { return store.ItemContent(kSyncHistory, {.IfCheckedOutUseIt = true}); });
}
} // namespace

FirstConnection KOVRAProject::IsFirstUserToConnect() const
{
    FirstConnection answer;
    if (!m_vss->ConnectionOpen() || !m_vss->ItemExists(kSyncHistory, false))
        answer.first = true;
    else
        answer.first = historyText(*m_vss, answer.notices).isEmpty();
    return answer;
}

OperationNotices KOVRAProject::ProjectWasSyncronized(const QString &strComment)
{
    OperationNotices notices;
    const QString oldText = m_vss->ItemExists(kSyncHistory, false) ? historyText(*m_vss, notices) : QString();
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
    return notices;
}
