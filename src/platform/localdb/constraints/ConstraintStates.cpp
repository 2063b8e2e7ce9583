#include "platform/localdb/constraints/ConstraintStates.h"

#include "platform/localdb/constraints/ConstraintCatalogue.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

// sys.foreign_keys' numbers for the referential actions.
int actionCode(ReferentialAction a)
{
    switch (a) {
    case ReferentialAction::Cascade:
        return 1;
    case ReferentialAction::SetNull:
        return 2;
    case ReferentialAction::SetDefault:
        return 3;
    case ReferentialAction::NoAction:
        break;
    }
    return 0;
}

bool hasTable(SqliteConnection &db, const QString &schema, const QString &table)
{
    auto q = db.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema));
    q.bind(1, table);
    return q.step();
}

// Stand-ins with the same columns when a database keeps no constraints or no states.
const char *const kNoConstraints = "(SELECT 0 AS id, 0 AS table_id, '' AS kind, '' AS name, '' AS columns, 0 AS "
                                   "ref_table, '' AS ref_columns WHERE 0)";
const char *const kNoStates = "(SELECT 0 AS id, 0 AS disabled, 0 AS not_trusted, NULL AS definition, NULL AS "
                              "delete_action, NULL AS update_action WHERE 0)";

// The columns every constraint view starts with, of constraint k, its object o and its state s
// (type is a char(2), padded with a blank).
const char *const kCommon = R"SQL(k.name AS name, k.id AS object_id, NULL AS principal_id, o.uid AS schema_id,
 k.table_id AS parent_object_id, SUBSTR('%3 ', 1, 2) COLLATE KV_CI AS type, '%4' AS type_desc, o.crdate AS create_date,
 o.refdate AS modify_date, 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published)SQL";

const char *const kCheckConstraints = R"SQL(SELECT %C, COALESCE(s.disabled, 0) AS is_disabled,
 0 AS is_not_for_replication, COALESCE(s.not_trusted, 0) AS is_not_trusted,
 COALESCE((SELECT c.colid FROM %1.syscolumns c WHERE c.id = k.table_id AND k.columns <> ''
  AND c.name = k.columns COLLATE NOCASE), 0) AS parent_column_id,
 s.definition AS definition, 1 AS uses_database_collation,
 CASE WHEN k.name LIKE 'CK\_\_%' ESCAPE '\' THEN 1 ELSE 0 END AS is_system_named
 FROM %K k JOIN %1.sysobjects o ON o.id = k.id LEFT JOIN %S s ON s.id = k.id WHERE TRIM(k.kind) = 'C')SQL";

// A default made before its definition was recorded shows none.
const char *const kDefaultConstraints = R"SQL(SELECT %C,
 COALESCE((SELECT c.colid FROM %1.syscolumns c WHERE c.id = k.table_id AND c.name = k.columns COLLATE NOCASE), 0)
  AS parent_column_id, s.definition AS definition,
 CASE WHEN k.name LIKE 'DF\_\_%' ESCAPE '\' THEN 1 ELSE 0 END AS is_system_named
 FROM %K k JOIN %1.sysobjects o ON o.id = k.id LEFT JOIN %S s ON s.id = k.id WHERE TRIM(k.kind) = 'D')SQL";

