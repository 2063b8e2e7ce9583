#include "platform/localdb/DefinitionParser.h"

#include "platform/localdb/Messages.h"
#include "platform/localdb/SqliteQuoting.h"

namespace localdb {

void DefinitionParser::failAt(int i) const
{
    raise(Messages::syntaxNear(m_tokens[qMin(i, m_end - 1)]));
}

const Token &DefinitionParser::at(int i) const
{
    if (i >= m_end)
        failAt(i);
    return m_tokens[i];
}

void DefinitionParser::expectSymbol(int &i, const char *symbol) const
{
    if (!at(i).isSymbol(symbol))
        failAt(i);
    ++i;
}

void DefinitionParser::expectWords(int &i, std::initializer_list<const char *> words) const
{
    for (const char *w : words) {
        if (!at(i).is(w))
            failAt(i);
        ++i;
    }
}

QList<QStringList> DefinitionParser::nameList(int &i)
{
    QList<QStringList> names;
    for (;;) {
        names << name(i);
        if (i < m_end && m_tokens[i].isSymbol(",")) {
            ++i;
            continue;
        }
        break;
    }
    if (i < m_end)
        failAt(i);
    return names;
}

QStringList DefinitionParser::name(int &i)
{
    QStringList parts;
    if (!at(i).isName() || (at(i).type == Token::Word && Messages::isReservedWord(at(i).text)))
        failAt(i);
    parts << at(i).value;
    ++i;
    while (i < m_end && m_tokens[i].isSymbol(".")) {
        ++i;
        if (at(i).isSymbol(".")) {
            parts << QString();
            continue;
        }
        if (!at(i).isName())
            failAt(i);
        parts << at(i).value;
        ++i;
    }
    if (parts.size() > 3)
        failAt(i - 1);
    return parts;
}

ResolvedType DefinitionParser::type(int &i, int ordinal)
{
    const Token &t = at(i);
    if (!t.isName())
        failAt(i);
    QString typeName = t.value;
    ++i;
    if (i < m_end && m_tokens[i].isSymbol(".") && i + 1 < m_end && m_tokens[i + 1].isName()) {
        typeName = m_tokens[i + 1].value; // owner-qualified type name
        i += 2;
    }
    if (typeName.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0 && i < m_end &&
        m_tokens[i].is("PRECISION")) {
        typeName = QStringLiteral("float");
        ++i;
    }
    const SqlType *sqlType = SqlTypes::find(typeName);
    static const QStringList notKept = {QStringLiteral("xml"), QStringLiteral("geography"), QStringLiteral("geometry"),
                                        QStringLiteral("hierarchyid")};
    if (!sqlType && notKept.contains(typeName, Qt::CaseInsensitive))
        raise(Messages::notSupported(t.line, QStringLiteral("data type ") + typeName.toLower()));
    if (!sqlType)
        raise(Messages::error(2715, 16, t.line,
                              QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.")
                                  .arg(ordinal)
                                  .arg(typeName)));
    QList<int> args;
    if (i < m_end && m_tokens[i].isSymbol("(")) {
        ++i;
        for (;;) {
            const Token &a = at(i);
            if (a.type == Token::Number)
                args << a.text.toInt();
            else if (a.is("MAX"))
                args << -1;
            else
                failAt(i);
            ++i;
            if (at(i).isSymbol(",")) {
                ++i;
                continue;
            }
            expectSymbol(i, ")");
            break;
        }
    }
    return SqlTypes::resolve(*sqlType, args);
}

void DefinitionParser::skipOptions(int &i, const char *const *allowed)
{
    // WITH option [, option ...]
    if (i < m_end && m_tokens[i].is("WITH") && !(i + 1 < m_end && m_tokens[i + 1].is("APPEND"))) {
        ++i;
        for (;;) {
            bool ok = false;
            for (const char *const *a = allowed; *a; ++a)
                ok = ok || at(i).is(*a);
            if (!ok)
                failAt(i);
            ++i;
            // RETURNS NULL ON NULL INPUT, CALLED ON NULL INPUT
            if (m_tokens[i - 1].is("RETURNS") || m_tokens[i - 1].is("CALLED")) {
                if (m_tokens[i - 1].is("RETURNS"))
                    expectWords(i, {"NULL"});
                expectWords(i, {"ON", "NULL", "INPUT"});
            }
            if (i + 1 < m_end && m_tokens[i - 1].type == Token::Word &&
                (m_tokens[i - 1].is("EXECUTE") || m_tokens[i - 1].is("EXEC")) && m_tokens[i].is("AS"))
                i += 2; // EXECUTE AS CALLER | SELF | OWNER | 'user'
            if (i < m_end && m_tokens[i].isSymbol(",")) {
                ++i;
                continue;
            }
            break;
        }
    }
}

void DefinitionParser::parameters(int &i, ModuleHeader &h)
{
    const bool parenthesised = i < m_end && m_tokens[i].isSymbol("(");
    const bool function = h.xtype == QLatin1String("FN");
    if (parenthesised)
        ++i;
    else if (function)
        failAt(i);
    int colid = 0;
    while (i < m_end && m_tokens[i].type == Token::Variable) {
        ColumnDef p;
        p.name = m_tokens[i].text;
        p.colid = ++colid;
        ++i;
        if (at(i).is("AS"))
            ++i;
        p.type = type(i, colid);
        for (;;) {
            if (i < m_end && m_tokens[i].is("VARYING")) {
                ++i;
            } else if (i < m_end && m_tokens[i].isSymbol("=")) {
                ++i;
                p.defaultToken = i;
                if (at(i).isSymbol("-") || at(i).isSymbol("+"))
                    ++i;
                if (!(at(i).type == Token::Number || at(i).type == Token::String || at(i).is("NULL") ||
                      at(i).type == Token::Word))
                    failAt(i);
                ++i;
            } else if (i < m_end && (m_tokens[i].is("OUTPUT") || m_tokens[i].is("OUT"))) {
                p.output = true;
                ++i;
            } else if (i < m_end && m_tokens[i].is("READONLY")) {
                ++i;
            } else {
                break;
            }
        }
        h.parameters << p;
        if (i < m_end && m_tokens[i].isSymbol(",")) {
            ++i;
            if (at(i).type != Token::Variable)
                failAt(i);
            continue;
        }
        break;
    }
    if (parenthesised)
        expectSymbol(i, ")");
}

QString DefinitionParser::constantDefault(int i) const
{
    // DEFAULT x, DEFAULT (x), DEFAULT ((x)) with x a number, a text or GETDATE().
    int open = 0;
    while (i < m_end && m_tokens[i].isSymbol("(")) {
        ++open;
        ++i;
    }
    if (i >= m_end)
        return {};
    const Token &t = m_tokens[i];
    QString value;
    int next = i + 1;
    if (t.type == Token::Number) {
        value = t.text;
    } else if (t.isSymbol("-") && i + 1 < m_end && m_tokens[i + 1].type == Token::Number) {
        value = u'-' + m_tokens[i + 1].text;
        next = i + 2;
    } else if (t.type == Token::String) {
        // SQLite takes no parameters in CREATE TABLE: the one literal helper quotes the text.
        value = sqliteLiteral(t.value);
    } else if ((t.is("GETDATE") || t.is("CURRENT_TIMESTAMP")) && i + 2 < m_end && m_tokens[i + 1].isSymbol("(") &&
               m_tokens[i + 2].isSymbol(")")) {
        value = QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
        next = i + 3;
    } else if (t.is("CURRENT_TIMESTAMP")) {
        value = QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    } else if (t.is("NULL")) {
        value = QStringLiteral("NULL");
    } else {
        return {};
    }
    for (int k = 0; k < open; ++k, ++next) {
        if (next >= m_end || !m_tokens[next].isSymbol(")"))
            return {};
    }
    return value;
}

ColumnDef DefinitionParser::column(int &i, int colid)
{
    const Token &first = at(i);
    if (!first.isName())
        failAt(i);
    ColumnDef c;
    c.name = first.value;
    c.colid = colid;
    ++i;
    if (at(i).is("AS"))
        raise(Messages::notSupported(first.line, QStringLiteral("computed column")));
    c.type = type(i, c.colid);
    int depth = 0;
    while (i < m_end && !(depth == 0 && (m_tokens[i].isSymbol(",") || m_tokens[i].isSymbol(")")))) {
        const Token &t = m_tokens[i];
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && t.is("NOT") && i + 1 < m_end && m_tokens[i + 1].is("NULL"))
            c.nullable = false;
        else if (depth == 0 && (t.is("PRIMARY") || t.is("IDENTITY"))) {
            c.nullable = false;
            c.identity = c.identity || t.is("IDENTITY");
        } else if (depth == 0 && t.is("DEFAULT")) {
            c.defaultValue = constantDefault(i + 1);
        }
        ++i;
    }
    return c;
}

