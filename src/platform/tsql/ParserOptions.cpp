#include "platform/tsql/Parser.h"

// The words of option lists: table hints, index and table options in WITH (...), query hints in
// OPTION (...), and the FOR JSON and FOR XML options. A word no list holds is refused where it
// stands, as SQL Server's grammar does; the values after the words are read as before.
namespace tsql {

namespace {

bool holds(std::initializer_list<const char *> words, QStringView word)
{
    for (const char *w : words) {
        if (word == QLatin1StringView(w))
            return true;
    }
    return false;
}

const std::initializer_list<const char *> kTableHints = {
    "NOEXPAND",        "INDEX",          "FORCESEEK",         "FORCESCAN",         "HOLDLOCK",
    "NOLOCK",          "NOWAIT",         "PAGLOCK",           "READCOMMITTED",     "READCOMMITTEDLOCK",
    "READPAST",        "READUNCOMMITTED", "REPEATABLEREAD",   "ROWLOCK",           "SERIALIZABLE",
    "SNAPSHOT",        "SPATIAL_WINDOW_MAX_CELLS", "TABLOCK", "TABLOCKX",         "UPDLOCK",
    "XLOCK",           "KEEPIDENTITY",   "KEEPDEFAULTS",      "IGNORE_CONSTRAINTS", "IGNORE_TRIGGERS",
    "FASTFIRSTROW"};

const std::initializer_list<const char *> kIndexOptions = {
    "PAD_INDEX",       "FILLFACTOR",     "SORT_IN_TEMPDB",    "IGNORE_DUP_KEY",    "STATISTICS_NORECOMPUTE",
    "STATISTICS_INCREMENTAL", "DROP_EXISTING", "ONLINE",      "RESUMABLE",         "MAX_DURATION",
    "ALLOW_ROW_LOCKS", "ALLOW_PAGE_LOCKS", "OPTIMIZE_FOR_SEQUENTIAL_KEY", "MAXDOP", "DATA_COMPRESSION",
    "XML_COMPRESSION", "COMPRESSION_DELAY", "BUCKET_COUNT",   "MOVE",              "WAIT_AT_LOW_PRIORITY",
    "BOUNDING_BOX",    "GRIDS",          "CELLS_PER_OBJECT",  "METRIC",            "TYPE",
    "FILESTREAM_ON",   "STATISTICS_ONLY", "LOB_COMPACTION",  "COMPRESS_ALL_ROW_GROUPS"};

const std::initializer_list<const char *> kTableOptions = {
    "MEMORY_OPTIMIZED", "DURABILITY",    "SYSTEM_VERSIONING", "DATA_COMPRESSION",  "XML_COMPRESSION",
    "FILETABLE_DIRECTORY", "FILETABLE_COLLATE_FILENAME", "FILETABLE_PRIMARY_KEY_CONSTRAINT_NAME",
    "FILETABLE_STREAMID_UNIQUE_CONSTRAINT_NAME", "FILETABLE_FULLPATH_UNIQUE_CONSTRAINT_NAME",
    "REMOTE_DATA_ARCHIVE", "LEDGER",     "DATA_DELETION",     "LOCK_ESCALATION"};

const std::initializer_list<const char *> kQueryHints = {
    "HASH",            "ORDER",          "CONCAT",            "MERGE",             "LOOP",
    "EXPAND",          "FAST",           "FORCE",             "IGNORE_NONCLUSTERED_COLUMNSTORE_INDEX",
    "KEEP",            "KEEPFIXED",      "MAX_GRANT_PERCENT", "MIN_GRANT_PERCENT", "MAXDOP",
    "MAXRECURSION",    "NO_PERFORMANCE_SPOOL", "OPTIMIZE",    "PARAMETERIZATION",  "QUERYTRACEON",
    "RECOMPILE",       "ROBUST",         "USE",               "TABLE",             "FOR",
    "LABEL",           "DISABLE"};

const std::initializer_list<const char *> kBulkOptions = {
    "FORMATFILE",      "FORMAT",         "FIRSTROW",          "LASTROW",           "MAXERRORS",
    "ROWS_PER_BATCH",  "ORDER",          "CODEPAGE",          "DATAFILETYPE",      "FIELDTERMINATOR",
    "ROWTERMINATOR",   "FIELDQUOTE",     "ERRORFILE",         "ERRORFILE_DATA_SOURCE", "DATA_SOURCE",
    "FORMATFILE_DATA_SOURCE", "ESCAPECHAR", "HEADER_ROW",     "PARSER_VERSION",    "ROWSET_OPTIONS",
    "DATA_COMPRESSION"};

} // namespace

// The option words of OPENROWSET(BULK 'file', option = value, ...).
bool Parser::isBulkOption() const
{
    return cur().kind == TokenKind::Word && holds(kBulkOptions, upper(cur()));
}

// WITH (hint, ...) or the old form (hint, ...) after a table.
void Parser::parseTableHints(HintTarget target)
{
    acceptWord("WITH");
    expectOp("(");
    do {
        if (cur().kind != TokenKind::Word)
            fail();
        if (!holds(kTableHints, upper(cur())))
            failWith(321,
                     QStringLiteral("%1 is not a recognized table hints option. If it is intended as a parameter to a "
                                    "table-valued function or to the CHANGETABLE function, ensure that your database "
                                    "compatibility mode is set to 90.")
                         .arg(text(cur())),
                     cur().line);
        if (target == HintTarget::DataChange &&
            holds({"INDEX", "FORCESEEK", "FORCESCAN", "NOEXPAND", "SPATIAL_WINDOW_MAX_CELLS"}, upper(cur())))
            fail();
        advance();
        if (acceptOp("=")) {
            advance();
        } else if (isOp("(")) {
            skipBalanced();
        }
    } while (acceptOp(","));
    expectOp(")");
}

// ( option [= value], ... ) of an index or a constraint's index; m_optionsOf names the statement in
// the message for a word that is no index option.
void Parser::parseIndexOptions()
{
    parseOptionList(kIndexOptions, m_optionsOf);
}

// WITH ( option [= value], ... ) after a table's definition.
void Parser::parseTableOptions()
{
    parseOptionList(kTableOptions, "CREATE TABLE");
}

void Parser::parseOptionList(std::initializer_list<const char *> known, const char *statement)
{
    expectOp("(");
    do {
        if (cur().kind != TokenKind::Word)
            fail();
        if (!holds(known, upper(cur())))
            failWith(155, QStringLiteral("'%1' is not a recognized %2 option.").arg(text(cur()), QLatin1String(statement)),
                     cur().line);
        if (isWord("FILLFACTOR") && isOp("=", 1)) {
            advance();
            advance();
            parseFillFactor();
            continue;
        }
        advance();
        skipOptionValue();
    } while (acceptOp(","));
    expectOp(")");
}

// The rest of an option after its word, up to the next "," or ")" of its list: = ON, = 10 MINUTES,
// = PAGE ON PARTITIONS (1), (...).
void Parser::skipOptionValue()
{
    while (!isOp(",") && !isOp(")")) {
        if (atEnd())
            fail();
        if (isOp("("))
            skipBalanced();
        else
            advance();
    }
}

// OPTION ( hint, ... ): each hint starts with a word SQL Server knows.
void Parser::parseOptionClause()
{
    if (!isWord("OPTION"))
        return;
    const Branch clause(*this, NodeKind::Clause, ClauseKind::Option);
    advance();
    expectOp("(");
    do {
        if (cur().kind != TokenKind::Word || !holds(kQueryHints, upper(cur())))
            fail();
        advance();
        skipOptionValue();
    } while (acceptOp(","));
    expectOp(")");
}

// FOR BROWSE | FOR XML mode [, option ...] | FOR JSON mode [, option ...]
void Parser::parseForClause()
{
    expectWord("FOR");
    if (acceptWord("BROWSE"))
        return;
    const bool xml = acceptWord("XML");
    if (!xml)
        expectWord("JSON");
    const auto acceptName = [this] { // ('name')
        if (acceptOp("(")) {
            if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
                fail();
            advance();
            expectOp(")");
        }
    };
    if (xml) {
        if (acceptWord("RAW") || acceptWord("PATH"))
            acceptName();
        else if (!acceptWord("AUTO"))
            expectWord("EXPLICIT");
    } else if (!acceptWord("AUTO")) {
        expectWord("PATH");
    }
    QStringList seen; // each option once
    while (acceptOp(",")) {
        if (cur().kind == TokenKind::Word) {
            const QString option = upper(cur());
            if (seen.contains(option))
                fail();
            seen.append(option);
        }
        if (acceptWord("ROOT")) {
            acceptName();
        } else if (!xml && (acceptWord("INCLUDE_NULL_VALUES") || acceptWord("WITHOUT_ARRAY_WRAPPER"))) {
        } else if (xml && acceptWord("BINARY")) {
            expectWord("BASE64");
        } else if (xml && acceptWord("ELEMENTS")) {
            if (!acceptWord("XSINIL"))
                acceptWord("ABSENT");
        } else if (xml && acceptWord("XMLSCHEMA")) {
            acceptName();
        } else if (!xml || (!acceptWord("TYPE") && !acceptWord("XMLDATA"))) {
            fail();
        }
    }
}

} // namespace tsql
