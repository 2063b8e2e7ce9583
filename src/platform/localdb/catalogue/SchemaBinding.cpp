#include "platform/localdb/catalogue/SchemaBinding.h"

#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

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

} // namespace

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
