#include "platform/tsql/Parser.h"

#include <utility>

namespace tsql {

// name {(elements) | AS FILETABLE [(elements)] | AS EDGE} then, in any order: AS NODE | AS EDGE, ON
// filegroup | scheme(column), TEXTIMAGE_ON filegroup, FILESTREAM_ON filegroup, WITH (options).
void Parser::parseCreateTable()
{
    m_optionsOf = "CREATE TABLE";
    parseTableName(2);
    m_tableName = m_pos - 1;
    const bool fileTable = isWord("AS") && isWord("FILETABLE", 1);
    if (fileTable) {
        advance();
        advance();
    }
    // An edge table may have no columns of its own: CREATE TABLE likes AS EDGE.
    const bool bareEdge = !fileTable && isWord("AS") && isWord("EDGE", 1);
    if ((!fileTable && !bareEdge) || isOp("("))
        parseTableElements();
    QStringList clauses; // each of the clauses after the columns once
    while (true) {
        if (cur().kind == TokenKind::Word) {
            const QString clause = upper(cur());
            if (clauses.contains(clause))
                fail();
            clauses.append(clause);
        }
        if (isWord("AS") && (isWord("NODE", 1) || isWord("EDGE", 1))) {
            advance();
            advance();
        } else if (acceptWord("TEXTIMAGE_ON") || acceptWord("FILESTREAM_ON")) {
            if (!acceptWord("DEFAULT"))
                parseIdentifier();
        } else if (isWord("WITH") && isOp("(", 1)) {
            advance();
            parseTableOptions();
        } else if (acceptWord("ON")) {
            parseFileGroup();
        } else {
            return;
        }
    }
}

// filegroup, "default", or partition scheme(column).
void Parser::parseFileGroup()
{
    if (cur().kind == TokenKind::String || acceptWord("DEFAULT")) {
        if (cur().kind == TokenKind::String)
            advance();
        return;
    }
    parseIdentifier();
    if (isOp("("))
        parseNameList();
}

// (column or constraint, ...) of CREATE TABLE, DECLARE @t TABLE and RETURNS @t TABLE; a trailing
// comma before the closing parenthesis is accepted, as SQL Server does.
void Parser::parseTableElements(TableUse use)
{
    m_declaredTable = use == TableUse::Declared;
    expectOp("(");
    parseTableElement();
    while (acceptOp(",")) {
        if (isOp(")") && !m_declaredTable)
            break;
        parseTableElement();
    }
    expectOp(")");
    m_declaredTable = false;
}

void Parser::parseTableElement()
{
    if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN") || isWord("CHECK") ||
        (m_alteringTable && isWord("DEFAULT"))) { // ALTER TABLE t ADD DEFAULT 0 FOR a
        parseTableConstraint();
        return;
    }
    if (isWord("INDEX")) {
        parseInlineIndex(IndexScope::Table);
        return;
    }
    if (isWord("PERIOD") && isWord("FOR", 1)) {
        parsePeriod();
        return;
    }
    parseColumnDefinition();
}

// PERIOD FOR SYSTEM_TIME (start column, end column)
void Parser::parsePeriod()
{
    expectWord("PERIOD");
    expectWord("FOR");
    expectWord("SYSTEM_TIME");
    expectOp("(");
    parseIdentifier();
    expectOp(",");
    parseIdentifier();
    expectOp(")");
}

// INDEX name [UNIQUE] [CLUSTERED | NONCLUSTERED] [HASH] [COLUMNSTORE] [(columns)] [INCLUDE (columns)]
// [WHERE condition] [WITH (options)] [ON filegroup] [FILESTREAM_ON filegroup]; the columns belong to
// an index of the table, never to one on a single column or to a clustered columnstore.
void Parser::parseInlineIndex(IndexScope scope)
{
    expectWord("INDEX");
    parseIdentifier();
    acceptWord("UNIQUE");
    const bool clustered = acceptWord("CLUSTERED");
    if (!clustered)
        acceptWord("NONCLUSTERED");
    acceptWord("HASH");
    const bool columnstore = acceptWord("COLUMNSTORE");
    if (scope == IndexScope::Table && !(clustered && columnstore))
        parseIndexColumns();
    parseIndexTail();
}

