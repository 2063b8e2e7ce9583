#pragma once

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/Statement.h"
#include "platform/localdb/execution/Tokens.h"

namespace localdb {

class ExecutionContext;

// CREATE SCHEMA, DROP SCHEMA and ALTER SCHEMA ... TRANSFER (the schemas of a database: Schemas.h).
class SchemaDdl
{
public:
    SchemaDdl(ExecutionContext &context, const QList<Token> &tokens) : m_context(context), m_tokens(tokens) {}

    // CREATE SCHEMA name [AUTHORIZATION owner] | CREATE SCHEMA AUTHORIZATION owner (named after its
    // owner): 2714 for a name sys.schemas shows, 15151 for an unknown owner; tables, views and
    // permissions made with the schema are refused (40517) by name.
    void create(const Statement &s);
    // DROP SCHEMA [IF EXISTS] name: 3729 naming an object the schema holds, 3701 for none of that
    // name; the fixed schemas and those of users and roles are refused (40517).
    void drop(const Statement &s);
    // ALTER SCHEMA target TRANSFER [OBJECT::]name: the table, view, procedure, function or sequence
    // moves with its id, its constraints and triggers; its permissions go. 15151 for an unknown
    // schema or object, 15347 for a constraint or trigger named on its own, 15530 for a name the
    // target schema holds.
    void transfer(const Statement &s);

private:
    // The object a TRANSFER moves, checked as the server checks it.
    ObjectInfo transferred(const QStringList &parts, int target, int line);
    void moveObject(const ObjectInfo &object, int target);

    ExecutionContext &m_context;
    const QList<Token> &m_tokens;
};

} // namespace localdb
