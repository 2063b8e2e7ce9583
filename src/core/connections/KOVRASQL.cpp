#include "core/connections/KOVRASQL.h"

#include "core/common/SqlQuoting.h"
#include "core/common/UserInterface.h"
#include "core/common/VariantNumbers.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Connection.h"
#include "platform/dataaccess/ConnectionText.h"
#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/serverservices/ServerList.h"
#include "platform/serverservices/SqlServerSession.h"

#include <QDateTime>
#include <cmath>

namespace {

QString source()
{
    return QStringLiteral("KOVRASQL");
}

QStringList withEmptyFirst(const QStringList &items)
{
    QStringList out{QString()};
    out += items;
    return out;
}

} // namespace

KOVRASQL::KOVRASQL() = default;

// Destruction drops the connection; Connection's own destructor closes it.
KOVRASQL::~KOVRASQL() = default;

// ---- settings -------------------------------------------------------------------------------

QString KOVRASQL::ConnectionString() const
{
    return CreateConnectionString(m_server, m_database, m_userName, m_password, m_useWinNTAuth);
}

QString KOVRASQL::UserName() const
{
    return m_useWinNTAuth ? QStringLiteral("(Windows authentication)") : m_userName;
}

QString KOVRASQL::CreateConnectionString(const QString &Server, const QString &Database, const QString &UserName,
                                         const QString &Password, bool bUseWinNTAuth)
{
    return ConnectionText::forSqlServer(Server, Database, UserName, Password, bUseWinNTAuth).toString();
}

bool KOVRASQL::SQLDMOInstalled() const
{
    return SqlServerSession::isInstalled();
}

// ---- connection -----------------------------------------------------------------------------

void KOVRASQL::CloseConnection()
{
    if (m_conn)
        m_conn->Close();
    m_conn.reset();
    m_connectionOpen = false;
    m_udfAllowed.reset();
    m_databaseUserName.reset();
}

std::optional<KOVRASQL::Login> KOVRASQL::PrepareLogin(const LoginSettings &given)
{
    Login login;
    login.server = given.server.isEmpty() ? m_server : given.server;
    login.database = given.database.isEmpty() ? m_database : given.database;
    login.login = given.userName.isEmpty() ? m_userName : given.userName;
    login.password = given.password.isEmpty() ? m_password : given.password;
    login.trusted = given.authentication == SQLAuthentication::StoredSetting
                        ? m_useWinNTAuth
                        : given.authentication == SQLAuthentication::Windows;
    if (login.password.isEmpty() && !login.trusted && !m_passwordEntered && !m_storePassword &&
        !UserInterface::current().GetSQLUserNameAndPassword(login.server, login.database, login.login, login.password))
        return std::nullopt;
    return login;
}

std::unique_ptr<Connection> KOVRASQL::OpenLogin(const Login &login)
{
    auto conn = std::make_unique<Connection>();
    conn->Open(CreateConnectionString(login.server, login.database, login.login, login.password, login.trusted));
    return conn;
}

void KOVRASQL::AdoptConnection(const Login &login, std::unique_ptr<Connection> connection)
{
    CloseConnection();
    m_conn = std::move(connection);
    m_connectionOpen = true;
    m_server = login.server;
    m_database = login.database;
    m_userName = login.login;
    m_password = login.password;
    m_passwordEntered = true;
    m_useWinNTAuth = login.trusted;
}

void KOVRASQL::OpenOwnConnection(const Login &login)
{
    AdoptConnection(login, OpenLogin(login));
}

void KOVRASQL::OpenConnection(const LoginSettings &given)
{
    CloseConnection();
    const std::optional<Login> login = PrepareLogin(given);
    if (!login)
        throw KovraError(kPasswordNotEntered, source(), QStringLiteral("Password was not entered!"));
    OpenOwnConnection(*login);
}

