#include "StoreCommands.h"

#include "platform/base/KovraError.h"
#include "platform/versionstore/VssCheckout.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"
#include "platform/versionstore/VssStoreAdmin.h"
#include "platform/versionstore/VssVersion.h"
#include "tools/common/PasswordReader.h"

#include <functional>
#include <optional>

namespace {
struct Command
{
    const char *name;
    const char *synopsis;
    const char *text;
};

// The acting user of every command on an existing store is given with --as (default Admin); the
// tool reads that user's password first, then any new password.
const Command kCommands[] = {
    {"create",
     "create <folder> [--admin NAME] [--multiple-checkouts]\n"
     "         [--server HOST [--port N] [--database DB] [--schema S] [--server-user ROLE] [--service NAME]]",
     "Makes a new version store in <folder> (created when missing): its \"srcsafe.ini\", its data\n"
     "file and the administrator NAME (default Admin), whose password is read next. With\n"
     "--multiple-checkouts several users may hold one file checked out at a time; otherwise one.\n"
     "With --server (or --service) the store lives on a PostgreSQL server, in schema S (default\n"
     "kovra_store) of database DB, and <folder> gets only the \"srcsafe.ini\" that names it, for\n"
     "every member of the team to open. The server login is the user's own: ~/.pgpass, a libpq\n"
     "service, or a password the server asks for (read after the administrator's). That login owns\n"
     "the store; each store user logs in to the server as the role of the user's name in lower case,\n"
     "which the server's administrator creates (the administrator NAME's too), and which may read\n"
     "the store and change it only through the store's own functions."},
    {"copy",
     "copy <srcsafe.ini> <folder> --server HOST [--port N] [--database DB] [--schema S]\n"
     "         [--server-user ROLE] [--service NAME]",
     "Copies the store of <srcsafe.ini> (a data file) into a new store on a PostgreSQL server with its\n"
     "whole history, users, labels, deleted items and check-outs, in one transaction, and writes the\n"
     "new store's \"srcsafe.ini\" in <folder>. The data-file store is left as it was. Every live\n"
     "user needs a role on the server first (see create)."},
    {"upgrade", "upgrade <srcsafe.ini>",
     "Puts the rules of a server store made by an earlier release on the server: the store's\n"
     "functions, and every live user's role made a member. Run by the store's owner (the\n"
     "\"srcsafe.ini\"'s server login); every live user needs a role on the server first."},
    {"add-user", "add-user <srcsafe.ini> <name> [--admin] [--as USER]",
     "Adds the user <name> (an administrator with --admin). Needs an administrator; reads the\n"
     "acting user's password, then the new user's password."},
    {"remove-user", "remove-user <srcsafe.ini> <name> [--as USER]",
     "Removes the user <name>: the user can no longer log in, history keeps the name. Refused while\n"
     "the user holds check-outs. Needs an administrator."},
    {"set-password", "set-password <srcsafe.ini> <name> [--as USER]",
     "Sets the password of <name>. An administrator may set anyone's, other users their own.\n"
     "Reads the acting user's password, then the new one."},
    {"users", "users <srcsafe.ini> [--as USER]", "Lists the users; administrators are marked with \"*\"."},
    {"projects", "projects <srcsafe.ini> [<project>] [--as USER]",
     "Lists the project tree below <project> (default \"$/\"), one project itemPath per line."},
    {"items", "items <srcsafe.ini> <project> [--deleted] [--as USER]",
     "Lists the items of <project>: kind, name, and who holds a file checked out; with --deleted\n"
     "the deleted items too."},
    {"history", "history <srcsafe.ini> <item> [--as USER]",
     "Shows the versions of <item> (a full itemPath such as $/Db/12.sp), newest first: number, date,\n"
     "user, action and comment."},
    {"check", "check <srcsafe.ini>",
     "Checks the store: the data file's pages (SQLite's integrity check; a server keeps its own\n"
     "sound), then the check value kept with every version's text. Lists what is damaged and exits\n"
     "with 1 when anything is; needs no password (a server store is read with the server login the\n"
     "\"srcsafe.ini\" names).\n"
     "A data file made by an earlier release is brought up to this release's layout first; a server\n"
     "store made by one is named with the command that upgrades it."},
};

const Command *findCommand(const QString &name)
{
    for (const Command &c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}
} // namespace

QString StoreCommands::takeOption(QStringList &args, const QString &name, const QString &def)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return def;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool StoreCommands::takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

int StoreCommands::usage(const QString &command)
{
    const Command *c = findCommand(command);
    m_err << "usage: kovra-store " << (c ? QString::fromLatin1(c->synopsis) : QStringLiteral("<command> ...")) << '\n'
          << "Run \"kovra-store --help\" for the list of commands.\n";
    return 2;
}

int StoreCommands::help(const QString &command)
{
    if (const Command *c = findCommand(command)) {
        m_out << "kovra-store " << c->synopsis << "\n\n" << c->text << '\n';
        return 0;
    }
    m_out << "kovra-store - keeps KOVRA version stores and their users.\n\n"
             "Passwords are never taken from the command line: on a terminal they are asked without\n"
             "echo; otherwise each is read as one line of standard input, in the order the command\n"
             "names them. Commands on an existing store act as the user given with --as (default\n"
             "Admin).\n\nCommands:\n";
    for (const Command &c : kCommands)
        m_out << "  " << c.synopsis << '\n';
    m_out << "\n\"kovra-store help <command>\" explains one command.\n";
    return 0;
}

int StoreCommands::run(QStringList arguments)
{
    if (arguments.isEmpty())
        return usage(QString());
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
        return help(arguments.value(0));
    if (takeFlag(arguments, QStringLiteral("--help")))
        return help(command);
    const std::pair<const char *, int (StoreCommands::*)(const QStringList &)> table[] = {
        {"create", &StoreCommands::create},
        {"copy", &StoreCommands::copy},
        {"upgrade", &StoreCommands::upgrade},
        {"add-user", &StoreCommands::addUser},
        {"remove-user", &StoreCommands::removeUser},
        {"set-password", &StoreCommands::setPassword},
        {"users", &StoreCommands::users},
        {"projects", &StoreCommands::projects},
        {"items", &StoreCommands::items},
        {"history", &StoreCommands::history},
        {"check", &StoreCommands::check},
    };
    for (const auto &[name, handler] : table) {
        if (command != QLatin1String(name))
            continue;
        try {
            return (this->*handler)(arguments);
        } catch (const KovraError &e) {
            m_err << "kovra-store: " << e.description() << '\n';
            return 1;
        }
    }
    m_err << "kovra-store: unknown command '" << command << "'\n";
    return usage(QString());
}

namespace {
// The password of a store user, read as the prompt names it; throws when input ended.
QString readPassword(const QString &prompt)
{
    QString password;
    if (PasswordReader::read(prompt + QStringLiteral(": "), password) != PasswordReader::Outcome::Read)
        VssError::raise(KovraError::kGeneric, QStringLiteral("standard input ended before a password was read"));
    return password;
}

// A new password: typed twice on a terminal; throws when input ended or the two differ.
QString readNewPassword(const QString &prompt)
{
    QString password;
    switch (PasswordReader::readNew(prompt + QStringLiteral(": "), prompt + QStringLiteral(" (again): "), password)) {
    case PasswordReader::Outcome::Read:
        return password;
    case PasswordReader::Outcome::Mismatch:
        VssError::raise(KovraError::kGeneric, QStringLiteral("the two passwords differ; nothing was changed"));
    case PasswordReader::Outcome::InputEnded:
        break;
    }
    VssError::raise(KovraError::kGeneric, QStringLiteral("standard input ended before a password was read"));
}
} // namespace

std::optional<ServerStore> StoreCommands::takeServer(QStringList &args)
{
    ServerStore server;
    server.host = takeOption(args, QStringLiteral("--server"), QString());
    server.service = takeOption(args, QStringLiteral("--service"), QString());
    server.database = takeOption(args, QStringLiteral("--database"), QString());
    server.schema = takeOption(args, QStringLiteral("--schema"), QString());
    server.user = takeOption(args, QStringLiteral("--server-user"), QString());
    const QString port = takeOption(args, QStringLiteral("--port"), QString());
    if (server.host.isEmpty() && server.service.isEmpty())
        return std::nullopt;
    bool ok = true;
    server.port = port.isEmpty() ? 0 : port.toInt(&ok);
    if (!ok || server.port < 0 || server.port > 65535)
        VssError::raise(KovraError::kGeneric, QStringLiteral("'%1' is no port number").arg(port));
    for (const QString &value : {server.host, server.database, server.schema, server.user, server.service})
        for (const QChar c : value)
            if (c.unicode() < 0x20)
                VssError::raise(KovraError::kGeneric, QStringLiteral("a server setting holds a control character"));
    return server;
}

namespace {
// The server's own password, asked only when the server wants one that ~/.pgpass or the service
// file does not give.
QString serverPassword(const ServerStore &server)
{
    return VssStoreAdmin::ServerNeedsPassword(server)
               ? readPassword(QStringLiteral("Password of the server login %1").arg(server.shown()))
               : QString();
}
} // namespace

int StoreCommands::copy(const QStringList &given)
{
    QStringList args = given;
    const std::optional<ServerStore> server = takeServer(args);
    if (args.size() != 2 || !server)
        return usage(QStringLiteral("copy"));
    const QString ini = VssStoreAdmin::CopyToServer(args[0], args[1], *server, serverPassword(*server));
    m_out << "Copied the version store " << args[0] << " to " << server->shown() << "; its store file is " << ini
          << ".\n";
    return 0;
}

int StoreCommands::upgrade(const QStringList &given)
{
    if (given.size() != 1)
        return usage(QStringLiteral("upgrade"));
    const std::optional<ServerStore> server = StoreIni::read(given[0]).server();
    const bool done = VssStoreAdmin::UpgradeServerStore(given[0], server ? serverPassword(*server) : QString());
    if (done)
        m_out << "The server now keeps the rules of the version store " << given[0] << ".\n";
    else
        m_out << "The server keeps the rules of the version store " << given[0] << " already.\n";
    return 0;
}

int StoreCommands::create(const QStringList &given)
{
    QStringList args = given;
    const QString admin = takeOption(args, QStringLiteral("--admin"), QStringLiteral("Admin"));
    const bool multiple = takeFlag(args, QStringLiteral("--multiple-checkouts"));
    const std::optional<ServerStore> server = takeServer(args);
    if (args.size() != 1)
        return usage(QStringLiteral("create"));
    const QString password = readNewPassword(QStringLiteral("Password for %1").arg(admin));
    const QString ini = server ? VssStoreAdmin::CreateOnServer(args[0], *server, admin, password, multiple,
                                                               PasswordHash::Cost::Default, serverPassword(*server))
                               : VssStoreAdmin::Create(args[0], admin, password, multiple);
    m_out << "Created the version store " << ini << " with the administrator " << admin << ".\n";
    return 0;
}

namespace {
// Logs in as the acting user of a command on an existing store.
std::unique_ptr<VssStoreAdmin> actingAdmin(const QString &ini, const QString &user)
{
    return std::make_unique<VssStoreAdmin>(ini, user, readPassword(QStringLiteral("Password for %1").arg(user)));
}

VssDatabase actingUser(const QString &ini, const QString &user)
{
    VssDatabase db;
    db.Open(ini, user, readPassword(QStringLiteral("Password for %1").arg(user)));
    return db;
}
} // namespace

int StoreCommands::addUser(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    const bool admin = takeFlag(args, QStringLiteral("--admin"));
    if (args.size() != 2)
        return usage(QStringLiteral("add-user"));
    auto store = actingAdmin(args[0], as);
    store->AddUser(args[1], readNewPassword(QStringLiteral("Password for %1").arg(args[1])), admin);
    m_out << "Added the user " << args[1] << (admin ? " (administrator)" : "") << ".\n";
    return 0;
}

int StoreCommands::removeUser(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    if (args.size() != 2)
        return usage(QStringLiteral("remove-user"));
    actingAdmin(args[0], as)->RemoveUser(args[1]);
    m_out << "Removed the user " << args[1] << ".\n";
    return 0;
}

int StoreCommands::setPassword(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    if (args.size() != 2)
        return usage(QStringLiteral("set-password"));
    auto store = actingAdmin(args[0], as);
    store->SetPassword(args[1], readNewPassword(QStringLiteral("New password for %1").arg(args[1])));
    m_out << "Changed the password of " << args[1] << ".\n";
    return 0;
}

int StoreCommands::users(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    if (args.size() != 1)
        return usage(QStringLiteral("users"));
    for (const VssStoreAdmin::User &u : actingAdmin(args[0], as)->Users())
        m_out << u.name << (u.admin ? "*" : "") << '\n';
    return 0;
}

int StoreCommands::projects(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    if (args.size() != 1 && args.size() != 2)
        return usage(QStringLiteral("projects"));
    VssDatabase db = actingUser(args[0], as);
    const VssItem top = db.VSSItem(args.value(1, QStringLiteral("$/")));
    if (top.Type() != 0) {
        m_err << "kovra-store: " << args.value(1) << " is not a project\n";
        return 1;
    }
    const std::function<void(const VssItem &)> walk = [&](const VssItem &project) {
        m_out << project.Spec() << '\n';
        for (const VssItem &child : project.Items(false))
            if (child.Type() == 0)
                walk(child);
    };
    walk(top);
    return 0;
}

int StoreCommands::items(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    const bool deleted = takeFlag(args, QStringLiteral("--deleted"));
    if (args.size() != 2)
        return usage(QStringLiteral("items"));
    VssDatabase db = actingUser(args[0], as);
    for (const VssItem &item : db.VSSItem(args[1]).Items(deleted)) {
        QStringList holders;
        for (const VssCheckout &c : item.Checkouts())
            holders << c.Username();
        m_out << (item.Type() == 0 ? "project " : "file    ") << item.Name()
              << (item.Deleted() ? QStringLiteral(" (deleted)") : QString())
              << (holders.isEmpty() ? QString()
                                    : QStringLiteral("  checked out by ") + holders.join(QStringLiteral(", ")))
              << '\n';
    }
    return 0;
}

int StoreCommands::history(const QStringList &given)
{
    QStringList args = given;
    const QString as = takeOption(args, QStringLiteral("--as"), QStringLiteral("Admin"));
    if (args.size() != 2)
        return usage(QStringLiteral("history"));
    VssDatabase db = actingUser(args[0], as);
    for (const VssVersion &v : db.VSSItem(args[1]).Versions()) {
        m_out << v.VersionNumber() << "  " << v.Date().toString(Qt::ISODate) << "  " << v.Username() << "  "
              << v.Action();
        if (!v.Comment().isEmpty())
            m_out << "  - " << v.Comment();
        if (!v.LabelComment().isEmpty())
            m_out << "  - " << v.LabelComment();
        m_out << '\n';
    }
    return 0;
}

int StoreCommands::check(const QStringList &args)
{
    if (args.size() != 1)
        return usage(QStringLiteral("check"));
    qint64 checked = 0;
    const QStringList problems = VssStoreAdmin::Check(args[0], &checked);
    for (const QString &problem : problems)
        m_out << problem << '\n';
    if (!problems.isEmpty()) {
        if (StoreIni::read(args[0]).server())
            m_err << "kovra-store: the store is damaged; restore its schema from the server's backup\n";
        else
            m_err << "kovra-store: the store is damaged; restore its data file from a backup\n";
        return 1;
    }
    m_out << "The store is sound; " << checked << (checked == 1 ? " version text" : " version texts") << " checked.\n";
    return 0;
}
