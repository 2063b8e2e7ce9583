#pragma once

#include <QString>

namespace localdb {

class SqliteConnection;

// The CREATE TABLE text SQLite keeps for a user table (main.t_<id>), edited in place for what
// SQLite's ALTER TABLE cannot do: adding or removing a table's CHECK or FOREIGN KEY clause
// ("CONSTRAINT k_<id> ...") and a column's DEFAULT. SQLite documents such an edit of its schema
// table as safe for these changes: the rows are not rewritten, so whatever is added must already
// hold for them or be meant not to be checked (the caller decides). Reading throws SqliteError;
// save() runs inside the caller's WriteTransaction and takes effect on every connection.
class TableSchemaText
{
public:
    TableSchemaText(SqliteConnection &db, qint64 tableId);

    void addClause(const QString &clause);
    // The clause "CONSTRAINT k_<id> ..."; "" when the text has none. removeClause also takes it out.
    QString clause(qint64 constraintId) const;
    QString removeClause(qint64 constraintId);
    // The DEFAULT a column's definition holds ("" when none) and its change.
    QString columnDefault(const QString &column) const;
    void setColumnDefault(const QString &column, const QString &value);
    void removeColumnDefault(const QString &column);
    // ALTER COLUMN: the column's whole definition becomes definition (its name first).
    void replaceColumn(const QString &column, const QString &definition);

    // Replaces every occurrence of a text that stands for nothing but itself with another: a quoted
    // literal ('...', as sqliteLiteral writes it), the names a column check gives its messages; a
    // call of the engine's own with its constant arguments (a DEFAULT's sequence counter and range).
    void replaceLiteral(const QString &from, const QString &to);

    // Writes the text back (when it changed) and makes SQLite read its schema again.
    void save();

private:
    struct Span
    {
        int begin = -1;
        int end = -1;
    };
    // Where the column's definition lies in the text ([begin, end) without the comma).
    Span columnSpan(const QString &column) const;
    Span defaultSpan(const Span &column) const;
    // The clause's item, from its separating comma on.
    Span clauseSpan(qint64 constraintId) const;

    SqliteConnection &m_db;
    qint64 m_tableId;
    QString m_sql;
    bool m_changed = false;
};

} // namespace localdb
