// The facts of computed columns that syscolumns does not keep (ComputedColumns.h).

#include "platform/localdb/catalogue/ComputedColumns.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

namespace {

bool computedPresent(SqliteConnection &db)
{
    auto q = db.cached(
        QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'kovra_computed_columns'"));
    return q.step();
}

} // namespace

void recordComputedColumn(SqliteConnection &db, qint64 tableId, const ColumnDef &c)
{
    if (!c.computed())
        return;
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_computed_columns (
    id INTEGER NOT NULL,         -- the table's object id
    colid INTEGER NOT NULL,      -- the column's syscolumns colid
    definition nvarchar NOT NULL, -- as sys.computed_columns shows it: "([a]*(2))"
    persisted INTEGER NOT NULL,
    uses_collation INTEGER,      -- 0, or NULL where the dependency on the database's collation is not known
    PRIMARY KEY (id, colid)
))SQL"));
    // A value of no character data, computed without a string constant, cannot depend on the
    // database's collation; whether another does depends on rules this engine does not follow.
    const bool noText = !SqlTypes::isText(c.type.type->column) && !c.computedShown.contains(u'\'');
    auto q = db.cached(QStringLiteral("INSERT OR REPLACE INTO kovra_computed_columns (id, colid, definition, "
                                      "persisted, uses_collation) VALUES (?1, ?2, ?3, ?4, ?5)"));
    q.bind(1, tableId).bind(2, qint64(c.colid)).bind(3, c.computedShown).bind(4, qint64(c.persisted ? 1 : 0));
    q.bind(5, noText ? QVariant(qint64(0)) : QVariant());
    q.run();
}

void removeComputedColumns(SqliteConnection &db, qint64 tableId, qint64 colid)
{
    if (!computedPresent(db))
        return;
    auto q = db.cached(QStringLiteral("DELETE FROM kovra_computed_columns WHERE id = ?1 AND (?2 < 0 OR colid = ?2)"));
    q.bind(1, tableId).bind(2, colid);
    q.run();
}

} // namespace localdb
