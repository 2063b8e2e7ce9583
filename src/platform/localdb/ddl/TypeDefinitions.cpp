// CREATE TYPE and DROP TYPE: alias types (FROM a system type) and table types (AS TABLE), kept by
// UserTypes.

#include "platform/localdb/ddl/DdlExecutor.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

QString writtenName(const QStringList &parts)
{
    return parts.join(u'.');
}

} // namespace

void DdlExecutor::createType(const Statement &s)
{
    // CREATE TYPE name FROM type [NULL | NOT NULL] | CREATE TYPE name AS TABLE (columns)
    DefinitionParser p(m_tokens, s.end);
    const Token &what = p.at(s.first + 1);
    int i = s.first + 2;
    const QStringList parts = p.name(i);
    UserType type;
    QList<ColumnDef> columns; // a table type's, shown in sys.columns under its type_table_object_id
    type.uid = resolveOwner(parts, what.line, [] { return QStringLiteral("CREATE TYPE"); });
    type.name = parts.last();
    if (p.at(i).isWord("FROM")) {
        ++i;
        type.type = p.type(i, 1);
        if (type.type.userType)
            raise(Messages::notSupported(what.line, QStringLiteral("CREATE TYPE FROM a user-defined type")));
        if (i < s.end && m_tokens[i].isWord("NULL"))
            ++i;
        else if (i + 1 < s.end && m_tokens[i].isWord("NOT") && m_tokens[i + 1].isWord("NULL"))
            i += 2, type.notNull = true;
    } else if (p.at(i).isWord("AS") && p.at(i + 1).isWord("TABLE")) {
        i += 2;
        const int open = i;
        p.acceptExpressions();
        columns = p.tableColumns(i);
        type.type = ResolvedType{&UserType::tableTypeMarker(), -1, 0, 0, 0};
        type.columns = m_batch.mid(m_tokens[open].offset, m_tokens[i - 1].end() - m_tokens[open].offset);
    } else {
        raise(Messages::notSupported(p.at(i).line, QStringLiteral("CREATE TYPE ") + p.at(i).text.toUpper()));
    }
    if (i < s.end)
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("CREATE TYPE option ") + m_tokens[i].text));
    WriteTransaction tx(m_context.db());
    UserTypes types(m_context.db());
    if (types.find({m_context.catalogue().userName(type.uid), type.name}))
        raise(Messages::error(219, 16, what.line,
                              QStringLiteral("The type '%1' already exists, or you do not have permission to create "
                                             "it.")
                                  .arg(writtenName(parts))));
    if (type.isTable())
        type.objectId = m_context.catalogue().allocateId();
    types.create(type);
    if (type.isTable())
        m_context.catalogue().setColumns(type.objectId, columns, ObjectState::New);
    tx.commit();
}

void DdlExecutor::dropType(const Statement &s)
{
    // DROP TYPE [IF EXISTS] name
    DefinitionParser p(m_tokens, s.end);
    const Token &what = p.at(s.first + 1);
    int i = s.first + 2;
    const bool ifExists = p.at(i).isWord("IF");
    if (ifExists)
        p.expectWords(i, {"IF", "EXISTS"});
    const QStringList parts = p.name(i);
    if (i < s.end)
        p.failAt(i);
    WriteTransaction tx(m_context.db());
    UserTypes types(m_context.db());
    const auto type = parts.size() <= 2 ? types.find(parts) : std::nullopt;
    if (!type) {
        if (ifExists)
            return;
        raise(Messages::error(218, 16, what.line,
                              QStringLiteral("Could not find the type '%1' because it does not exist or you do not "
                                             "have permission.")
                                  .arg(writtenName(parts))));
    }
    const QString user = types.referencingObject(type->id);
    if (!user.isEmpty())
        raise(Messages::error(3732, 16, what.line,
                              QStringLiteral("Cannot drop type '%1' because it is being referenced by object '%2'. "
                                             "There may be other objects that reference this type.")
                                  .arg(writtenName(parts), user)));
    types.remove(*type);
    if (type->isTable())
        m_context.catalogue().setColumns(type->objectId, {}, ObjectState::Existing);
    tx.commit();
}

} // namespace localdb
