#include "platform/localdb/constraints/TableConstraints.h"

#include "platform/localdb/ddl/DefinitionParser.h"

namespace localdb {

QStringList keyColumns(const DefinitionParser &p, int &i, QStringList *order)
{
    QStringList columns;
    p.expectSymbol(i, "(");
    p.eachListItem(i, [&] {
        if (!p.at(i).isNamePart())
            p.failAt(i);
        columns << p.at(i).value();
        ++i;
        const bool descending = p.at(i).isWord("DESC");
        if (order)
            *order << (descending ? QStringLiteral("D") : QStringLiteral("A"));
        if (p.at(i).isWord("ASC") || descending)
            ++i;
    });
    p.expectSymbol(i, ")");
    return columns;
}

namespace {

// Past a balanced "( ... )" at i.
void skipParenthesised(const DefinitionParser &p, int &i)
{
    p.expectSymbol(i, "(");
    for (int depth = 1; depth > 0; ++i) {
        if (p.at(i).isOperator("("))
            ++depth;
        else if (p.at(i).isOperator(")"))
            --depth;
    }
}

// [CLUSTERED | NONCLUSTERED] [(columns)] [WITH (options)] [ON filegroup]: the layout and the order
// of the key's columns are kept for the catalogue views; options and storage change no result.
void readKey(const DefinitionParser &p, int &i, TableConstraint &c, const QString &column)
{
    if (!p.atEnd(i) && (p.at(i).isWord("CLUSTERED") || p.at(i).isWord("NONCLUSTERED")))
        c.layout = p.at(i++).isWord("CLUSTERED") ? KeyLayout::Clustered : KeyLayout::Nonclustered;
    if (!p.atEnd(i) && p.at(i).isOperator("("))
        c.columns = keyColumns(p, i, &c.keyOrder);
    else if (!column.isEmpty())
        c.columns = {column};
    else
        p.failAt(i);
    if (!p.atEnd(i) && p.at(i).isWord("WITH")) {
        ++i;
        if (p.at(i).isWord("FILLFACTOR")) {
            i += 3; // FILLFACTOR = n
        } else {
            skipParenthesised(p, i);
        }
    }
    if (!p.atEnd(i) && p.at(i).isWord("ON")) {
        ++i;
        if (!p.at(i).isNamePart())
            p.failAt(i);
        ++i;
        if (!p.atEnd(i) && p.at(i).isOperator("("))
            skipParenthesised(p, i);
    }
}

ReferentialAction action(const DefinitionParser &p, int &i)
{
    if (p.at(i).isWord("CASCADE")) {
        ++i;
        return ReferentialAction::Cascade;
    }
    if (p.at(i).isWord("NO")) {
        p.expectWords(i, {"NO", "ACTION"});
        return ReferentialAction::NoAction;
    }
    p.expectWords(i, {"SET"});
    if (p.at(i).isWord("NULL")) {
        ++i;
        return ReferentialAction::SetNull;
    }
    p.expectWords(i, {"DEFAULT"});
    return ReferentialAction::SetDefault;
}

// REFERENCES table [(columns)] [ON DELETE action] [ON UPDATE action] [NOT FOR REPLICATION]
void readReferences(DefinitionParser &p, int &i, TableConstraint &c)
{
    p.expectWords(i, {"REFERENCES"});
    c.referencedTable = p.name(i);
    if (!p.atEnd(i) && p.at(i).isOperator("("))
        c.referencedColumns = keyColumns(p, i);
    while (!p.atEnd(i)) {
        if (p.at(i).isWord("ON") && p.at(i + 1).isWord("DELETE")) {
            i += 2;
            c.onDelete = action(p, i);
        } else if (p.at(i).isWord("ON") && p.at(i + 1).isWord("UPDATE")) {
            i += 2;
            c.onUpdate = action(p, i);
        } else if (p.at(i).isWord("NOT") && p.at(i + 1).isWord("FOR")) {
            p.expectWords(i, {"NOT", "FOR", "REPLICATION"});
        } else {
            break;
        }
    }
}

} // namespace

bool startsConstraint(const DefinitionParser &p, int i)
{
    const Token &t = p.at(i);
    return t.isWord("PRIMARY") || t.isWord("UNIQUE") || t.isWord("CHECK") || t.isWord("FOREIGN") ||
           t.isWord("REFERENCES") || (t.isWord("CONSTRAINT") && !p.at(i + 2).isWord("DEFAULT"));
}

TableConstraint readConstraint(DefinitionParser &p, int &i, const QString &column)
{
    TableConstraint c;
    c.line = p.at(i).line;
    if (p.at(i).isWord("CONSTRAINT")) {
        ++i;
        if (!p.at(i).isNamePart())
            p.failAt(i);
        c.name = p.at(i).value();
        ++i;
    }
    const Token &t = p.at(i);
    if (t.isWord("PRIMARY") || t.isWord("UNIQUE")) {
        c.kind = t.isWord("PRIMARY") ? ConstraintKind::PrimaryKey : ConstraintKind::Unique;
        if (t.isWord("PRIMARY"))
            p.expectWords(i, {"PRIMARY", "KEY"});
        else
            ++i;
        readKey(p, i, c, column);
    } else if (t.isWord("CHECK")) {
        c.kind = ConstraintKind::Check;
        ++i;
        if (p.at(i).isWord("NOT"))
            p.expectWords(i, {"NOT", "FOR", "REPLICATION"});
        const int open = i;
        skipParenthesised(p, i);
        c.checkFirst = open + 1;
        c.checkEnd = i - 1;
        if (!column.isEmpty())
            c.columns = {column};
    } else if (t.isWord("FOREIGN") || t.isWord("REFERENCES")) {
        c.kind = ConstraintKind::ForeignKey;
        if (t.isWord("FOREIGN")) {
            p.expectWords(i, {"FOREIGN", "KEY"});
            if (p.at(i).isOperator("("))
                c.columns = keyColumns(p, i);
        }
        if (c.columns.isEmpty()) {
            if (column.isEmpty())
                p.failAt(i);
            c.columns = {column};
        }
        readReferences(p, i, c);
    } else {
        p.failAt(i);
    }
    return c;
}

} // namespace localdb
