#include "core/common/UserInterface.h"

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
} // namespace

UserInterface &UserInterface::current() { return t_recorder ? *t_recorder : *slot(); }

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
