#include "platform/localdb/catalogue/ModuleProperties.h"

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"

#include <cstring>
#include <sqlite3.h>

namespace localdb {

namespace {

bool isOneOf(const char *xtype, std::initializer_list<const char *> types)
{
    for (const char *t : types) {
        if (std::strcmp(xtype, t) == 0)
            return true;
    }
    return false;
}

// The header of the module's stored text; nullopt for a module without text.
std::optional<ModuleHeader> storedHeader(ExecutionContext &context, qint64 id)
{
    const auto text = context.catalogue().text(id);
    if (!text)
        return std::nullopt;
    const QList<Token> tokens = tokenize(*text, context.catalogue().quotedIdentifier(id));
    return DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
}

// Whether the stored text holds WITH SCHEMABINDING before the body.
bool schemaBound(ExecutionContext &context, qint64 id)
{
    const auto text = context.catalogue().text(id);
    if (!text)
        return false;
    const QList<Token> tokens = tokenize(*text, context.catalogue().quotedIdentifier(id));
    const int body = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0).bodyFirst;
    for (int i = 0; i < body && i < tokens.size(); ++i) {
        if (tokens[i].isWord("SCHEMABINDING"))
            return true;
    }
    return false;
}

} // namespace

std::optional<int> moduleProperty(ExecutionContext &context, qint64 id, const char *xtype, const char *property)
{
    auto named = [&](const char *name) { return sqlite3_stricmp(property, name) == 0; };
    const bool module = isOneOf(xtype, {"P", "V", "FN", "IF", "TF", "TR"});
    if (named("ExecIsAfterTrigger") || named("ExecIsInsteadOfTrigger")) {
        if (!isOneOf(xtype, {"TR"}))
            return std::nullopt;
        const auto header = storedHeader(context, id);
        const bool insteadOf = header && header->insteadOf;
        return named("ExecIsInsteadOfTrigger") == insteadOf ? 1 : 0;
    }
    if (named("ExecIsQuotedIdentOn"))
        return module ? std::optional<int>(context.catalogue().quotedIdentifier(id) ? 1 : 0) : std::nullopt;
    if (named("ExecIsAnsiNullsOn"))
        return module ? std::optional<int>(context.catalogue().ansiNulls(id) ? 1 : 0) : std::nullopt;
    if (named("IsSchemaBound"))
        return isOneOf(xtype, {"V", "FN", "IF", "TF"}) ? std::optional<int>(schemaBound(context, id) ? 1 : 0)
                                                       : std::nullopt;
    if (named("IsEncrypted"))
        return module || isOneOf(xtype, {"U"}) ? std::optional<int>(0) : std::nullopt;
    return std::nullopt;
}

bool isUnansweredObjectProperty(const char *property)
{
    static constexpr const char *unanswered[] = {
        "CnstIsClustKey", "CnstIsColumn", "CnstIsDeleteCascade", "CnstIsDisabled", "CnstIsNonclustKey",
        "CnstIsNotRepl", "CnstIsNotTrusted", "CnstIsUpdateCascade", "ExecIsFirstDeleteTrigger",
        "ExecIsFirstInsertTrigger", "ExecIsFirstUpdateTrigger", "ExecIsLastDeleteTrigger", "ExecIsLastInsertTrigger",
        "ExecIsLastUpdateTrigger", "ExecIsStartup", "ExecIsTriggerNotForRepl", "ExecIsWithNativeCompilation",
        "HasDeleteTrigger", "HasInsertTrigger", "HasUpdateTrigger",
        "IsAnsiNullsOn", "IsDefault", "IsDeterministic", "IsExtendedProc", "IsIndexed", "IsIndexable",
        "IsQuotedIdentOn", "IsQueue", "IsReplProc", "IsRule", "IsSystemVerified", "SchemaId", "TableDeleteTrigger",
        "TableDeleteTriggerCount", "TableFullTextMergeStatus", "TableFullTextBackgroundUpdateIndexOn",
        "TableFulltextCatalogId", "TableFulltextChangeTrackingOn", "TableFulltextDocsProcessed",
        "TableFulltextFailCount", "TableFulltextItemCount", "TableFulltextKeyColumn", "TableFulltextPendingChanges",
        "TableFulltextPopulateStatus", "TableHasActiveFulltextIndex", "TableHasColumnSet",
        "TableHasDeleteTrigger", "TableHasInsertTrigger",
        "TableHasRowGuidCol", "TableHasTextImage", "TableHasTimestamp",
        "TableHasUpdateTrigger", "TableHasVarDecimalStorageFormat", "TableInsertTrigger", "TableInsertTriggerCount",
        "TableIsFake", "TableIsLockedOnBulkLoad", "TableIsMemoryOptimized", "TableIsPinned", "TableTemporalType",
        "TableTextInRowLimit", "TableUpdateTrigger", "TableUpdateTriggerCount"};
    for (const char *name : unanswered) {
        if (sqlite3_stricmp(property, name) == 0)
            return true;
    }
    return false;
}

} // namespace localdb
