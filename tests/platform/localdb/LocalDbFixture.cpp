#include "LocalDbFixture.h"

#include "platform/tsql/ScriptSplitter.h"

#include <QFile>
#include <QRegularExpression>

using namespace localdb;

void LocalDbFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    createInstanceIfMissing(QStringLiteral("(localdb)"));
    createDatabase(QStringLiteral("(localdb)"), QStringLiteral("KovraTest"));
    m_session = openTrusted();
}

void LocalDbFixture::TearDown()
{
    m_session.reset();
    qputenv("XDG_DATA_HOME", m_oldDataHome);
}

std::unique_ptr<Session> LocalDbFixture::openTrusted(const QString &database)
{
    ConnectOptions options;
    options.trusted = true;
    options.database = database;
    return Session::open(options);
}

BatchResult LocalDbFixture::run(const QString &batch)
{
    try {
        return m_session->execute(batch);
    } catch (const ServerError &e) {
        ADD_FAILURE() << "batch failed: " << e.what() << "\n" << batch.toStdString();
        return {};
    }
}

ServerMessage LocalDbFixture::fail(const QString &batch)
{
    try {
        m_session->execute(batch);
    } catch (const ServerError &e) {
        return e.message();
    }
    ADD_FAILURE() << "batch did not fail:\n" << batch.toStdString();
    return {};
}

QList<QVariantList> LocalDbFixture::rows(const QString &batch)
{
    const BatchResult result = run(batch);
    for (const ResultItem &item : result.items) {
        if (item.kind == ResultItem::ResultSet)
            return item.rows;
    }
    ADD_FAILURE() << "no result set from:\n" << batch.toStdString();
    return {};
}

QStringList texts(const QVariantList &row)
{
    QStringList out;
    for (const QVariant &v : row)
        out << (v.isNull()                                ? QStringLiteral("NULL")
                : v.typeId() == QMetaType::QByteArray ? QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper())
                                                      : v.toString());
    return out;
}

QList<QStringList> texts(const QList<QVariantList> &rows)
{
    QList<QStringList> out;
    for (const QVariantList &row : rows)
        out << texts(row);
    return out;
}

void LocalDbFixture::loadSampleObjects()
{
    QFile file(QStringLiteral(KOVRA_LOCALDB_FIXTURES "/sample_objects.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const tsql::ScriptBatch &batch : tsql::splitScript(QString::fromUtf8(file.readAll())))
        run(batch.text);
}

QString LocalDbFixture::idOf(const QString &name)
{
    const auto r = rows(QStringLiteral("SELECT OBJECT_ID(N'%1')").arg(name));
    return r.isEmpty() ? QString() : r[0][0].toString();
}

std::string testName(const char *title)
{
    QString name = QString::fromUtf8(title);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return name.toStdString();
}