// After an index's columns: [INCLUDE (columns)] [WHERE condition] [WITH (options)] [ON filegroup]
// [FILESTREAM_ON filegroup]
void Parser::parseIndexTail()
{
    if (acceptWord("INCLUDE"))
        parseNameList();
    if (acceptWord("WHERE"))
        parseCondition();
    parseStorageClauses();
    if (acceptWord("FILESTREAM_ON"))
        parseFileGroup();
}

// name type [options] or name AS expression [PERSISTED [NOT NULL]] (computed column).
void Parser::parseColumnDefinition()
{
    const TokenRecord &column = cur();
    // The word timestamp alone is a column of that type and name.
    if (isWord("TIMESTAMP") && (isOp(",", 1) || isOp(")", 1))) {
        advance();
        return;
    }
    parseIdentifier();
    if (acceptWord("AS")) {
        m_typeName.clear();
        parseScalar();
    } else {
        m_columnName = m_pos - 1;
        parseDataType();
        m_columnName = -1;
    }
    // A column takes one DEFAULT (8148), one NULL or NOT NULL (8150) and not both PRIMARY KEY and
    // UNIQUE (8151): errors SQL Server reports with severity 16 for the column definition itself.
    bool hasDefault = false;
    bool hasNullability = false;
    bool hasPrimaryKey = false;
    bool hasUnique = false;
    bool hidden = false;
    bool persisted = false;
    bool sparse = false;
    bool sparseRefused = false; // NOT NULL, IDENTITY, ROWGUIDCOL or FILESTREAM, which a sparse column cannot take
    while (true) {
        if (isWord("HIDDEN") && std::exchange(hidden, true)) // given once
            fail();
        if (isWord("PERSISTED") && std::exchange(persisted, true)) // given once, after a computed column's expression
            fail();
        if (isWord("FILESTREAM") && !(m_typeName == u"varbinary" && m_typeIsMax)) // FILESTREAM is varbinary(max)
            fail();
        sparse = sparse || isWord("SPARSE");
        sparseRefused = sparseRefused || (isWord("NOT") && isWord("NULL", 1)) || isWord("IDENTITY") ||
                        isWord("ROWGUIDCOL") || isWord("FILESTREAM");
        const bool isDefault = isWord("DEFAULT") || (isWord("CONSTRAINT") && isWord("DEFAULT", 2));
        const bool isNullability = isWord("NULL") || (isWord("NOT") && isWord("NULL", 1));
        const bool isPrimaryKey = isWord("PRIMARY") || (isWord("CONSTRAINT") && isWord("PRIMARY", 2));
        const bool isUnique = isWord("UNIQUE") || (isWord("CONSTRAINT") && isWord("UNIQUE", 2));
        const TokenRecord &constraint = cur();
        if (!parseColumnConstraint())
            break;
        const auto refuse = [&](int number, int state, const QString &text) {
            throw Failure{
                SyntaxError{number, 16, state, constraint.line,
                            text.arg(m_tokens.value(column),
                                     m_tableName >= 0 ? m_tokens.value(m_tokens.record(m_tableName)) : QString())}};
        };
        if (isDefault && hasDefault)
            refuse(8148, 0,
                   QStringLiteral("More than one column DEFAULT constraint specified for column '%1', table "
                                  "'%2'."));
        if (isNullability && hasNullability)
            refuse(8150, 1, QStringLiteral("Multiple NULL constraints were specified for column '%1', table '%2'."));
        if ((isPrimaryKey && hasUnique) || (isUnique && hasPrimaryKey))
            refuse(8151, 1,
                   QStringLiteral("Both a PRIMARY KEY and UNIQUE constraint have been defined for column "
                                  "'%1', table '%2'. Only one is allowed."));
        hasDefault = hasDefault || isDefault;
        hasNullability = hasNullability || isNullability;
        hasPrimaryKey = hasPrimaryKey || isPrimaryKey;
        hasUnique = hasUnique || isUnique;
    }
    if (sparse)
        checkSparseColumn(column, sparseRefused, hasDefault);
}

