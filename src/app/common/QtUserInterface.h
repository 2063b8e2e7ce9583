#pragma once

#include "core/common/UserInterface.h"

#include <functional>

class QWidget;

// The UserInterface port on Qt Widgets: message boxes, prompts and the busy pointer are shown over
// the active window.
class QtUserInterface : public UserInterface
{
public:
    using HelpHandler = std::function<void(int contextId)>;
    using LoginPrompt = std::function<bool(const QString &place, const QString &database, QString &user,
                                           QString &password)>;

    Msg::Result MsgBox(const QString &prompt, Msg::Styles style, const QString &title) override;
    bool InputBox(const QString &prompt, const QString &title, QString &text) override;
    bool GetSQLUserNameAndPassword(const QString &server, const QString &database, QString &userName,
                                   QString &password) override;
    bool GetVSSUserNameAndPassword(const QString &iniFile, QString &userName, QString &password) override;
    void SetBusy(bool busy) override;
    void ShowHelp(int contextId) override;
    bool CanOpenUrls() override;
    bool OpenUrl(const QString &url) override;

    // The help window and the login windows are installed by the modules that own them.
    void setHelpHandler(HelpHandler handler) { m_help = std::move(handler); }
    void setSQLLoginPrompt(LoginPrompt prompt) { m_sqlLogin = std::move(prompt); }
    void setVSSLoginPrompt(LoginPrompt prompt) { m_vssLogin = std::move(prompt); }

private:
    static QWidget *parentWindow();
    bool genericLogin(const QString &title, const QString &place, QString &user, QString &password);

    HelpHandler m_help;
    LoginPrompt m_sqlLogin;
    LoginPrompt m_vssLogin;
};
