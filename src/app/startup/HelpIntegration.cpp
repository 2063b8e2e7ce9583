#include "app/startup/HelpIntegration.h"

#include "app/startup/HelpWindow.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "platform/help/HelpFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

HelpIntegration::~HelpIntegration()
{
    // Help windows belong to the service, not to the window that asked: close them at the end.
    delete m_window;
}

void HelpIntegration::ShowHelp(QWidget *, int lngContextID)
{
    if (lngContextID != 0)
        ShowTopic(TopicForContextID(lngContextID));
    else
        ShowDefaultTopic();
}

QString HelpIntegration::TopicForContextID(int contextId) { return HelpFiles::topicForContextId(contextId); }

QString HelpIntegration::HelpFilePath() { return HelpFiles::helpFilePath(); }

bool HelpIntegration::HelpFileExists(const QString &path)
{
    if (FileExists(path))
        return true;
    UserInterface::current().MsgBox(QStringLiteral("The help file is could not be found!"), Msg::Exclamation,
                                    QStringLiteral("No help available!"));
    return false;
}

void HelpIntegration::ShowTopic(const QString &topic)
{
    const QString file = HelpFilePath();
    if (!HelpFileExists(file))
        return;
    if (!m_window)
        m_window = new HelpWindow();
    if (topic.isEmpty()) {
        m_window->showPage(QUrl::fromLocalFile(file));
        return;
    }
    const int hash = topic.indexOf(QLatin1Char('#'));
    const QString page = hash < 0 ? topic : topic.left(hash);
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).dir().filePath(page));
    if (hash >= 0)
        url.setFragment(topic.mid(hash + 1));
    m_window->showPage(url);
}

void HelpIntegration::ShowDefaultTopic() { ShowTopic(QString()); }
