#include "core/common/UserInterface.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <utility>

namespace {
// Used before the application installs its own: shows nothing and takes the safe answer.
class SilentUserInterface : public UserInterface
{
public:
    Msg::Result MsgBox(const QString &, Msg::Styles style, const QString &) override
    {
        switch (style.toInt() & Msg::kButtonsMask) {
        case Msg::OKCancel:
        case Msg::YesNoCancel:
        case Msg::RetryCancel:
            return Msg::Cancel;
        case Msg::YesNo:
            return Msg::No;
        case Msg::AbortRetryIgnore:
            return Msg::Abort;
        default:
            return Msg::OK;
        }
    }
    bool InputBox(const QString &, const QString &, QString &) override { return false; }
    bool GetSQLUserNameAndPassword(const QString &, const QString &, QString &, QString &) override
    {
        return false;
    }
    bool GetVSSUserNameAndPassword(const QString &, QString &, QString &) override { return false; }
    void SetBusy(bool) override {}
    void ShowHelp(int) override {}
    bool CanOpenUrls() override { return false; }
    bool OpenUrl(const QString &) override { return false; }
};

// The recorder of the current thread, when one is active there.
thread_local UserInterface *t_recorder = nullptr;

std::unique_ptr<UserInterface> &slot()
{
    static std::unique_ptr<UserInterface> ui = std::make_unique<SilentUserInterface>();
    return ui;
}

void logOffThread(const QString &kind, const QString &text)
{
    qCritical().noquote() << kind << "asked for off the application's thread, not shown:" << text;
}

UserInterface::OffThreadHook &offThreadHook()
{
    static UserInterface::OffThreadHook hook = logOffThread;
    return hook;
}

// What a thread other than the application's gets when it records nothing: the installed port
// (widgets) must not be reached from there.
class OffThreadUserInterface : public SilentUserInterface
{
public:
    Msg::Result MsgBox(const QString &prompt, Msg::Styles style, const QString &title) override
    {
        offThreadHook()(QStringLiteral("MsgBox"), title + QStringLiteral(": ") + prompt);
        return SilentUserInterface::MsgBox(prompt, style, title);
    }
    bool InputBox(const QString &prompt, const QString &title, QString &text) override
    {
        offThreadHook()(QStringLiteral("InputBox"), title + QStringLiteral(": ") + prompt);
        return SilentUserInterface::InputBox(prompt, title, text);
    }
    bool GetSQLUserNameAndPassword(const QString &server, const QString &database, QString &userName,
                                   QString &password) override
    {
        offThreadHook()(QStringLiteral("SQLLogin"), server + QLatin1Char('/') + database);
        return SilentUserInterface::GetSQLUserNameAndPassword(server, database, userName, password);
    }
    bool GetVSSUserNameAndPassword(const QString &iniFile, QString &userName, QString &password) override
    {
        offThreadHook()(QStringLiteral("VSSLogin"), iniFile);
        return SilentUserInterface::GetVSSUserNameAndPassword(iniFile, userName, password);
    }
};

bool offTheApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() != application->thread();
}
} // namespace

UserInterface &UserInterface::current()
{
    if (t_recorder)
        return *t_recorder;
    if (offTheApplicationThread()) {
        static OffThreadUserInterface offThread;
        return offThread;
    }
    return *slot();
}

UserInterface::OffThreadHook UserInterface::setOffThreadHook(OffThreadHook hook)
{
    return std::exchange(offThreadHook(), hook ? std::move(hook) : OffThreadHook(logOffThread));
}

void UserInterface::install(std::unique_ptr<UserInterface> ui)
{
    slot() = ui ? std::move(ui) : std::make_unique<SilentUserInterface>();
}

class MessageRecorder::Port : public SilentUserInterface
{
public:
    Msg::Result MsgBox(const QString &prompt, Msg::Styles style, const QString &title) override
    {
        told.append(ToldMessage{prompt, style, title});
        return SilentUserInterface::MsgBox(prompt, style, title);
    }
    QList<ToldMessage> told;
};

MessageRecorder::MessageRecorder() : m_port(std::make_unique<Port>()), m_previous(t_recorder)
{
    t_recorder = m_port.get();
}

MessageRecorder::~MessageRecorder()
{
    t_recorder = m_previous;
}

const QList<ToldMessage> &MessageRecorder::messages() const
{
    return m_port->told;
}

void TellAll(const QList<ToldMessage> &messages)
{
    for (const ToldMessage &message : messages)
        UserInterface::current().MsgBox(message.text, message.style, message.title);
}