// A sparse column is nullable, has no DEFAULT, no IDENTITY, ROWGUIDCOL or FILESTREAM, and is of none of
// the types that cannot be sparse (1731, or 1791 for a DEFAULT; severity 16, as SQL Server reports
// them when it creates the table).
void Parser::checkSparseColumn(const TokenRecord &column, bool refusedOption, bool hasDefault) const
{
    static const char *const refusedTypes[] = {"text",      "ntext",     "image",     "geometry",
                                               "geography", "timestamp", "rowversion"};
    bool refusedType = false;
    for (const char *type : refusedTypes)
        refusedType = refusedType || m_typeName == QLatin1StringView(type);
    const QString table = m_tableName >= 0 ? m_tokens.value(m_tokens.record(m_tableName)) : QString();
    if (refusedOption || refusedType)
        throw Failure{SyntaxError{
            1731, 16, 1, column.line,
            QStringLiteral("Cannot create the sparse column '%1' in the table '%2' because an option or data type "
                           "specified is not valid. A sparse column must be nullable and cannot have the ROWGUIDCOL, "
                           "IDENTITY, or FILESTREAM properties. A sparse column cannot be of the following data types: "
                           "text, ntext, image, geometry, geography, or user-defined type.")
                .arg(m_tokens.value(column), table)}};
    if (hasDefault)
        throw Failure{SyntaxError{1791, 16, 1, column.line,
                                  QStringLiteral("A DEFAULT constraint cannot be created on the column '%1' in the "
                                                 "table '%2' because the column is a sparse column or sparse column "
                                                 "set. Sparse columns or sparse column sets cannot have a DEFAULT "
                                                 "constraint.")
                                      .arg(m_tokens.value(column), table)}};
}

