#include "platform/localdb/catalogue/SystemProcedures.h"

#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/Rename.h"
#include "platform/localdb/execution/ApplicationLocks.h"
#include "platform/localdb/execution/SessionContext.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/security/Security.h"

#include <QSet>

namespace localdb {

bool SystemProcedures::has(const QString &name)
{
    return name.compare(QLatin1String("sp_helptext"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sp_rename"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sp_refreshview"), Qt::CaseInsensitive) == 0 || Security::hasProcedure(name) ||
           isExtendedPropertyProcedure(name) || isTypeProcedure(name);
}

bool SystemProcedures::isNotRun(const QString &name)
{
    static const QSet<QString> names = wordSet(QStringLiteral(
                // Catalogue procedures (ODBC catalogue calls).
                "sp_column_privileges sp_columns sp_databases sp_datatype_info sp_fkeys sp_pkeys sp_server_info "
                "sp_special_columns sp_sproc_columns sp_statistics sp_stored_procedures sp_table_privileges "
                "sp_tables sp_tables_ex sp_columns_ex "
                // Help and information procedures.
                "sp_help sp_helpdb sp_helpindex sp_helpconstraint sp_helptrigger sp_helpfile sp_helpfilegroup "
                "sp_helpstats sp_helpsort sp_helplogins sp_helpsrvrole sp_helpsrvrolemember sp_helpdbfixedrole "
                "sp_helprolemember sp_helpserver sp_helplinkedsrvlogin sp_helpdevice sp_helplanguage "
                "sp_helpextendedproc sp_depends sp_spaceused sp_who sp_who2 sp_lock sp_monitor sp_configure "
                "sp_describe_first_result_set sp_describe_undeclared_parameters sp_describe_parameter_encryption "
                "sp_server_diagnostics sp_sequence_get_range sp_set_session_context "
                "sp_validname sp_password sp_msforeachtable sp_msforeachdb "
                // Procedures that change the database or the server.
                "sp_addmessage sp_altermessage sp_dropmessage sp_recompile sp_refreshsqlmodule "
                "sp_updatestats sp_createstats sp_autostats sp_procoption sp_settriggerorder sp_tableoption "
                "sp_indexoption sp_bindrule sp_unbindrule sp_bindefault sp_unbindefault sp_addumpdevice "
                "sp_dropdevice sp_addlinkedserver sp_addlinkedsrvlogin sp_droplinkedsrvlogin sp_dropserver "
                "sp_addserver sp_serveroption sp_linkedservers sp_attach_db sp_attach_single_file_db sp_detach_db "
                "sp_renamedb sp_dboption sp_changedbowner sp_addlogin sp_droplogin sp_defaultdb sp_defaultlanguage "
                "sp_grantlogin sp_revokelogin sp_denylogin sp_addsrvrolemember sp_dropsrvrolemember "
                "sp_droprolemember sp_droprole sp_dropuser sp_revokedbaccess sp_change_users_login "
                "sp_changeobjectowner sp_addapprole sp_dropapprole sp_setapprole sp_unsetapprole "
                "sp_approlepassword sp_xml_preparedocument sp_xml_removedocument sp_prepare sp_execute "
                "sp_prepexec sp_unprepare sp_cursor sp_cursoropen sp_cursorfetch sp_cursorclose "
                "sp_cursoroption sp_cursorprepare sp_cursorexecute sp_cursorprepexec sp_cursorunprepare "
                "sp_addextendedproc sp_dropextendedproc sp_addtype sp_droptype sp_cycle_errorlog "
                "sp_estimate_data_compression_savings sp_trace_create sp_trace_setevent sp_trace_setfilter "
                "sp_trace_setstatus sp_OACreate sp_OADestroy sp_OAMethod sp_OAGetProperty sp_OASetProperty "
                "sp_OAGetErrorInfo sp_OAStop sp_send_dbmail sp_start_job sp_add_job sp_delete_job "
                "sp_fulltext_database sp_fulltext_catalog sp_fulltext_table sp_fulltext_column "
                "sp_control_plan_guide sp_create_plan_guide sp_query_store_flush_db "
                // Extended procedures.
                "xp_cmdshell xp_msver xp_fixeddrives xp_logininfo xp_grantlogin xp_revokelogin xp_sprintf "
                "xp_sscanf xp_loginconfig xp_enumgroups xp_logevent").toLower());
    return !has(name) && names.contains(name.toLower());
}

QVariantList SystemProcedures::bind(const QString &name, const QList<ProcedureArgument> &arguments)
{
    const QStringList parameters = isExtendedPropertyProcedure(name)     ? extendedPropertyParameters(name)
                                   : SessionContext::isProcedure(name) ? SessionContext::parameters(name)
                                                                       : ApplicationLocks::parameters(name);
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
    else if (name.compare(QLatin1String("sp_refreshview"), Qt::CaseInsensitive) == 0)
        refreshView(arguments, line);
    else if (isExtendedPropertyProcedure(name))
        runExtendedPropertyProcedure(m_context, name, arguments, line);
    else if (isTypeProcedure(name))
        runTypeProcedure(name, arguments, line, result);
    else
        Security(m_context).runProcedure(name, arguments, line, result);
}

void SystemProcedures::refreshView(const QVariantList &arguments, int line)
{
    auto refuse = [&](int number, const QString &text) {
        ServerMessage m = Messages::error(number, 16, line, text);
        m.procedure = QStringLiteral("sp_refreshview");
        raise(m);
    };
    if (arguments.isEmpty())
        refuse(201, QStringLiteral("Procedure or function 'sp_refreshview' expects parameter '@viewname', which was "
                                   "not supplied."));
    const QString name = arguments.first().toString();
    const auto object = arguments.first().isNull() ? std::nullopt : m_context.catalogue().resolve(name);
    if (!object)
        refuse(15165, QStringLiteral("Could not find object '%1' or you do not have permission.").arg(name));
    if (object->xtype.trimmed() != QLatin1String("V"))
        raise(Messages::notSupported(line, QStringLiteral("sp_refreshview of an object that is not a view")));
    DdlExecutor::refreshViewColumns(m_context, *object, line);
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
