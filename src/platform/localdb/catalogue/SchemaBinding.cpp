#include "platform/localdb/catalogue/SchemaBinding.h"

#include "platform/localdb/catalogue/ModuleProperties.h"

#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QSet>

namespace localdb::SchemaBinding {

namespace {

// Whether a module's header says SCHEMABINDING and its text names owner.name.
bool bindsTo(const QList<Token> &tokens, const QString &owner, const QString &name)
{
    const int count = int(tokens.size());
    const int bodyFirst = DefinitionParser(tokens, count).moduleHeader(0).bodyFirst;
    bool bound = false;
    for (int i = 0; i < bodyFirst && !bound; ++i)
        bound = tokens[i].isWord("SCHEMABINDING");
    for (int i = 0; bound && i + 2 < count; ++i) {
        if (tokens[i + 1].isOperator(".") && tokens[i].isNamePart() && tokens[i + 2].isNamePart() &&
            tokens[i].value().compare(owner, Qt::CaseInsensitive) == 0 &&
            tokens[i + 2].value().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether a module's body names column as a word of its own (a column a view or function reads).
bool namesWord(const QList<Token> &tokens, const QString &column)
{
    const int count = int(tokens.size());
    for (int i = DefinitionParser(tokens, count).moduleHeader(0).bodyFirst; i < count; ++i) {
        if (tokens[i].isNamePart() && tokens[i].value().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The names a body gives its common tables (WITH name [(columns)] AS (...), name ...): FROM may name
// them alone.
QSet<QString> commonTableNames(const QList<Token> &tokens, int first, int end)
{
    QSet<QString> names;
    for (int i = first + 1; i + 1 < end; ++i) {
        const Token &before = tokens[i - 1];
        if (tokens[i].isNamePart() && (before.isWord("WITH") || before.isOperator(",")) &&
            (tokens[i + 1].isWord("AS") || tokens[i + 1].isOperator("(")))
            names << tokens[i].value().toLower();
    }
    return names;
}

// The parts of the name at i (a.b.c) and the index past it.
QStringList nameAt(const QList<Token> &tokens, int &i, int end)
{
    QStringList parts{tokens[i].value()};
    while (i + 2 < end && tokens[i + 1].isOperator(".") && tokens[i + 2].isNamePart()) {
        i += 2;
        parts << tokens[i].value();
    }
    ++i;
    return parts;
}

// Whether the FROM at i stands in TRIM(characters FROM text), not before a table.
bool inTrim(const QList<Token> &tokens, int first, int i)
{
    for (int depth = 0; --i > first;) {
        depth += tokens[i].isOperator(")") ? 1 : tokens[i].isOperator("(") ? -1 : 0;
        if (depth < 0)
            return tokens[i - 1].isWord("TRIM");
    }
    return false;
}

bool isViewOrFunction(const QString &xtype)
{
    return xtype == QLatin1String("V") || xtype == QLatin1String("FN") || xtype == QLatin1String("IF") ||
           xtype == QLatin1String("TF");
}

// Whether the view or function h (its text tokens up to end) says WITH SCHEMABINDING and has a body.
bool declaresBinding(const QList<Token> &tokens, int end, const ModuleHeader &h)
{
    if (!isViewOrFunction(h.xtype) || h.bodyFirst >= end)
        return false;
    for (int i = 0; i < h.bodyFirst && i < end; ++i) {
        if (tokens[i].isWord("SCHEMABINDING"))
            return true;
    }
    return false;
}

} // namespace

void checkBindable(const QList<Token> &tokens, int end, const ModuleHeader &h)
{
    if (!declaresBinding(tokens, end, h))
        return;
    // A select list's * stands before a comma, FROM or the end; a product's * before an operand.
    for (int i = h.bodyFirst; i < end; ++i) {
        const bool listEnds = i + 1 >= end || tokens[i + 1].isOperator(",") || tokens[i + 1].isWord("FROM");
        if (tokens[i].isOperator("*") && listEnds && !tokens[i - 1].isOperator("(")) {
            ServerMessage m = Messages::error(1054, 15, tokens[i].line,
                                              QStringLiteral("Syntax '*' is not allowed in schema-bound objects."));
            m.state = 6;
            m.procedure = h.nameParts.value(h.nameParts.size() - 1);
            raise(m);
        }
    }
    const QSet<QString> commonTables = commonTableNames(tokens, h.bodyFirst, end);
    for (int i = h.bodyFirst; i + 1 < end; ++i) {
        if (!tokens[i].isWord("JOIN") && !(tokens[i].isWord("FROM") && !inTrim(tokens, h.bodyFirst, i)))
            continue;
        int k = i + 1;
        if (!tokens[k].isNamePart() || tokens[k].kind == TokenKind::Variable)
            continue;
        const QStringList parts = nameAt(tokens, k, end);
        const bool call = k < end && tokens[k].isOperator("(");
        if (call || parts.size() == 2 || (parts.size() == 1 && commonTables.contains(parts[0].toLower())))
            continue;
        ServerMessage m = Messages::error(
            4512, 16, tokens[h.bodyFirst].line,
            QStringLiteral("Cannot schema bind %1 '%2' because name '%3' is invalid for schema binding. Names must be "
                           "in two-part format and an object cannot reference itself.")
                .arg(h.xtype == QLatin1String("V") ? QStringLiteral("view") : QStringLiteral("function"),
                     h.nameParts.join(u'.'), parts.join(u'.')));
        m.state = 3;
        m.procedure = h.nameParts.value(h.nameParts.size() - 1);
        raise(m);
    }
}

void checkReferencesBound(ExecutionContext &context, const QList<Token> &tokens, int end, const ModuleHeader &h)
{
    if (!declaresBinding(tokens, end, h))
        return;
    Catalogue cat = context.catalogue();
    for (int i = h.bodyFirst; i + 2 < end; ++i) {
        // schema.name, not part of a longer name (a column of a table named with its schema).
        if (!tokens[i].isNamePart() || !tokens[i + 1].isOperator(".") || !tokens[i + 2].isNamePart() ||
            (i > 0 && tokens[i - 1].isOperator(".")) || (i + 3 < end && tokens[i + 3].isOperator(".")))
            continue;
        const QStringList parts{tokens[i].value(), tokens[i + 2].value()};
        const auto object = cat.resolve(parts);
        if (!object || !isViewOrFunction(object->xtype.trimmed()) ||
            object->name.compare(h.nameParts.last(), Qt::CaseInsensitive) == 0)
            continue;
        if (moduleProperty(context, object->id, object->xtype.trimmed().toLatin1().constData(), "IsSchemaBound") == 1)
            continue;
        ServerMessage m = Messages::error(
            4513, 16, tokens[h.bodyFirst].line,
            QStringLiteral("Cannot schema bind %1 '%2'. '%3' is not schema bound.")
                .arg(h.xtype == QLatin1String("V") ? QStringLiteral("view") : QStringLiteral("function"),
                     h.nameParts.join(u'.'), parts.join(u'.')));
        m.procedure = h.nameParts.last();
        raise(m);
    }
}

QStringList boundModules(ExecutionContext &context, const ObjectInfo &object, const QString &column)
{
    Catalogue cat = context.catalogue();
    const QString owner = cat.schemaName(object.uid);
    auto q = context.db().prepare(
        QStringLiteral("SELECT o.id, o.name, m.definition FROM sysobjects o JOIN kovra_modules m ON m.id = o.id "
                       "WHERE o.xtype IN ('V', 'FN', 'IF', 'TF') AND o.id <> ?1 AND m.definition LIKE "
                       "'%SCHEMABINDING%' ORDER BY o.id"));
    q.bind(1, object.id);
    QStringList modules;
    while (q.step()) {
        const QList<Token> tokens = tokenize(q.text(2), cat.quotedIdentifier(q.integer(0)));
        if (bindsTo(tokens, owner, object.name) && (column.isEmpty() || namesWord(tokens, column)))
            modules << q.text(1);
    }
    return modules;
}

void checkNotBound(ExecutionContext &context, const ObjectInfo &object, const QString &kind, int line)
{
    const QStringList modules = boundModules(context, object);
    if (!modules.isEmpty())
        raise(
            Messages::error(3729, 16, line,
                            QStringLiteral("Cannot DROP %1 '%2.%3' because it is being referenced by object '%4'.")
                                .arg(kind, context.catalogue().schemaName(object.uid), object.name, modules.first())));
}

} // namespace localdb::SchemaBinding
