#pragma once

#include <QFlags>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// Message-box styles, numbered as the classic MsgBox ones: one buttons value (bits 0-2), one icon
// (bits 4-6) and one default button (bits 8-9), combined with |.
namespace Msg {
enum Style : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    NoIcon = 0,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
Q_DECLARE_FLAGS(Styles, Style)
// The parts of a style.
constexpr int kButtonsMask = 0x7, kIconMask = 0x70, kDefaultButtonMask = 0x300;
enum Result : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
} // namespace Msg
Q_DECLARE_OPERATORS_FOR_FLAGS(Msg::Styles)

// The port through which model code talks to the person at the screen. The application installs
// the Qt implementation at start; tests install a scripted one. Model code never includes a
// widget header.
class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // style = buttons + icon + default button. Returns the button pressed.
    virtual Msg::Result MsgBox(const QString &prompt, Msg::Styles style, const QString &title) = 0;

    // A one-line text prompt. Returns false when the user cancelled; text is then unchanged.
    virtual bool InputBox(const QString &prompt, const QString &title, QString &text) = 0;

    // The SQL Server login prompt: server and database are shown, login and password are asked.
    // Returns false on cancel and leaves both texts as they were.
    virtual bool GetSQLUserNameAndPassword(const QString &server, const QString &database,
                                           QString &userName, QString &password) = 0;

    // The version-store login prompt for the store named by iniFile.
    virtual bool GetVSSUserNameAndPassword(const QString &iniFile, QString &userName,
                                           QString &password) = 0;

    // The hourglass: nested calls are counted, the pointer returns when every SetBusy(true) has
    // been matched by SetBusy(false).
    virtual void SetBusy(bool busy) = 0;

    // Opens help topic contextId (0: the contents).
    virtual void ShowHelp(int contextId) = 0;

    // Whether the desktop has a program that opens web and mail links, and the opening itself.
    virtual bool CanOpenUrls() = 0;
    virtual bool OpenUrl(const QString &url) = 0;

    // The port for the calling thread: a MessageRecorder's when one is active there; on the
    // application's thread the installed one. Any other thread (a worker whose work forgot to
    // record) gets a port that shows nothing: a window must never be made off its thread. It
    // answers every question as a box closed without a choice and hands what was asked to the
    // off-thread hook, so that the fault is seen.
    static UserInterface &current();
    // Takes ownership; nullptr installs a UI that answers every question with its default.
    static void install(std::unique_ptr<UserInterface> ui);

    // Called with the kind of call ("MsgBox", "InputBox", "SQLLogin", "VSSLogin") and its text when
    // a message box or prompt is asked for off the application's thread with no recorder active.
    // The default logs it as critical; tests install one that fails the test. nullptr restores the
    // default. Returns the hook it replaced. Set it while no worker runs.
    using OffThreadHook = std::function<void(const QString &kind, const QString &text)>;
    static OffThreadHook setOffThreadHook(OffThreadHook hook);
};

// A message model code told while a MessageRecorder was active.
struct ToldMessage
{
    QString text;
    Msg::Styles style;
    QString title;
};

// Tells each message through the current port, in order (a window showing what a job recorded
// once the work has ended).
void TellAll(const QList<ToldMessage> &messages);

// For the life of a scope on the thread that made it (a job's worker): every message box model
// code asks for there is recorded instead of shown, in order, and answered with the answer a box
// closed without a choice gives; the port's other calls answer their defaults. The window that
// started the work shows the recorded messages. Other threads keep the installed port.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const QList<ToldMessage> &messages() const;

private:
    class Port;
    std::unique_ptr<Port> m_port;
    UserInterface *m_previous;
};

// Holds the hourglass for the lifetime of a scope.
class BusyPointer
{
public:
    BusyPointer() { UserInterface::current().SetBusy(true); }
    ~BusyPointer() { UserInterface::current().SetBusy(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};