// One option of a column definition; false when none follows.
bool Parser::parseColumnConstraint()
{
    // A table variable, table type or function result table names no constraint and refers to no
    // other table.
    if (m_declaredTable && (isWord("CONSTRAINT") || isWord("FILESTREAM") || isWord("SPARSE") ||
                            isWord("FOREIGN") || isWord("REFERENCES") || (isWord("NOT") && isWord("FOR", 1))))
        fail();
    if (acceptWord("COLLATE")) {
        parseIdentifier();
        return true;
    }
    if (acceptWord("NULL") || acceptWord("ROWGUIDCOL") || acceptWord("SPARSE") || acceptWord("FILESTREAM") ||
        acceptWord("PERSISTED"))
        return true;
    if (acceptWord("NOT")) {
        if (!acceptWord("NULL")) {
            expectWord("FOR");
            expectWord("REPLICATION");
        }
        return true;
    }
    if (isWord("INDEX")) { // an index on this column alone
        parseInlineIndex(IndexScope::Column);
        return true;
    }
    if (acceptWord("GENERATED")) { // GENERATED ALWAYS AS ROW | TRANSACTION_ID | SEQUENCE_NUMBER START | END [HIDDEN]
        expectWord("ALWAYS");
        expectWord("AS");
        if (!acceptWord("ROW") && !acceptWord("TRANSACTION_ID"))
            expectWord("SEQUENCE_NUMBER");
        if (!acceptWord("START"))
            expectWord("END");
        return true; // HIDDEN follows as a word of its own, counted once with the others
    }
    if (acceptWord("MASKED")) { // MASKED WITH (FUNCTION = 'mask')
        expectWord("WITH");
        expectOp("(");
        expectWord("FUNCTION");
        expectOp("=");
        expectString();
        expectOp(")");
        return true;
    }
    if (acceptWord("ENCRYPTED")) {
        expectWord("WITH");
        skipBalanced();
        return true;
    }
    if (acceptWord("COLUMN_SET")) {
        expectWord("FOR");
        expectWord("ALL_SPARSE_COLUMNS");
        return true;
    }
    if (acceptWord("HIDDEN"))
        return true;
    if (acceptWord("IDENTITY")) {
        if (acceptOp("(")) {
            for (int i = 0; i < 2; ++i) {
                if (i == 1)
                    expectOp(",");
                if (!acceptOp("-"))
                    acceptOp("+");
                if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::Decimal)
                    fail();
                advance();
            }
            expectOp(")");
        }
        return true;
    }
    if (acceptWord("CONSTRAINT")) {
        parseIdentifier();
        if (!isWord("PRIMARY") && !isWord("UNIQUE") && !isWord("FOREIGN") && !isWord("REFERENCES") &&
            !isWord("CHECK") && !isWord("DEFAULT"))
            fail();
    }
    if (acceptWord("DEFAULT")) {
        parseDefaultValue();
        if (isWord("WITH") && isWord("VALUES", 1) && !m_alteringTable) { // WITH VALUES fills existing rows
            fail();
        } else if (isWord("WITH") && isWord("VALUES", 1)) {
            advance();
            advance();
        }
        return true;
    }
    if (acceptWord("PRIMARY") || acceptWord("UNIQUE")) {
        if (m_tokens[m_pos - 1].upper == u"PRIMARY")
            expectWord("KEY");
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        acceptWord("HASH");
        if (isOp("(")) // PRIMARY KEY (a, b) written on a column
            parseIndexColumns();
        parseStorageClauses();
        return true;
    }
    if (acceptWord("FOREIGN")) {
        expectWord("KEY");
        if (!isWord("REFERENCES"))
            fail();
    }
    if (isWord("REFERENCES")) {
        parseReferences();
        return true;
    }
    if (acceptWord("CHECK")) {
        parseCheckCondition();
        return true;
    }
    return false;
}

// After CHECK: [NOT FOR REPLICATION] (condition)
void Parser::parseCheckCondition()
{
    acceptNotForReplication();
    expectOp("(");
    m_scalarOnly = true;
    parseCondition();
    m_scalarOnly = false;
    expectOp(")");
}

// The value of a DEFAULT constraint: a scalar expression without subqueries.
void Parser::parseDefaultValue()
{
    m_scalarOnly = true;
    parseScalar();
    m_scalarOnly = false;
}

// NOT FOR REPLICATION, when it follows.
void Parser::acceptNotForReplication()
{
    if (isWord("NOT") && isWord("FOR", 1)) {
        if (m_declaredTable)
            fail();
        advance();
        advance();
        expectWord("REPLICATION");
    }
}

// [CONSTRAINT name] PRIMARY KEY | UNIQUE | FOREIGN KEY | CHECK | DEFAULT ... FOR column
void Parser::parseTableConstraint()
{
    if (m_declaredTable && (isWord("CONSTRAINT") || isWord("FOREIGN")))
        fail();
    if (acceptWord("CONSTRAINT"))
        parseIdentifier();
    if (acceptWord("CONNECTION")) { // an edge table's (from node TO to node, ...)
        expectOp("(");
        do {
            parseObjectName();
            expectWord("TO");
            parseObjectName();
        } while (acceptOp(","));
        expectOp(")");
        if (acceptWord("ON")) {
            expectWord("DELETE");
            if (!acceptWord("CASCADE")) {
                expectWord("NO");
                expectWord("ACTION");
            }
        }
        return;
    }
    if (acceptWord("PRIMARY") || acceptWord("UNIQUE")) {
        if (m_tokens[m_pos - 1].upper == u"PRIMARY")
            expectWord("KEY");
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        acceptWord("HASH");
        parseIndexColumns();
        parseStorageClauses();
    } else if (acceptWord("FOREIGN")) {
        expectWord("KEY");
        parseNameList();
        parseReferences();
    } else if (acceptWord("CHECK")) {
        parseCheckCondition();
    } else {
        if (!m_alteringTable) // a named DEFAULT ... FOR column is added to a table that exists
            fail();
        expectWord("DEFAULT");
        parseDefaultValue();
        expectWord("FOR");
        parseIdentifier();
        if (isWord("WITH") && isWord("VALUES", 1)) {
            advance();
            advance();
        }
    }
}