void KOVRASQL::TestConnection(const QString &strServer, const QString &strDatabase, const QString &strUsername,
                              const QString &strPassword, bool bUseWinNTAuth)
{
    Connection probe;
    probe.Open(CreateConnectionString(strServer, strDatabase, strUsername, strPassword, bUseWinNTAuth));
    probe.Close();
}

void KOVRASQL::ExecuteSQL(const QString &Query)
{
    if (!m_connectionOpen || !m_conn)
        return;
    m_conn->Execute(Query);
}

std::unique_ptr<Recordset> KOVRASQL::OpenRecordset(const QString &Query)
{
    if (!m_connectionOpen || !m_conn)
        return nullptr;
    return std::make_unique<Recordset>(m_conn->Execute(Query));
}

namespace {

// true when the server accepts a user-defined function. A refusal of the server is the answer
// false; any other failure (a closed or broken connection) is thrown. The throw-away function is
// dropped in the same go, so nothing stays behind.
bool probeUserDefinedFunctions(Connection &conn)
{
    try {
        conn.Execute(
            QStringLiteral("CREATE FUNCTION udfCheck_SQL_SERVER_VERSION () RETURNS INT AS BEGIN RETURN 1 END"));
        conn.Execute(QStringLiteral("DROP FUNCTION udfCheck_SQL_SERVER_VERSION"));
    } catch (const KovraError &e) {
        if (e.number() != DataAccess::kCommandError)
            throw;
        return false;
    }
    return true;
}

QString databaseUserNameQuery(const QString &login)
{
    return QStringLiteral("SELECT su.name AS [DatabaseUserName] FROM [dbo].[sysusers] su INNER JOIN "
                          "[master].[dbo].[syslogins] sl ON su.sid = sl.sid WHERE LOWER(sl.name) =") +
           KOVRASQL::sqlFMTOUT(login.toLower());
}

} // namespace

bool KOVRASQL::UserDefinedFunctionsAllowed()
{
    if (m_udfAllowed)
        return *m_udfAllowed;
    if (!m_connectionOpen || !m_conn)
        throw KovraError(1000, source(), QStringLiteral("Connection is not open"));
    // A refusal by the server is the answer for this connection; a closed connection is not.
    m_udfAllowed = probeUserDefinedFunctions(*m_conn);
    return *m_udfAllowed;
}

KOVRASQL::ServerFacts KOVRASQL::ReadServerFacts(Connection &connection, const QString &login)
{
    ServerFacts facts;
    facts.functionsAllowed = probeUserDefinedFunctions(connection);
    facts.databaseUserName = ReadDatabaseUserName(connection, login);
    return facts;
}

std::optional<QString> KOVRASQL::ReadDatabaseUserName(Connection &connection, const QString &login)
{
    try {
        const Recordset rs = connection.Execute(databaseUserNameQuery(login));
        return rs.IsEOF() ? QString() : rs.Fields(QStringLiteral("DatabaseUserName")).Value.toString();
    } catch (const KovraError &e) {
        // A server without these catalogues leaves the question to DatabaseUserName, as before.
        if (e.number() != DataAccess::kCommandError)
            throw;
    }
    return std::nullopt;
}

std::optional<QString> KOVRASQL::KnownDatabaseUserName() const
{
    if (!m_connectionOpen || !m_conn)
        return std::nullopt;
    return m_databaseUserName;
}

void KOVRASQL::AdoptDatabaseUserName(const QString &name)
{
    if (m_connectionOpen && m_conn)
        m_databaseUserName = name;
}

void KOVRASQL::AdoptServerFacts(const ServerFacts &facts)
{
    m_udfAllowed = facts.functionsAllowed;
    if (facts.databaseUserName)
        m_databaseUserName = facts.databaseUserName;
}

// ---- server-management services --------------------------------------------------------------

QStringList KOVRASQL::FindServers() const
{
    return withEmptyFirst(ServerNames());
}

QStringList KOVRASQL::ServerNames()
{
    return ServerList::availableServers();
}