QList<ColumnDef> DefinitionParser::tableColumns(int &i)
{
    expectSymbol(i, "(");
    QList<ColumnDef> columns;
    QStringList primaryKey;
    for (;;) {
        const Token &first = at(i);
        if (first.is("CONSTRAINT") || first.is("PRIMARY") || first.is("UNIQUE") || first.is("FOREIGN") ||
            first.is("CHECK") || first.is("INDEX")) {
            // A table constraint: remember PRIMARY KEY columns, skip the rest.
            int depth = 0;
            bool pk = false;
            while (!(depth == 0 && (at(i).isSymbol(",") || at(i).isSymbol(")")))) {
                if (at(i).is("PRIMARY"))
                    pk = true;
                if (at(i).isSymbol("("))
                    ++depth;
                else if (at(i).isSymbol(")"))
                    --depth;
                else if (pk && depth == 1 && at(i).isName())
                    primaryKey << at(i).value;
                ++i;
            }
        } else {
            columns << column(i, int(columns.size()) + 1);
        }
        if (at(i).isSymbol(",")) {
            ++i;
            continue;
        }
        expectSymbol(i, ")");
        break;
    }
    for (ColumnDef &c : columns) {
        if (primaryKey.contains(c.name, Qt::CaseInsensitive))
            c.nullable = false;
    }
    return columns;
}