// REFERENCES table [(columns)] [ON DELETE | ON UPDATE action ...] [NOT FOR REPLICATION]
void Parser::parseReferences()
{
    expectWord("REFERENCES");
    parseObjectName();
    if (isOp("("))
        parseNameList();
    while (isWord("ON") && (isWord("DELETE", 1) || isWord("UPDATE", 1))) {
        advance();
        advance();
        if (acceptWord("NO")) {
            expectWord("ACTION");
        } else if (acceptWord("SET")) {
            if (!acceptWord("NULL"))
                expectWord("DEFAULT");
        } else {
            expectWord("CASCADE");
        }
    }
    acceptNotForReplication();
}

// (column [ASC | DESC], ...)
void Parser::parseIndexColumns()
{
    expectOp("(");
    do {
        parseIdentifier();
        if (!acceptWord("ASC"))
            acceptWord("DESC");
    } while (acceptOp(","));
    expectOp(")");
}

// [WITH (options) | WITH FILLFACTOR = n] [ON filegroup | ON scheme(column)]
void Parser::parseStorageClauses()
{
    if (isWord("WITH") && isOp("(", 1)) {
        advance();
        parseIndexOptions();
    } else if (isWord("WITH") && isWord("FILLFACTOR", 1)) {
        advance();
        advance();
        expectOp("=");
        parseFillFactor();
        if (qstrcmp(m_optionsOf, "CREATE INDEX") == 0 && acceptOp(","))
            parseBareIndexOptions();
    } else if (qstrcmp(m_optionsOf, "CREATE INDEX") == 0 && isWord("WITH") && isBareIndexOption(1)) {
        advance();
        parseBareIndexOptions();
    }
    if (isWord("ON") && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::QuotedName) &&
        !isWord("DELETE", 1) && !isWord("UPDATE", 1)) {
        advance();
        parseFileGroup();
    }
}

