#pragma once

#include <cstdint>

namespace tsql {

enum class StatementKind : std::uint8_t {
    Select,
    Insert,
    Update,
    Delete,
    Merge,
    Declare,
    Set,
    If,
    While,
    Block,
    TryCatch,
    Break,
    Continue,
    Return,
    Goto,
    Label,
    WaitFor,
    Execute,
    ExecuteAs,
    Revert,
    Print,
    Raiserror,
    Throw,
    BeginTransaction,
    Commit,
    Rollback,
    Save,
    Open,
    Fetch,
    Close,
    Deallocate,
    Use,
    Grant,
    Deny,
    Revoke,
    Dbcc,
    EnableTrigger,
    DisableTrigger,
    Checkpoint,
    Reconfigure,
    Kill,
    CreateTable,
    AlterTable,
    CreateIndex,
    AlterIndex,
    CreateType,
    CreateSynonym,
    UpdateStatistics,
    Drop,
    Truncate,
    CreateUser,
    CreateLogin,
    CreateRole,
    AlterRole,
    AlterSchema,
    CreateStatistics,
    BulkInsert,
    CreateSchema,
    CreateProcedure,
    AlterProcedure,
    CreateView,
    AlterView,
    CreateFunction,
    AlterFunction,
    CreateTrigger,
    AlterTrigger,
    CreateDefault,
    CreateRule,
    CreateSequence,
    AlterSequence,
    AlterDatabase,
    Receive,
    AlterAuthorization,
    AlterUser,
    CreatePartitionFunction,
    CreatePartitionScheme,
    CreateDatabase,
    AlterLogin,
    Backup,
    Restore,
    BeginDialog,
    Send,
    EndConversation,
    OpenKey,
    CloseKey,
    CreateAssembly,
    CreateXmlSchemaCollection,
    CreateFulltext,
    CreateServerObject, // keys, certificates, credentials, external and Service Broker objects, pools, audits, ...
    AlterServerObject,
    Shutdown,
    SetUser,
    TextData // READTEXT, WRITETEXT, UPDATETEXT
};

// One statement at the top level of a batch (a block such as IF or BEGIN ... END counts as one,
// and so does a CREATE PROCEDURE with its whole body). Token positions index the list the lexer
// produced for the batch; the trailing semicolon, if any, belongs to the statement.
struct BatchStatement
{
    StatementKind kind = StatementKind::Select;
    int firstToken = 0;
    int lastToken = 0;
    int line = 1;   // line of the first token, from 1
    int offset = 0; // the statement's text is batch.mid(offset, length)
    int length = 0;
};

} // namespace tsql
