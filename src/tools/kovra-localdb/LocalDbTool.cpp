#include "LocalDbTool.h"
#include "ScriptText.h"

#include "tools/common/PasswordReader.h"
#include "tools/common/ScriptFileText.h"

#include "platform/tsql/ScriptSplitter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

using namespace localdb;

QString LocalDbTool::helpText()
{
    return QStringLiteral("Usage: kovra-localdb [-S server] <command> [arguments]\n"
                          "\n"
                          "Administers the embedded SQL Server stand-in. Its instances live below\n"
                          "$XDG_DATA_HOME/kovra/localdb/ (by default ~/.local/share/kovra/localdb/).\n"
                          "\n"
                          "Options:\n"
                          "  -S server        the instance: \"(localdb)\" (the default instance, also the\n"
                          "                   default of this option) or \"(localdb)\\name\"\n"
                          "  -h, --help       show this text\n"
                          "\n"
                          "Commands:\n"
                          "  create-instance  create the instance's folder and master database unless they\n"
                          "                   exist; the operating-system user becomes its administrator\n"
                          "                   (Windows authentication stands for this user)\n"
                          "  create-database NAME\n"
                          "                   create an empty database\n"
                          "  add-login LOGIN  add a SQL Server login; the password is read from the terminal\n"
                          "                   (asked twice, not shown) or, when standard input is not a\n"
                          "                   terminal, as its first line. Passwords are never taken from\n"
                          "                   the command line; the instance keeps only a salted hash\n"
                          "  run [-d DATABASE] [-U LOGIN] [--encoding NAME] [-b] SCRIPT\n"
                          "                   run a script file split into batches at lines holding only GO\n"
                          "                   (\"GO n\" runs a batch n times), like sqlcmd -i. Connects with\n"
                          "                   Windows authentication, or as LOGIN with a password read as\n"
                          "                   for add-login. DATABASE defaults to master. Prints result sets,\n"
                          "                   row counts and messages; errors read\n"
                          "                   \"Msg <number>, Level <severity>, State <state>, Server <server>,\n"
                          "                   Line <line>\" with the line counted in the script file. A\n"
                          "                   failing batch is reported and the next one runs, as in sqlcmd;\n"
                          "                   -b stops at the first failing batch (as sqlcmd -b). Either way\n"
                          "                   a failed batch makes exit code 1. The script is read\n"
                          "                   as UTF-8, or UTF-16 when it starts with a byte-order mark; a\n"
                          "                   file that is neither is refused unless --encoding names its\n"
                          "                   encoding (for example windows-1252 or ISO-8859-15)\n"
                          "  list-databases   list the instance's databases, master first\n"
                          "  list-instances   list the instances that exist\n"
                          "\n"
                          "Exit codes: 0 success, 1 a server error, 2 wrong usage.\n");
}

int LocalDbTool::run(const QStringList &arguments)
{
    QString server = QStringLiteral("(localdb)");
    QString database;
    QString login;
    QString encoding;
    OnError onError = OnError::Continue;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            m_out << helpText();
            return 0;
        }
        if (a == QLatin1String("-b")) {
            onError = OnError::Stop;
            continue;
        }
        if (a == QLatin1String("-S") || a == QLatin1String("-d") || a == QLatin1String("-U") ||
            a == QLatin1String("--encoding")) {
            if (i + 1 >= arguments.size()) {
                m_err << "kovra-localdb: " << a << " needs a value\n";
                return 2;
            }
            const QString value = arguments[++i];
            (a == QLatin1String("-S")   ? server
             : a == QLatin1String("-d") ? database
             : a == QLatin1String("-U") ? login
                                        : encoding) = value;
            continue;
        }
        if (a.startsWith(u'-') && a.size() > 1) {
            m_err << "kovra-localdb: unknown option " << a << "\n"
                  << "Try kovra-localdb --help\n";
            return 2;
        }
        positional << a;
    }
    if (positional.isEmpty()) {
        m_err << helpText();
        return 2;
    }
    const QString command = positional.takeFirst();
    auto usage = [&](const char *text) {
        m_err << "Usage: kovra-localdb [-S server] " << text << "\n";
        return 2;
    };
    if (!isEmbeddedServerName(server)) {
        m_err << "kovra-localdb: " << server << " is not an embedded server name such as (localdb)\\name\n";
        return 2;
    }
    try {
        if (command == QLatin1String("list-instances")) {
            for (const QString &name : instanceNames())
                m_out << name << "\n";
            return 0;
        }
        if (command == QLatin1String("create-instance")) {
            createInstanceIfMissing(server);
            return 0;
        }
        if (command == QLatin1String("create-database")) {
            if (positional.size() != 1)
                return usage("create-database NAME");
            createInstanceIfMissing(server);
            createDatabase(server, positional[0]);
            m_out << "Database '" << positional[0] << "' created.\n";
            return 0;
        }
        if (command == QLatin1String("add-login")) {
            if (positional.size() != 1)
                return usage("add-login LOGIN");
            QString password;
            switch (
                PasswordReader::readNew(QStringLiteral("Password: "), QStringLiteral("Confirm password: "), password)) {
            case PasswordReader::Outcome::Read:
                break;
            case PasswordReader::Outcome::InputEnded:
                m_err << "kovra-localdb: no password given\n";
                return 2;
            case PasswordReader::Outcome::Mismatch:
                m_err << "kovra-localdb: the passwords differ\n";
                return 2;
            }
            createInstanceIfMissing(server);
            createLogin(server, positional[0], password);
            m_out << "Login '" << positional[0] << "' created.\n";
            return 0;
        }
        if (command == QLatin1String("list-databases")) {
            for (const QString &name : databaseNames(server))
                m_out << name << "\n";
            return 0;
        }
        if (command == QLatin1String("run")) {
            if (positional.size() != 1)
                return usage("run [-d DATABASE] [-U LOGIN] [--encoding NAME] [-b] SCRIPT");
            return runScript(server, database, login, encoding, positional[0], onError);
        }
    } catch (const ServerError &e) {
        printError(e.message(), server, 1);
        return 1;
    }
    m_err << "kovra-localdb: unknown command " << command << "\n"
          << "Try kovra-localdb --help\n";
    return 2;
}