void Parser::parseAlterTable()
{
    m_optionsOf = "ALTER TABLE";
    const struct Altering {
        bool &flag;
        explicit Altering(bool &f) : flag(f) { flag = true; }
        ~Altering() { flag = false; }
    } altering(m_alteringTable);
    parseTableName(2); // schema-qualified at most: a server or an empty leading part is refused (117)
    m_tableName = m_pos - 1;
    if (acceptWord("WITH")) {
        if (!acceptWord("CHECK"))
            expectWord("NOCHECK");
    }
    if (acceptWord("ADD")) {
        do {
            parseTableElement();
        } while (acceptOp(","));
    } else if (acceptWord("DROP")) {
        do {
            if (isWord("PERIOD")) {
                advance();
                expectWord("FOR");
                expectWord("SYSTEM_TIME");
                continue;
            }
            if (!acceptWord("COLUMN") && !acceptWord("INDEX")) // an index of a memory-optimized table
                acceptWord("CONSTRAINT");
            if (isWord("IF") && isWord("EXISTS", 1)) {
                advance();
                advance();
            }
            parseIdentifier();
            if (isWord("WITH") && isOp("(", 1)) { // WITH (ONLINE = ON, MOVE TO ...)
                advance();
                skipBalanced();
            }
        } while (acceptOp(","));
    } else if (isWord("ALTER") && isWord("INDEX", 1)) { // of a memory-optimized table
        advance();
        advance();
        parseIdentifier();
        expectWord("REBUILD");
        if (acceptWord("WITH"))
            parseIndexOptions();
    } else if (acceptWord("ALTER")) {
        expectWord("COLUMN");
        parseIdentifier();
        if (acceptWord("ADD") || acceptWord("DROP")) {
            if (acceptWord("MASKED")) {
                if (acceptWord("WITH"))
                    skipBalanced();
            } else if (acceptWord("NOT")) {
                expectWord("FOR");
                expectWord("REPLICATION");
            } else if (!acceptWord("ROWGUIDCOL") && !acceptWord("PERSISTED") && !acceptWord("SPARSE")) {
                expectWord("HIDDEN");
            }
            return;
        }
        parseDataType();
        if (acceptWord("COLLATE"))
            parseIdentifier();
        while (acceptWord("SPARSE") || isWord("MASKED") || isWord("ENCRYPTED")) {
            if (!isWord("MASKED") && !isWord("ENCRYPTED"))
                continue;
            parseColumnConstraint();
        }
        if (!acceptWord("NULL") && acceptWord("NOT"))
            expectWord("NULL");
        if (isWord("WITH") && isOp("(", 1)) {
            advance();
            skipBalanced();
        }
    } else if (acceptWord("SWITCH")) { // SWITCH [PARTITION n] TO table [PARTITION n] [WITH (...)]
        if (acceptWord("PARTITION"))
            parseScalar();
        expectWord("TO");
        parseObjectName();
        if (acceptWord("PARTITION"))
            parseScalar();
        if (acceptWord("WITH"))
            parseSwitchOptions();
    } else if (acceptWord("REBUILD")) { // REBUILD [PARTITION = ALL | n] [WITH (...)]
        if (acceptWord("PARTITION")) {
            expectOp("=");
            if (!acceptWord("ALL"))
                parseScalar();
        }
        if (acceptWord("WITH"))
            parseIndexOptions();
    } else if (acceptWord("SET")) {
        parseAlterTableSettings();
    } else if (acceptWord("CHECK") || acceptWord("NOCHECK")) {
        expectWord("CONSTRAINT");
        parseNameOrAll();
    } else {
        if (!acceptWord("ENABLE"))
            expectWord("DISABLE");
        if (acceptWord("CHANGE_TRACKING")) {
            if (acceptWord("WITH"))
                skipBalanced();
            return;
        }
        if (acceptWord("FILETABLE_NAMESPACE")) // a FileTable's directory tree, with its system constraints
            return;
        expectWord("TRIGGER");
        parseNameOrAll();
    }
}

// The options CREATE INDEX has kept from older versions, without parentheses: WITH PAD_INDEX,
// FILLFACTOR = n, SORT_IN_TEMPDB, IGNORE_DUP_KEY, STATISTICS_NORECOMPUTE, DROP_EXISTING.
bool Parser::isBareIndexOption(int ahead) const
{
    return isWord("PAD_INDEX", ahead) || isWord("FILLFACTOR", ahead) || isWord("SORT_IN_TEMPDB", ahead) ||
           isWord("IGNORE_DUP_KEY", ahead) || isWord("STATISTICS_NORECOMPUTE", ahead) ||
           isWord("DROP_EXISTING", ahead);
}

void Parser::parseBareIndexOptions()
{
    do {
        if (!isBareIndexOption(0))
            fail();
        const bool fillFactor = isWord("FILLFACTOR");
        advance();
        if (fillFactor) {
            expectOp("=");
            parseFillFactor();
        }
    } while (acceptOp(","));
}

// The percentage after FILLFACTOR =; 0 and 100 both fill the pages, more is refused (5810).
void Parser::parseFillFactor()
{
    const TokenRecord &value = cur();
    if (value.kind != TokenKind::Integer)
        fail();
    bool ok = false;
    const qlonglong percent = text(value).toLongLong(&ok);
    if (!ok || percent > 100)
        throw Failure{
            SyntaxError{5810, 16, 1, value.line, QStringLiteral("Valid values for the fill factor are 0 to 100.")}};
    advance();
}

} // namespace tsql