QStringList KOVRASQL::FindDatabases(const QString &strServer, const QString &strUsername, const QString &strPassword,
                                    bool bUseWinNTAuth) const
{
    return withEmptyFirst(DatabaseNames(strServer, strUsername, strPassword, bUseWinNTAuth));
}

QStringList KOVRASQL::DatabaseNames(const QString &strServer, const QString &strUsername, const QString &strPassword,
                                    bool bUseWinNTAuth)
{
    SqlServerSession server;
    server.Connect(strServer, strUsername, strPassword, bUseWinNTAuth);
    const QStringList names = server.Databases();
    server.Close();
    return names;
}

void KOVRASQL::ValidSQLDMOConnectionString(const Login &login)
{
    try {
        SqlServerSession server;
        server.Connect(login.server, login.login, login.password, login.trusted);
        if (!login.database.isEmpty())
            server.FindDatabase(login.database);
        server.Close();
    } catch (const KovraError &e) {
        switch (e.number()) {
        case SqlServerSession::kServerNotFound:
            throw e.reworded(QStringLiteral("SQL Server '%1' does not exist or access denied.").arg(login.server));
        case SqlServerSession::kLoginFailed:
            throw e.reworded(QStringLiteral("Login failed for user '%1'.").arg(login.login));
        case SqlServerSession::kDatabaseNotFound:
            throw e.reworded(QStringLiteral("Database '%1' does not exist.").arg(login.database));
        default:
            throw e.reworded(FormatSQLError(e.description()));
        }
    }
}

void KOVRASQL::ValidateConnectionInformationADO(const QString &strServer, const QString &strUsername,
                                                const QString &strPassword, const QVariant &strDatabase,
                                                bool bUseWinNTAuth)
{
    try {
        TestConnection(strServer, strDatabase.toString(), strUsername, strPassword, bUseWinNTAuth);
    } catch (const KovraError &e) {
        throw e.reworded(FormatSQLError(e.description()));
    }
}

QString KOVRASQL::FormatSQLError(const QString &strError)
{
    QString out = strError;
    out.remove(QStringLiteral("[Microsoft][ODBC SQL Server Driver][Shared Memory]"), Qt::CaseSensitive);
    out.remove(DataAccess::serverMessagePrefix(), Qt::CaseSensitive);
    return out;
}

void KOVRASQL::ParseSQL(const QString &strQuery)
{
    SqlServerSession server;
    server.Connect(m_server, m_userName, m_password, m_useWinNTAuth);
    // The session's connection closes with it when the parse throws.
    server.ExecuteParseOnly(strQuery);
    server.Close();
}

// ---- catalogue lookups ------------------------------------------------------------------------

std::unique_ptr<Recordset> KOVRASQL::requireRecordset(const QString &query)
{
    std::unique_ptr<Recordset> rs = OpenRecordset(query);
    if (!rs)
        throw KovraError(91, source(), QStringLiteral("Object variable or With block variable not set"));
    return rs;
}

QString KOVRASQL::GetObjectOwnerName(const QString &ObjectID)
{
    // The id goes into the statement as it is, so it must be a plain object id.
    if (!IsValidDBID(ObjectID))
        throw KovraError(KovraError::kGeneric, source(), QStringLiteral("Invalid object id."));
    auto rs = requireRecordset(
        QStringLiteral("SELECT name FROM sysusers WHERE uid IN (SELECT uid FROM sysobjects WHERE id = %1)")
            .arg(ObjectID));
    if (rs->IsEOF())
        return QString();
    return rs->Fields(QStringLiteral("name")).Value.toString();
}

