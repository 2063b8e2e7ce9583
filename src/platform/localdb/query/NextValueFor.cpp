// NEXT VALUE FOR [schema.]sequence: each row the expression is read for takes the sequence's next
// value (kv_sequence_next, IdentityColumns.h), which no rollback gives back. Every reference of a
// statement to one sequence gives a row the same value: the references of a row form a group,
// each one its place in it, and the counter moves on when a place is read a second time, that is
// at the next row. The rows of a VALUES list are rows of their own. The OVER (ORDER BY ...) form
// numbers the statement's rows in that order (kv_sequence_ordered); it must be the statement's
// only reference to the sequence here, and other forms of OVER are refused (40517).

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/QueryWindow.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/Sequences.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"

#include <atomic>

namespace localdb {

namespace {

// Whether the token at k stands in a row of a VALUES list: VALUES comes before any other clause.
bool inValuesRow(const QList<Token> &tokens, int k)
{
    for (--k; k >= 0; --k) {
        const Token &t = tokens[k];
        if (t.isWord("VALUES"))
            return true;
        if (t.isWord("SELECT") || t.isWord("SET") || t.isWord("WHERE") || t.isWord("FROM") || t.isOperator(";"))
            return false;
    }
    return false;
}

// Whether another row of a VALUES list begins between the tokens at from and to: "), (".
bool rowBetween(const QList<Token> &tokens, int from, int to)
{
    for (int k = from; k + 2 < to; ++k) {
        if (tokens[k].isOperator(")") && tokens[k + 1].isOperator(",") && tokens[k + 2].isOperator("("))
            return true;
    }
    return false;
}

// The references one row may hold to one sequence: each is a bit of the row's mask, below those
// of a table's DEFAULTs.
constexpr int kReferencesPerRow = kOrderedPlaces;

// A name no other group of this process has.
QString newGroupName()
{
    static std::atomic<quint64> groups{0};
    return QString::number(++groups);
}

} // namespace

std::optional<QString> QueryTranslator::nextValueFor(int &i, int to)
{
    if (!m_tokens[i].isWord("NEXT") || i + 3 >= to || !m_tokens[i + 1].isWord("VALUE") ||
        !m_tokens[i + 2].isWord("FOR"))
        return std::nullopt;
    int k = i + 3;
    QStringList parts;
    while (k < to && m_tokens[k].isNamePart()) {
        parts << m_tokens[k++].value();
        if (!(k + 1 < to && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart()))
            break;
        ++k;
    }
    if (parts.isEmpty())
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    const Token &name = m_tokens[i + 3];
    const auto object = m_context.catalogue().resolve(parts);
    const auto definition = object && object->xtype.trimmed() == QLatin1String("SO")
                                ? sequenceDefinition(m_context.db(), object->id)
                                : std::nullopt;
    if (!definition)
        raise(Messages::invalidObjectName(name.line, parts.join(u'.')));
    const SequenceRange &r = definition->range;
    const QString arguments = QStringLiteral("'%1', %2, %3, %4, %5, %6, %7")
                                  .arg(definition->key)
                                  .arg(r.start)
                                  .arg(r.increment)
                                  .arg(r.minimum)
                                  .arg(r.maximum)
                                  .arg(r.cycle ? 1 : 0)
                                  .arg(parameter(object->name));
    auto group = m_sequenceUses.find(object->id);
    const bool ordered = k < to && m_tokens[k].isWord("OVER");
    if (ordered || (group != m_sequenceUses.end() && group->name.isEmpty())) {
        // OVER (ORDER BY ...): the rows take the sequence's values in that order, all of the
        // statement's at once; the statement's only reference to the sequence.
        const int over = ordered ? k : group->first;
        int end = k + 1;
        const Window w = ordered ? callWindow(i, end, to) : Window{};
        if (!ordered || group != m_sequenceUses.end() || !m_windowsAllowed || w.partitionFrom >= 0 ||
            w.frameFrom >= 0 || w.orderFrom < 0)
            raise(Messages::notSupported(m_tokens[over].line,
                                         QStringLiteral("NEXT VALUE FOR ... OVER other than with ORDER BY alone, in "
                                                        "a select list, as the sequence's only reference")));
        m_sequenceUses.insert(object->id, SequenceGroup{QString(), k, 0});
        i = end;
        return QStringLiteral("kv_sequence_ordered(%1, '%2', ROW_NUMBER() OVER (ORDER BY %3), COUNT(*) OVER ())")
            .arg(arguments, newGroupName(), windowOrderSql(w));
    }
    if (group == m_sequenceUses.end() ||
        (inValuesRow(m_tokens, i) && inValuesRow(m_tokens, group->first) && rowBetween(m_tokens, group->first, i)))
        group = m_sequenceUses.insert(object->id, SequenceGroup{newGroupName(), i, 0});
    if (group->references == kReferencesPerRow)
        raise(Messages::notSupported(name.line, QStringLiteral("NEXT VALUE FOR one sequence more than 32 times in a row")));
    const int place = group->references++;
    i = k;
    return QStringLiteral("kv_sequence_next(%1, '%2', %3)").arg(arguments, group->name).arg(place);
}

std::optional<ResolvedType> QueryTranslator::sequenceValueType(int from, int to)
{
    if (to - from < 4 || !m_tokens[from].isWord("NEXT") || !m_tokens[from + 1].isWord("VALUE") ||
        !m_tokens[from + 2].isWord("FOR"))
        return std::nullopt;
    QStringList parts;
    for (int k = from + 3; k < to; k += 2) {
        if (!m_tokens[k].isNamePart() || (k + 1 < to && !m_tokens[k + 1].isOperator(".")))
            return std::nullopt;
        parts << m_tokens[k].value();
    }
    const auto object = m_context.catalogue().resolve(parts);
    const auto definition = object && object->xtype.trimmed() == QLatin1String("SO")
                                ? sequenceDefinition(m_context.db(), object->id)
                                : std::nullopt;
    const SqlType *type = definition ? SqlTypes::find(definition->type) : nullptr;
    if (!type)
        return std::nullopt;
    return SqlTypes::resolve(*type, {});
}

} // namespace localdb
