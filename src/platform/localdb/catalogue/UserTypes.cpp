#include "platform/localdb/catalogue/UserTypes.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

thread_local ExecutionContext *t_session = nullptr;

bool hasTableTypes(SqliteConnection &db)
{
    auto q = db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kovra_table_types'");
    return q.step();
}

const char *const kColumns = "SELECT xusertype, name, uid, xtype, length, xprec, xscale, allownulls FROM systypes ";

} // namespace

const SqlType &UserType::tableTypeMarker()
{
    static const SqlType marker{"table type", UserTypes::kTableTypeXtype, UserTypes::kTableTypeXtype, -1, 0, 0,
                                false, false, ColumnType::SqlVariant};
    return marker;
}

std::optional<UserType> UserTypes::find(const QStringList &parts)
{
    if (parts.isEmpty() || parts.size() > 2 || parts.last().isEmpty())
        return std::nullopt;
    int uid = 1;
    if (parts.size() == 2 && !parts[0].isEmpty()) {
        const auto owner = Catalogue(m_db).schemaId(parts[0]);
        if (!owner)
            return std::nullopt;
        uid = *owner;
    }
    return read("WHERE xusertype >= 257 AND name = ?1 AND uid = ?2", parts.last(), uid);
}

std::optional<UserType> UserTypes::find(int id)
{
    return read("WHERE xusertype = ?1 AND xusertype >= 257", id, QVariant());
}

std::optional<UserType> UserTypes::read(const char *where, const QVariant &a, const QVariant &b)
{
    // Module headers name their parameters' types at every call: the statements stay compiled.
    auto q = m_db.cached(QLatin1String(kColumns) + QLatin1String(where));
    q.bind(1, a);
    if (b.isValid())
        q.bind(2, b);
    if (!q.step())
        return std::nullopt;
    UserType t;
    t.id = int(q.integer(0));
    t.name = q.text(1);
    t.uid = int(q.integer(2));
    t.notNull = q.integer(7) == 0;
    if (q.integer(3) == kTableTypeXtype) {
        t.type = ResolvedType{&UserType::tableTypeMarker(), -1, 0, 0, t.id};
        q.reset();
        auto d = m_db.cached(QStringLiteral("SELECT object_id, definition FROM kovra_table_types WHERE xusertype = ?"));
        d.bind(1, qint64(t.id));
        if (!d.step())
            return std::nullopt;
        t.objectId = d.integer(0);
        t.columns = d.text(1);
        return t;
    }
    const SqlType *base = SqlTypes::findByUserType(int(q.integer(3)));
    if (!base)
        return std::nullopt;
    t.type = ResolvedType{base, int(q.integer(4)), int(q.integer(5)), int(q.integer(6)), t.id};
    return t;
}

int UserTypes::create(UserType type)
{
    auto next = m_db.query("SELECT MAX(xusertype) FROM systypes");
    next.step();
    type.id = qMax(kFirstId, int(next.integer(0)) + 1);
    next.reset();
    const bool table = type.isTable();
    const SqlType &base = *type.type.type;
    auto ins = m_db.query("INSERT INTO systypes (name, xtype, xusertype, length, xprec, xscale, uid, usertype, "
                          "variable, allownulls, type, prec, scale, collation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                          "?, ?, ?, ?)");
    ins.bind(1, type.name).bind(2, qint64(base.xtype)).bind(3, qint64(type.id)).bind(4, qint64(type.type.length));
    ins.bind(5, qint64(type.type.xprec)).bind(6, qint64(type.type.xscale)).bind(7, qint64(type.uid));
    ins.bind(8, qint64(type.id)).bind(9, qint64(base.variable ? 1 : 0));
    ins.bind(10, qint64(table || type.notNull ? 0 : 1)).bind(11, qint64(base.xtype));
    ins.bind(12, qint64(type.type.xprec)).bind(13, qint64(type.type.xscale));
    if (!table && SqlTypes::isText(base.column))
        ins.bind(14, QStringLiteral("SQL_Latin1_General_CP1_CI_AS"));
    else
        ins.bindNull(14);
    ins.run();
    if (table) {
        m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kovra_table_types (xusertype INTEGER PRIMARY KEY, "
                                 "object_id INTEGER NOT NULL, definition TEXT NOT NULL)"));
        auto t = m_db.prepare(QStringLiteral("INSERT INTO kovra_table_types VALUES (?, ?, ?)"));
        t.bind(1, qint64(type.id)).bind(2, type.objectId).bind(3, type.columns);
        t.run();
    }
    return type.id;
}

void UserTypes::remove(const UserType &type)
{
    auto q = m_db.query("DELETE FROM systypes WHERE xusertype = ?");
    q.bind(1, qint64(type.id));
    q.run();
    if (type.isTable() && hasTableTypes(m_db)) {
        auto t = m_db.query("DELETE FROM kovra_table_types WHERE xusertype = ?");
        t.bind(1, qint64(type.id));
        t.run();
    }
}

QString UserTypes::referencingObject(int id)
{
    auto q = m_db.query("SELECT o.name FROM syscolumns c JOIN sysobjects o ON o.id = c.id WHERE c.xusertype = ? "
                        "ORDER BY o.id LIMIT 1");
    q.bind(1, qint64(id));
    return q.step() ? q.text(0) : QString();
}

UserTypes::Scope::Scope(ExecutionContext &context) : m_before(std::exchange(t_session, &context)) {}

UserTypes::Scope::~Scope()
{
    t_session = m_before;
}

SqliteConnection *UserTypes::current()
{
    return t_session ? &t_session->db() : nullptr;
}

} // namespace localdb
