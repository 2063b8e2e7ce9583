#include "platform/localdb/catalogue/SystemProcedures.h"

#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/ddl/Rename.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/security/Security.h"

namespace localdb {

bool SystemProcedures::has(const QString &name)
{
    return name.compare(QLatin1String("sp_helptext"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sp_rename"), Qt::CaseInsensitive) == 0 || Security::hasProcedure(name) ||
           isExtendedPropertyProcedure(name) || isTypeProcedure(name);
}

QVariantList SystemProcedures::bind(const QString &name, const QList<ProcedureArgument> &arguments)
{
    const QStringList parameters = isExtendedPropertyProcedure(name) ? extendedPropertyParameters(name) : QStringList();
    // Binding errors are the procedure's, at its line 0, as a stored procedure's are.
    auto raiseOfCall = [&](int number, const QString &text) {
        ServerMessage m = Messages::error(number, 16, 0, text);
        m.procedure = name;
        raise(m);
    };
    QVariantList values;
    if (parameters.isEmpty()) { // the others take their arguments by position only
        for (const ProcedureArgument &a : arguments)
            values << a.value;
        return values;
    }
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const ProcedureArgument &a = arguments[k];
        qsizetype at = k;
        if (!a.parameter.isEmpty()) {
            at = parameters.indexOf(a.parameter.toLower());
            if (at < 0)
                raiseOfCall(8145, QStringLiteral("%1 is not a parameter for procedure %2.").arg(a.parameter, name));
        } else if (k >= parameters.size()) {
            raiseOfCall(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(name));
        }
        while (values.size() <= at)
            values << QVariant();
        values[at] = a.number ? numberValue(a.value.toString()) : a.value;
    }
    return values;
}

QVariant SystemProcedures::numberValue(const QString &text)
{
    // A whole number is an int (a bigint past its range); others keep their value as a float.
    bool whole = false;
    const qint64 n = text.toLongLong(&whole);
    if (whole)
        return n;
    bool real = false;
    const double d = text.toDouble(&real);
    return real ? QVariant(d) : QVariant(text);
}

void SystemProcedures::run(const QString &name, const QVariantList &arguments, int line, BatchResult &result)
{
    if (name.compare(QLatin1String("sp_helptext"), Qt::CaseInsensitive) == 0)
        helpText(arguments, line, result);
    else if (name.compare(QLatin1String("sp_rename"), Qt::CaseInsensitive) == 0)
        renameObject(m_context, arguments, line, result);
    else if (isExtendedPropertyProcedure(name))
        runExtendedPropertyProcedure(m_context, name, arguments, line);
    else if (isTypeProcedure(name))
        runTypeProcedure(name, arguments, line, result);
    else
        Security(m_context).runProcedure(name, arguments, line, result);
}

QStringList SystemProcedures::helpTextRows(const QString &definition)
{
    constexpr int kRowLength = 255;
    QStringList rows;
    qsizetype start = 0;
    const qsizetype n = definition.size();
    while (start < n) {
        qsizetype lineEnd = definition.indexOf(u'\n', start);
        lineEnd = lineEnd < 0 ? n : lineEnd + 1;
        for (qsizetype pos = start; pos < lineEnd; pos += kRowLength)
            rows << definition.mid(pos, qMin<qsizetype>(kRowLength, lineEnd - pos));
        start = lineEnd;
    }
    return rows;
}

void SystemProcedures::helpText(const QVariantList &arguments, int line, BatchResult &result)
{
    if (arguments.isEmpty())
        raise(Messages::error(201, 16, line,
                              QStringLiteral("Procedure or function 'sp_helptext' expects parameter '@objname', which "
                                             "was not supplied.")));
    const QVariant arg = arguments.first();
    const QString name = arg.isNull() ? QStringLiteral("(null)") : arg.toString();
    auto notFound = [&] {
        ServerMessage m = Messages::error(
            15009, 16, line,
            QStringLiteral("The object '%1' does not exist in database '%2' or is invalid for this operation.")
                .arg(name, m_context.database()));
        m.procedure = QStringLiteral("sp_helptext");
        raise(m);
    };
    if (arg.isNull())
        notFound();
    const QStringList parts = Catalogue::splitName(name);
    if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(m_context.database(), Qt::CaseInsensitive) != 0) {
        ServerMessage m = Messages::error(
            15250, 16, line,
            QStringLiteral("The database name component of the object qualifier must be the name of the current "
                           "database."));
        m.procedure = QStringLiteral("sp_helptext");
        raise(m);
    }
    Catalogue cat = m_context.catalogue();
    const auto object = cat.resolveWithText(parts);
    if (!object)
        notFound();
    const std::optional<QString> &text = object->text;
    if (!text) {
        ServerMessage m =
            Messages::error(15197, 16, line, QStringLiteral("There is no text for object '%1'.").arg(name));
        m.procedure = QStringLiteral("sp_helptext");
        raise(m);
    }
    ResultItem item;
    item.kind = ResultItem::ResultSet;
    item.columns << Column{QStringLiteral("Text"), ColumnType::NVarChar, 255, true};
    const QStringList rows = helpTextRows(*text);
    item.rows.reserve(rows.size());
    for (const QString &row : rows)
        item.rows << QVariantList{row};
    item.rowsAffected = item.rows.size();
    result.items << item;
}

} // namespace localdb