ModuleHeader DefinitionParser::moduleHeader(int first)
{
    ModuleHeader h;
    int i = first;
    h.alter = at(i).is("ALTER");
    ++i;
    const Token &kind = at(i);
    ++i;
    const QString verb = h.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE");
    h.nameLine = at(i).line;
    h.nameParts = name(i);
    static const char *const procOptions[] = {"ENCRYPTION", "RECOMPILE", "EXECUTE", "EXEC", nullptr};
    static const char *const viewOptions[] = {"ENCRYPTION", "SCHEMABINDING", "VIEW_METADATA", nullptr};
    static const char *const funcOptions[] = {"ENCRYPTION", "SCHEMABINDING", "RETURNS", "CALLED", "EXECUTE", nullptr};
    static const char *const trigOptions[] = {"ENCRYPTION", "EXECUTE", nullptr};
    if (kind.is("PROC") || kind.is("PROCEDURE")) {
        h.xtype = QStringLiteral("P");
        h.statementWords = verb + QStringLiteral(" PROCEDURE");
        if (i < m_end && m_tokens[i].isSymbol(";") && i + 1 < m_end && m_tokens[i + 1].type == Token::Number)
            i += 2; // a procedure group number
        parameters(i, h);
        skipOptions(i, procOptions);
        if (i < m_end && m_tokens[i].is("FOR"))
            expectWords(i, {"FOR", "REPLICATION"});
        expectWords(i, {"AS"});
    } else if (kind.is("VIEW")) {
        h.xtype = QStringLiteral("V");
        h.statementWords = verb + QStringLiteral(" VIEW");
        if (i < m_end && m_tokens[i].isSymbol("(")) {
            ++i;
            while (at(i).isName()) {
                h.columnNames << at(i).value;
                ++i;
                if (!at(i).isSymbol(","))
                    break;
                ++i;
            }
            expectSymbol(i, ")");
        }
        skipOptions(i, viewOptions);
        if (!at(i).is("AS"))
            failAt(i);
        ++i;
        if (!(at(i).is("SELECT") || at(i).isSymbol("(") || at(i).is("WITH")))
            failAt(i);
    } else if (kind.is("FUNCTION")) {
        h.xtype = QStringLiteral("FN");
        h.statementWords = verb + QStringLiteral(" FUNCTION");
        parameters(i, h);
        if (!at(i).is("RETURNS"))
            failAt(i);
        ++i;
        if (at(i).is("TABLE")) {
            h.xtype = QStringLiteral("IF");
            ++i;
        } else if (at(i).type == Token::Variable) {
            h.xtype = QStringLiteral("TF");
            ++i;
            if (!at(i).is("TABLE"))
                failAt(i);
            ++i;
            h.returnColumns = tableColumns(i);
        } else {
            ColumnDef r;
            r.colid = 0;
            r.output = true;
            r.type = type(i, 0);
            h.returnColumns << r;
        }
        skipOptions(i, funcOptions);
        if (at(i).is("AS"))
            ++i;
        if (h.xtype == QLatin1String("IF")) {
            if (!at(i).is("RETURN"))
                failAt(i);
        } else if (!at(i).is("BEGIN")) {
            failAt(i);
        }
    } else if (kind.is("TRIGGER")) {
        h.xtype = QStringLiteral("TR");
        h.statementWords = verb + QStringLiteral(" TRIGGER");
        if (!at(i).is("ON"))
            failAt(i);
        ++i;
        h.tableParts = name(i);
        skipOptions(i, trigOptions);
        if (at(i).is("FOR") || at(i).is("AFTER")) {
            ++i;
        } else if (at(i).is("INSTEAD")) {
            expectWords(i, {"INSTEAD", "OF"});
            h.insteadOf = true;
        } else {
            failAt(i);
        }
        for (;;) {
            const Token &e = at(i);
            if (e.is("INSERT"))
                h.events.onInsert = true;
            else if (e.is("UPDATE"))
                h.events.onUpdate = true;
            else if (e.is("DELETE"))
                h.events.onDelete = true;
            else
                failAt(i);
            ++i;
            if (at(i).isSymbol(",")) {
                ++i;
                continue;
            }
            break;
        }
        if (at(i).is("WITH") && i + 1 < m_end && m_tokens[i + 1].is("APPEND"))
            i += 2;
        if (at(i).is("NOT"))
            expectWords(i, {"NOT", "FOR", "REPLICATION"});
        expectWords(i, {"AS"});
    } else {
        failAt(i - 1);
    }
    if (i >= m_end)
        failAt(i);
    h.bodyFirst = i;
    return h;
}

} // namespace localdb