// A foreign key made before its actions were recorded reads them from SQLite's own list.
const char *const kForeignKeys = R"SQL(SELECT x.name, x.object_id, x.principal_id, x.schema_id,
 x.parent_object_id, x.type, x.type_desc, x.create_date, x.modify_date, x.is_ms_shipped, x.is_published,
 x.is_schema_published, x.referenced_object_id, x.key_index_id, x.is_disabled, x.is_not_for_replication,
 x.is_not_trusted, x.delete_referential_action,
 CASE x.delete_referential_action WHEN 1 THEN 'CASCADE' WHEN 2 THEN 'SET_NULL' WHEN 3 THEN 'SET_DEFAULT'
  ELSE 'NO_ACTION' END AS delete_referential_action_desc, x.update_referential_action,
 CASE x.update_referential_action WHEN 1 THEN 'CASCADE' WHEN 2 THEN 'SET_NULL' WHEN 3 THEN 'SET_DEFAULT'
  ELSE 'NO_ACTION' END AS update_referential_action_desc,
 CASE WHEN x.name LIKE 'FK\_\_%' ESCAPE '\' THEN 1 ELSE 0 END AS is_system_named
 FROM (SELECT %C, k.ref_table AS referenced_object_id,
 (SELECT %XI FROM %K r WHERE r.table_id = k.ref_table AND TRIM(r.kind) IN ('PK', 'UQ', 'UX')
   AND r.columns = k.ref_columns COLLATE NOCASE LIMIT 1) AS key_index_id,
 COALESCE(s.disabled, 0) AS is_disabled, 0 AS is_not_for_replication,
 COALESCE(s.not_trusted, 0) AS is_not_trusted,
 COALESCE(s.delete_action, (SELECT CASE p.on_delete %A FROM pragma_foreign_key_list('t_' || k.table_id, '%1') p
  WHERE p."table" = 't_' || k.ref_table AND p."from" = %F COLLATE NOCASE LIMIT 1), 0) AS delete_referential_action,
 COALESCE(s.update_action, (SELECT CASE p.on_update %A FROM pragma_foreign_key_list('t_' || k.table_id, '%1') p
  WHERE p."table" = 't_' || k.ref_table AND p."from" = %F COLLATE NOCASE LIMIT 1), 0) AS update_referential_action
 FROM %K k JOIN %1.sysobjects o ON o.id = k.id LEFT JOIN %S s ON s.id = k.id WHERE TRIM(k.kind) = 'F') x)SQL";

} // namespace

void ConstraintStates::ensureTable()
{
    m_db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_constraint_states (
    id INTEGER PRIMARY KEY,          -- the constraint's sysobjects id
    disabled int NOT NULL DEFAULT 0,
    not_trusted int NOT NULL DEFAULT 0,
    definition TEXT,                 -- a CHECK's condition or a DEFAULT's value as the catalogue shows it
    delete_action int,               -- a foreign key's actions as sys.foreign_keys numbers them
    update_action int,
    clause TEXT                      -- the SQLite clause of a disabled constraint, the condition of
                                     -- a filtered unique index
);)SQL"));
}

void ConstraintStates::recordFilter(qint64 id, const QString &shown, const QString &condition)
{
    ensureTable();
    auto q = m_db.cached(
        QStringLiteral("INSERT OR REPLACE INTO kovra_constraint_states (id, definition, clause) VALUES (?, ?, ?)"));
    q.bind(1, id).bind(2, shown);
    if (condition.isEmpty())
        q.bindNull(3);
    else
        q.bind(3, condition);
    q.run();
}

QString ConstraintStates::filterCondition(qint64 id)
{
    if (!present(m_db, QStringLiteral("main")))
        return {};
    auto q = m_db.cached(QStringLiteral("SELECT clause FROM kovra_constraint_states WHERE id = ?"));
    q.bind(1, id);
    return q.step() && !q.isNull(0) ? q.text(0) : QString();
}

void ConstraintStates::record(qint64 id, const QString &definition, ReferentialAction onDelete,
                              ReferentialAction onUpdate)
{
    ensureTable();
    auto q = m_db.cached(QStringLiteral("INSERT OR REPLACE INTO kovra_constraint_states (id, definition, "
                                        "delete_action, update_action) VALUES (?, ?, ?, ?)"));
    q.bind(1, id).bind(2, definition).bind(3, qint64(actionCode(onDelete))).bind(4, qint64(actionCode(onUpdate)));
    q.run();
}

std::optional<ReferentialAction> ConstraintStates::recordedAction(qint64 id, ReferentialEvent event)
{
    if (!present(m_db, QStringLiteral("main")))
        return std::nullopt;
    auto q = m_db.cached(QStringLiteral("SELECT delete_action, update_action FROM kovra_constraint_states WHERE id = ?"));
    q.bind(1, id);
    const int column = event == ReferentialEvent::Delete ? 0 : 1;
    if (!q.step() || q.isNull(column))
        return std::nullopt;
    switch (q.integer(column)) {
    case 1:
        return ReferentialAction::Cascade;
    case 2:
        return ReferentialAction::SetNull;
    case 3:
        return ReferentialAction::SetDefault;
    default:
        return ReferentialAction::NoAction;
    }
}