namespace {

// A value as sqlcmd shows it: bit values as 1 and 0, a datetime as 2024-01-03 10:00:00.000, binary
// values in hexadecimal (0x6162).
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return v.toString();
}

} // namespace

void LocalDbTool::printItems(const BatchResult &result, const QString &server, int firstLine)
{
    for (const ResultItem &item : result.items) {
        switch (item.kind) {
        case ResultItem::ResultSet: {
            QStringList header;
            for (const Column &c : item.columns)
                header << c.name;
            m_out << header.join(u'\t') << "\n";
            for (const QVariantList &row : item.rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << cellText(v);
                m_out << cells.join(u'\t') << "\n";
            }
            if (item.countShown)
                m_out << "(" << item.rowsAffected << (item.rowsAffected == 1 ? " row" : " rows") << " affected)\n";
            break;
        }
        case ResultItem::RowCount:
            m_out << "(" << item.rowsAffected << (item.rowsAffected == 1 ? " row" : " rows") << " affected)\n";
            break;
        case ResultItem::Message:
            if (item.message.severity > 10) {
                m_out.flush();
                printError(item.message, server, firstLine);
            } else {
                m_out << item.message.text << "\n";
            }
            break;
        }
    }
    m_out.flush();
}

void LocalDbTool::printError(const ServerMessage &m, const QString &server, int firstLine)
{
    m_err << "Msg " << m.number << ", Level " << m.severity << ", State " << m.state << ", Server " << server;
    if (!m.procedure.isEmpty())
        m_err << ", Procedure " << m.procedure;
    // A procedure's error counts its lines in the procedure, where 0 stands for the call itself.
    const int line = m.procedure.isEmpty() ? firstLine + qMax(m.line, 1) - 1 : m.line;
    m_err << ", Line " << line << "\n" << m.text << "\n";
    m_err.flush();
}

int LocalDbTool::runScript(const QString &server, const QString &database, const QString &login,
                           const QString &encoding, const QString &path, OnError onError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_err << "kovra-localdb: cannot read " << path << ": " << file.errorString() << "\n";
        return 2;
    }
    ScriptText script;
    QString why;
    // The file is read through a mapping where it can be: its pages come from the system's cache
    // instead of being copied into fresh memory first.
    const auto room = [&script](qsizetype n) { return script.room(n); };
    qsizetype length = 0;
    bool decoded = false;
    if (uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        decoded = ScriptFileText::decode(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file.size()),
                                         encoding, room, length, why);
        file.unmap(mapped);
    } else {
        decoded = ScriptFileText::decode(file.readAll(), encoding, room, length, why);
    }
    script.setLength(decoded ? length : 0);
    if (!decoded) {
        m_err << "kovra-localdb: cannot read " << path << ": " << why << "\n";
        return 2;
    }
    ConnectOptions options;
    options.server = server;
    options.database = database;
    options.groupCommits = true;
    if (login.isEmpty()) {
        options.trusted = true;
    } else {
        options.login = login;
        if (PasswordReader::read(QStringLiteral("Password: "), options.password) != PasswordReader::Outcome::Read) {
            m_err << "kovra-localdb: no password given\n";
            return 2;
        }
    }
    std::unique_ptr<Session> session;
    try {
        session = Session::open(options);
    } catch (const ServerError &e) {
        printError(e.message(), server, 1);
        return 1;
    }
    // Group commit: what a batch printed (and so its success) is shown only once everything it
    // committed is on disk. Batches run on into one open transaction without waiting for the disk;
    // their output is held, and the group is committed and synced every kSyncIntervalMs, before
    // an error is shown and at the end. A power loss can take back only batches whose output was
    // not shown yet, and those whole.
    struct HeldBatch
    {
        BatchResult result;
        int firstLine = 1;
    };
    QList<HeldBatch> held;
    QElapsedTimer sinceSync;
    sinceSync.start();
    auto syncAndShow = [&]() {
        session->syncCommitted();
        for (const HeldBatch &batch : std::as_const(held))
            printItems(batch.result, server, batch.firstLine);
        held.clear();
        sinceSync.restart();
    };
    bool failed = false;
    try {
        // One batch at a time: the script's text is not copied whole a second time.
        tsql::ScriptSplitter splitter(script.view());
        while (const std::optional<tsql::ScriptBatch> next = splitter.next()) {
            const tsql::ScriptBatch &batch = *next;
            for (int n = 0; n < batch.repeat; ++n) {
                try {
                    held << HeldBatch{session->execute(batch.text), batch.firstLine};
                } catch (const ServerError &e) {
                    syncAndShow();
                    printItems(e.inOrder(), server, batch.firstLine);
                    failed = true;
                    // An error of severity 20 or more ends the connection on the server.
                    if (onError == OnError::Stop || e.message().severity >= 20)
                        return 1;
                }
                if (sinceSync.elapsed() >= kSyncIntervalMs)
                    syncAndShow();
            }
        }
        syncAndShow();
    } catch (const ServerError &e) { // the disk refused to sync
        printError(e.message(), server, 1);
        return 1;
    }
    return failed ? 1 : 0;
}
