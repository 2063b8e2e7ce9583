// CREATE SEQUENCE [schema.]name [AS integer type] [START WITH n] [INCREMENT BY n]
// [MINVALUE n | NO MINVALUE] [MAXVALUE n | NO MAXVALUE] [CYCLE | NO CYCLE] [CACHE [n] | NO CACHE].
// A sequence is a schema object: its name is taken from tables, views and procedures alike.

#include "platform/localdb/ddl/Sequences.h"

#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QUuid>
#include <limits>

namespace localdb {

namespace {

bool sequencesPresent(SqliteConnection &db)
{
    auto q = db.cached(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kovra_sequences'"));
    return q.step();
}

// The range of values of a sequence's integer type; nullopt for a type a sequence cannot have here.
std::optional<std::pair<qint64, qint64>> typeRange(const QString &type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("tinyint"))
        return std::pair<qint64, qint64>{0, 255};
    if (t == QLatin1String("smallint"))
        return std::pair<qint64, qint64>{-32768, 32767};
    if (t == QLatin1String("int"))
        return std::pair<qint64, qint64>{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    if (t == QLatin1String("bigint"))
        return std::pair<qint64, qint64>{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    return std::nullopt;
}

// A whole number at i, with its sign; i moves past it.
qint64 signedNumber(const DefinitionParser &p, int &i)
{
    bool negative = false;
    if (p.at(i).isOperator("-") || p.at(i).isOperator("+"))
        negative = p.at(i++).isOperator("-");
    if (p.at(i).kind != TokenKind::Integer)
        p.failAt(i);
    bool ok = false;
    const qint64 n = p.at(i).text.toLongLong(&ok);
    if (!ok)
        p.failAt(i);
    ++i;
    return negative ? -n : n;
}

[[noreturn]] void raiseSequenceError(int number, int line, const QString &text, const QString &name)
{
    raise(Messages::error(number, 16, line, text.arg(name)));
}

// The checks CREATE and ALTER SEQUENCE make of the settings: 11700, 11705 and 11703.
void checkRange(const SequenceRange &r, int line, const QString &name)
{
    if (r.increment == 0)
        raiseSequenceError(11700, line, QStringLiteral("The increment for sequence object '%1' cannot be zero."), name);
    if (r.minimum >= r.maximum)
        raiseSequenceError(11705, line,
                           QStringLiteral("The minimum value for sequence object '%1' must be less than its maximum "
                                          "value."),
                           name);
    if (r.start < r.minimum || r.start > r.maximum)
        raiseSequenceError(11703, line,
                           QStringLiteral("The start value for sequence object '%1' must be between the minimum and "
                                          "maximum value of the sequence object."),
                           name);
}

// The value a sequence handed out last (its counter), nullopt before its first.
std::optional<qint64> lastValue(SqliteConnection &db, const QString &key)
{
    auto q = db.cached(QStringLiteral("SELECT kv_sequence_last(?1)"));
    q.bind(1, key);
    q.step();
    const std::optional<qint64> last = q.isNull(0) ? std::nullopt : std::optional<qint64>(q.integer(0));
    q.reset();
    return last;
}

} // namespace

std::optional<SequenceDefinition> sequenceDefinition(SqliteConnection &db, qint64 id)
{
    if (!sequencesPresent(db))
        return std::nullopt;
    auto q = db.cached(QStringLiteral("SELECT counter, start, increment, minimum, maximum, cycle, type FROM kovra_sequences "
                                      "WHERE id = ?1"));
    q.bind(1, id);
    if (!q.step())
        return std::nullopt;
    SequenceDefinition d;
    d.key = q.text(0);
    d.range = SequenceRange{q.integer(1), q.integer(2), q.integer(3), q.integer(4), q.integer(5) != 0};
    d.type = q.text(6);
    q.reset();
    return d;
}

void addSequenceDefinition(SqliteConnection &db, qint64 id, const SequenceDefinition &d)
{
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_sequences (
    id INTEGER PRIMARY KEY,    -- the sequence's sysobjects id
    counter TEXT NOT NULL,     -- the key of its counter beside the database (IdentityColumns.h)
    start INTEGER NOT NULL,
    increment INTEGER NOT NULL,
    minimum INTEGER NOT NULL,
    maximum INTEGER NOT NULL,
    cycle INTEGER NOT NULL,
    type TEXT NOT NULL         -- its systypes name
))SQL"));
    auto q = db.cached(QStringLiteral("INSERT INTO kovra_sequences (id, counter, start, increment, minimum, maximum, "
                                      "cycle, type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    q.bind(1, id).bind(2, d.key).bind(3, d.range.start).bind(4, d.range.increment);
    q.bind(5, d.range.minimum).bind(6, d.range.maximum).bind(7, d.range.cycle ? 1 : 0).bind(8, d.type);
    q.run();
}

void updateSequenceDefinition(SqliteConnection &db, qint64 id, const SequenceDefinition &d)
{
    auto q = db.cached(QStringLiteral("UPDATE kovra_sequences SET counter = ?2, start = ?3, increment = ?4, minimum = ?5, "
                                      "maximum = ?6, cycle = ?7 WHERE id = ?1"));
    q.bind(1, id).bind(2, d.key).bind(3, d.range.start).bind(4, d.range.increment);
    q.bind(5, d.range.minimum).bind(6, d.range.maximum).bind(7, d.range.cycle ? 1 : 0);
    q.run();
}

void removeSequenceDefinition(SqliteConnection &db, qint64 id)
{
    if (sequencesPresent(db))
        db.cached(QStringLiteral("DELETE FROM kovra_sequences WHERE id = ?1")).bind(1, id).run();
}

void refuseWhileDefaultsRead(SqliteConnection &db, const SequenceDefinition &definition, const QString &what, int line)
{
    auto q = db.prepare(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND instr(sql, ?1) > 0"));
    q.bind(1, QStringLiteral("kv_sequence_next('%1'").arg(definition.key));
    if (q.step())
        raise(Messages::notSupported(line, what + QStringLiteral(" of a sequence a table's DEFAULT reads")));
}

void checkNotReadByDefaults(SqliteConnection &db, const QString &schema, const QString &name, const QString &written,
                            int line)
{
    if (!db.prepare(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = "
                                   "'kovra_constraint_states'"))
             .step())
        return;
    auto q = db.prepare(QStringLiteral("SELECT o.name FROM main.sysobjects o JOIN main.kovra_constraint_states s ON "
                                       "s.id = o.id WHERE TRIM(o.xtype) = 'D' AND instr(lower(s.definition), lower(?1)) > 0 "
                                       "ORDER BY o.id LIMIT 1"));
    const auto bracketed = [](QString part) { return u'[' + part.replace(u']', QStringLiteral("]]")) + u']'; };
    q.bind(1, QStringLiteral("NEXT VALUE FOR %1.%2").arg(bracketed(schema), bracketed(name)));
    if (q.step())
        raise(Messages::error(3729, 16, line,
                              QStringLiteral("Cannot DROP SEQUENCE '%1' because it is being referenced by object "
                                             "'%2'.")
                                  .arg(written, q.text(0))));
}

void DdlExecutor::createSequence(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const int line = m_tokens[s.first].line;
    const QStringList parts = p.name(i);
    const QString name = parts.last();
    QString typeName = QStringLiteral("bigint");
    auto range = typeRange(typeName);
    std::optional<qint64> start, minimum, maximum;
    SequenceRange r;
    while (!p.atEnd(i) && !p.at(i).isOperator(";")) {
        const Token &option = p.at(i++);
        if (option.isWord("AS")) {
            const Token &type = p.at(i);
            typeName = type.value().toLower();
            range = typeRange(typeName);
            if (!range)
                raise(Messages::notSupported(type.line, QStringLiteral("CREATE SEQUENCE AS ") + type.text));
            ++i;
        } else if (option.isWord("START") && p.at(i).isWord("WITH")) {
            start = signedNumber(p, ++i);
        } else if (option.isWord("INCREMENT") && p.at(i).isWord("BY")) {
            r.increment = signedNumber(p, ++i);
        } else if (option.isWord("MINVALUE")) {
            minimum = signedNumber(p, i);
        } else if (option.isWord("MAXVALUE")) {
            maximum = signedNumber(p, i);
        } else if (option.isWord("CYCLE")) {
            r.cycle = true;
        } else if (option.isWord("CACHE")) {
            if (!p.atEnd(i) && p.at(i).kind == TokenKind::Integer)
                ++i; // the values a server keeps in memory: no result depends on it
        } else if (option.isWord("NO") && (p.at(i).isWord("MINVALUE") || p.at(i).isWord("MAXVALUE") ||
                                           p.at(i).isWord("CYCLE") || p.at(i).isWord("CACHE"))) {
            ++i; // the defaults
        } else {
            p.failAt(i - 1);
        }
    }
    r.minimum = minimum.value_or(range->first);
    r.maximum = maximum.value_or(range->second);
    r.start = start.value_or(r.increment > 0 ? r.minimum : r.maximum);
    checkRange(r, line, name);
    const int uid = resolveOwner(parts, line, [] { return QStringLiteral("CREATE SEQUENCE"); });
    WriteTransaction tx(m_context.db());
    Catalogue cat = m_context.catalogue();
    if (cat.findObject(name, uid))
        raise(Messages::objectExists(line, name, Messages::NewObject::Other));
    const qint64 id = cat.allocateId();
    cat.insertObject(ObjectInfo{id, name, QStringLiteral("SO"), uid, 0});
    addSequenceDefinition(m_context.db(), id, SequenceDefinition{QUuid::createUuid().toString(QUuid::Id128), r, typeName});
    tx.commit();
}

// ALTER SEQUENCE [schema.]name [RESTART [WITH n]] [INCREMENT BY n] [MINVALUE n | NO MINVALUE]
// [MAXVALUE n | NO MAXVALUE] [CYCLE | NO CYCLE] [CACHE [n] | NO CACHE]. A restart gives the
// sequence a new counter (its start the value it restarts at): the old one keeps what it handed
// out, and a rollback of the change brings it back with the definition.
void DdlExecutor::alterSequence(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const int line = m_tokens[s.first].line;
    const QStringList parts = p.name(i);
    WriteTransaction tx(m_context.db());
    const auto object = m_context.catalogue().resolve(parts);
    auto d = object && object->xtype.trimmed() == QLatin1String("SO") ? sequenceDefinition(m_context.db(), object->id)
                                                                       : std::nullopt;
    if (!d)
        raise(Messages::error(15151, 16, line,
                              QStringLiteral("Cannot find the object '%1', because it does not exist or you do not "
                                             "have permission.")
                                  .arg(parts.join(u'.'))));
    refuseWhileDefaultsRead(m_context.db(), *d, QStringLiteral("ALTER SEQUENCE"), line);
    const bool restart = alteredRange(p, i, *d);
    checkRange(d->range, line, object->name);
    const auto last = restart ? std::nullopt : lastValue(m_context.db(), d->key);
    if (last && (*last < d->range.minimum || *last > d->range.maximum))
        raise(Messages::error(11704, 16, line,
                              QStringLiteral("The current value '%1' for sequence object '%2' must be between the "
                                             "minimum and maximum value of the sequence object.")
                                  .arg(*last)
                                  .arg(object->name)));
    if (restart)
        d->key = QUuid::createUuid().toString(QUuid::Id128);
    updateSequenceDefinition(m_context.db(), object->id, *d);
    tx.commit();
}

// Reads ALTER SEQUENCE's options from i into d; whether they restart the sequence.
bool DdlExecutor::alteredRange(const DefinitionParser &p, int &i, SequenceDefinition &d)
{
    const auto range = typeRange(d.type);
    SequenceRange &r = d.range;
    bool restart = false;
    const int first = i;
    while (!p.atEnd(i) && !p.at(i).isOperator(";")) {
        const Token &option = p.at(i++);
        if (option.isWord("RESTART")) {
            restart = true;
            if (!p.atEnd(i) && p.at(i).isWord("WITH"))
                r.start = signedNumber(p, ++i);
        } else if (option.isWord("INCREMENT") && p.at(i).isWord("BY")) {
            r.increment = signedNumber(p, ++i);
        } else if (option.isWord("MINVALUE")) {
            r.minimum = signedNumber(p, i);
        } else if (option.isWord("MAXVALUE")) {
            r.maximum = signedNumber(p, i);
        } else if (option.isWord("CYCLE")) {
            r.cycle = true;
        } else if (option.isWord("CACHE")) {
            if (!p.atEnd(i) && p.at(i).kind == TokenKind::Integer)
                ++i; // the values a server keeps in memory: no result depends on it
        } else if (option.isWord("NO") && p.at(i).isWord("MINVALUE")) {
            r.minimum = range->first, ++i;
        } else if (option.isWord("NO") && p.at(i).isWord("MAXVALUE")) {
            r.maximum = range->second, ++i;
        } else if (option.isWord("NO") && p.at(i).isWord("CYCLE")) {
            r.cycle = false, ++i;
        } else if (option.isWord("NO") && p.at(i).isWord("CACHE")) {
            ++i;
        } else {
            p.failAt(i - 1);
        }
    }
    if (i == first) // ALTER SEQUENCE with nothing to change
        p.failAt(qMax(first - 1, 0));
    return restart;
}

} // namespace localdb