QHash<qint64, QString> KOVRASQL::GetObjectOwnerNames(const QString &condition)
{
    QHash<qint64, QString> owners;
    QHash<qint64, QString> users;
    if (auto rs = OpenRecordset(QStringLiteral("SELECT uid, name FROM sysusers")); rs && rs->IsOpen()) {
        const int uidColumn = rs->FieldIndex(QStringLiteral("uid"));
        const int nameColumn = rs->FieldIndex(QStringLiteral("name"));
        for (; !rs->IsEOF(); rs->MoveNext())
            users.insert(IntegerOf(rs->FieldValue(uidColumn)), rs->FieldValue(nameColumn).toString());
    }
    if (users.isEmpty())
        return owners;
    auto rs = OpenRecordset(QStringLiteral("SELECT so.id, so.uid FROM sysobjects so WHERE ") + condition);
    if (!rs || !rs->IsOpen())
        return owners;
    owners.reserve(rs->RecordCount());
    const int idColumn = rs->FieldIndex(QStringLiteral("id"));
    const int uidColumn = rs->FieldIndex(QStringLiteral("uid"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const auto user = users.constFind(IntegerOf(rs->FieldValue(uidColumn)));
        if (user != users.constEnd())
            owners.insert(IntegerOf(rs->FieldValue(idColumn)), *user);
    }
    return owners;
}

QString KOVRASQL::GetObjectID(const QString &ObjectName, const QString &OwnerName)
{
    // A bracketed name is looked up by what stands inside its brackets; a "]" inside is doubled.
    const QString name = UnquoteName(ObjectName);
    const QString owner = UnquoteName(OwnerName);
    QString query;
    if (owner.isEmpty())
        query = QStringLiteral("SELECT id FROM sysobjects WHERE name =") + sqlFMTOUT(name);
    else
        query =
            QStringLiteral("SELECT id FROM sysobjects so INNER JOIN sysusers su ON so.uid = su.uid WHERE so.name =") +
            sqlFMTOUT(name) + QStringLiteral(" AND su.name =") + sqlFMTOUT(owner);
    auto rs = requireRecordset(query);
    if (rs->RecordCount() != 1)
        return QString();
    return rs->Fields(QStringLiteral("id")).Value.toString();
}

QString KOVRASQL::GetObjectName(const QString &ObjectID, bool IncludeOwnerName)
{
    // Only a plain object id reaches the statement; anything else compares with NULL and finds
    // nothing.
    const QString id = IsValidDBID(ObjectID) ? QStringLiteral(" ") + ObjectID : QStringLiteral(" NULL");
    auto rs = requireRecordset(QStringLiteral("SELECT so.name AS ObjectName, su.name AS UserName FROM sysobjects so "
                                              "INNER JOIN sysusers su ON so.uid = su.uid WHERE so.id =") +
                               id);
    if (rs->IsEOF())
        return QString();
    QString out;
    if (IncludeOwnerName)
        out = QuoteName(rs->Fields(QStringLiteral("UserName")).Value.toString()) + QLatin1Char('.');
    return out + QuoteName(rs->Fields(QStringLiteral("ObjectName")).Value.toString());
}

QHash<qint64, QString> KOVRASQL::GetObjectTexts(const QString &condition)
{
    QHash<qint64, QString> texts;
    auto rs = requireRecordset(QStringLiteral("SELECT sc.id, sc.text FROM syscomments sc INNER JOIN sysobjects so ON "
                                              "so.id = sc.id WHERE sc.encrypted = 0 AND (") +
                               condition + QStringLiteral(") ORDER BY sc.id, sc.number, sc.colid"));
    if (!rs->IsOpen())
        return texts;
    texts.reserve(rs->RecordCount());
    const int idColumn = rs->FieldIndex(QStringLiteral("id"));
    const int textColumn = rs->FieldIndex(QStringLiteral("text"));
    for (; !rs->IsEOF(); rs->MoveNext())
        texts[rs->FieldValue(idColumn).toLongLong()] += rs->FieldValue(textColumn).toString();
    return texts;
}

QString KOVRASQL::GetObjectText(const QString &ObjectID)
{
    const QString name = GetObjectName(ObjectID, true);
    auto rs = requireRecordset(QStringLiteral("sp_helptext") + sqlFMTOUT(name));
    QString text;
    if (!rs->IsOpen())
        return text;
    for (; !rs->IsEOF(); rs->MoveNext())
        text += rs->Fields(QStringLiteral("Text")).Value.toString();
    return text;
}

QString KOVRASQL::DatabaseUserName()
{
    if (!m_connectionOpen || !m_conn)
        return QString();
    if (m_databaseUserName)
        return *m_databaseUserName;
    auto rs = requireRecordset(databaseUserNameQuery(m_userName));
    if (rs->IsEOF())
        return QString();
    return rs->Fields(QStringLiteral("DatabaseUserName")).Value.toString();
}

// ---- SQL text and name routines --------------------------------------------------------------

namespace {

// The value as a number literal, or "" when it is not a finite number. The literal is made from
// the number, never copied from the text, so nothing but digits, sign, point and exponent can
// reach the statement.
QString numberLiteral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(v.toULongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default:
        break;
    }
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return QString::number(i);
    const double d =
        (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) ? v.toDouble(&ok) : text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return QString();
    return QString::number(d, 'g', 17);
}

QDateTime dateValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    static const char *const formats[] = {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd",
                                          "dd.MM.yyyy HH:mm:ss",   "dd.MM.yyyy H:mm:ss",  "dd.MM.yyyy",
                                          "yyyy.MM.dd HH:mm:ss",   "yyyy.MM.dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

QString KOVRASQL::sqlFMTOUT(const QVariant &vData, SqlDataType lDataType, bool bAddComma)
{
    static const QString null = QStringLiteral(" NULL");
    QString out;
    if (vData.isNull() || lDataType == SqlDataType::Null) {
        out = null;
    } else {
        switch (lDataType) {
        case SqlDataType::Text: {
            const QString text = vData.toString();
            out = text.isEmpty() ? null : QLatin1Char(' ') + QuoteLiteral(text);
            break;
        }
        case SqlDataType::Number:
        case SqlDataType::Currency: {
            const QString number = numberLiteral(vData);
            out = number.isEmpty() ? null : QLatin1Char(' ') + number;
            break;
        }
        case SqlDataType::DateTime: {
            const QDateTime dt = vData.toString().isEmpty() ? QDateTime() : dateValue(vData);
            out = dt.isValid()
                      ? QStringLiteral(" '") + dt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('\'')
                      : null;
            break;
        }
        default:
            break;
        }
    }
    if (bAddComma)
        out += QLatin1Char(',');
    return out;
}

bool KOVRASQL::IsValidObjectName(const QString &ObjectName)
{
    if (ObjectName.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0)
        return false;
    return !(ObjectName.startsWith(QLatin1Char('(')) || ObjectName.startsWith(QLatin1Char('@')));
}

QStringList KOVRASQL::ExtractOwnerAndItemName(const QString &ObjectName)
{
    // The first "." outside brackets splits; inside brackets "]]" is an escaped "]". Each part
    // loses its brackets as a whole, so a name holding "]" or "." keeps them.
    qsizetype split = -1;
    bool inBracket = false;
    for (qsizetype i = 0; i < ObjectName.size(); ++i) {
        const QChar c = ObjectName.at(i);
        if (inBracket) {
            if (c == QLatin1Char(']')) {
                if (i + 1 < ObjectName.size() && ObjectName.at(i + 1) == QLatin1Char(']'))
                    ++i;
                else
                    inBracket = false;
            }
        } else if (c == QLatin1Char('[')) {
            inBracket = true;
        } else if (c == QLatin1Char('.')) {
            split = i;
            break;
        }
    }
    const QString owner = split < 0 ? QString() : ObjectName.left(split);
    const QString name = split < 0 ? ObjectName : ObjectName.mid(split + 1);
    return {UnquoteName(owner), UnquoteName(name)};
}

QString KOVRASQL::ExtractTableNameFromTrigger(const QString &text, const PhraseTable &triggerPhrases)
{
    return ::ExtractTableNameFromTrigger(text, triggerPhrases);
}