ConstraintStates::State ConstraintStates::state(qint64 id)
{
    State s;
    if (!present(m_db, QStringLiteral("main")))
        return s;
    auto q = m_db.cached(QStringLiteral("SELECT disabled, not_trusted, clause FROM kovra_constraint_states WHERE id = ?"));
    q.bind(1, id);
    if (q.step()) {
        s.disabled = q.integer(0) != 0;
        s.notTrusted = q.integer(1) != 0;
        s.clause = q.isNull(2) ? QString() : q.text(2);
    }
    return s;
}

void ConstraintStates::setState(qint64 id, const State &state)
{
    ensureTable();
    auto insert = m_db.cached(QStringLiteral("INSERT OR IGNORE INTO kovra_constraint_states (id) VALUES (?)"));
    insert.bind(1, id);
    insert.run();
    auto q = m_db.cached(
        QStringLiteral("UPDATE kovra_constraint_states SET disabled = ?, not_trusted = ?, clause = ? WHERE id = ?"));
    q.bind(1, qint64(state.disabled)).bind(2, qint64(state.notTrusted));
    if (state.clause.isEmpty())
        q.bindNull(3);
    else
        q.bind(3, state.clause);
    q.bind(4, id);
    q.run();
}

void ConstraintStates::remove(qint64 id)
{
    if (!present(m_db, QStringLiteral("main")))
        return;
    auto q = m_db.cached(QStringLiteral("DELETE FROM kovra_constraint_states WHERE id = ?"));
    q.bind(1, id);
    q.run();
}

bool ConstraintStates::present(SqliteConnection &db, const QString &schema)
{
    return hasTable(db, schema, QStringLiteral("kovra_constraint_states"));
}

QString constraintViewQuery(ExecutionContext &context, const QString &name, const QString &schema)
{
    const bool check = name == QLatin1String("check_constraints");
    const bool defaults = name == QLatin1String("default_constraints");
    if (!check && !defaults && name != QLatin1String("foreign_keys"))
        return {};
    const QString constraints = hasTable(context.db(), schema, QStringLiteral("kovra_constraints"))
                                    ? schema + QStringLiteral(".kovra_constraints")
                                    : QString::fromLatin1(kNoConstraints);
    const QString states = ConstraintStates::present(context.db(), schema)
                               ? schema + QStringLiteral(".kovra_constraint_states")
                               : QString::fromLatin1(kNoStates);
    const QString common = QString::fromLatin1(kCommon)
                               .replace(QLatin1String("%3"), check      ? QStringLiteral("C")
                                                             : defaults ? QStringLiteral("D")
                                                                        : QStringLiteral("F"))
                               .replace(QLatin1String("%4"), check      ? QStringLiteral("CHECK_CONSTRAINT")
                                                             : defaults ? QStringLiteral("DEFAULT_CONSTRAINT")
                                                                        : QStringLiteral("FOREIGN_KEY_CONSTRAINT"));
    // The first of a foreign key's tab-separated columns.
    const QString firstColumn =
        QStringLiteral("substr(k.columns || char(9), 1, instr(k.columns || char(9), char(9)) - 1)");
    const QString actionCase =
        QStringLiteral("WHEN 'CASCADE' THEN 1 WHEN 'SET NULL' THEN 2 WHEN 'SET DEFAULT' THEN 3 ELSE 0 END");
    QString sql = QString::fromLatin1(check ? kCheckConstraints : defaults ? kDefaultConstraints : kForeignKeys);
    return sql.replace(QLatin1String("%XI"), indexIdSql(QStringLiteral("r"), QStringLiteral("%K"), QStringLiteral("r2")))
        .replace(QLatin1String("%C"), common)
        .replace(QLatin1String("%K"), constraints)
        .replace(QLatin1String("%S"), states)
        .replace(QLatin1String("%F"), firstColumn)
        .replace(QLatin1String("%A"), actionCase)
        .replace(QLatin1String("%1"), schema);
}

} // namespace localdb
