#include "core/scripts/ScriptWizardChecks.h"

namespace ScriptWizardChecks {

Result StartPage(ScriptType type)
{
    if (type == ScriptType::None)
        return {QStringLiteral("Please specify the Type of script you would like to create!"), Field::TypeOptions};
    return {};
}

Result TimeFrame(const QDateTime &from, const QDateTime &until, bool untilToday, const QDateTime &now)
{
    if (!from.isValid())
        return {QStringLiteral("No From date specified!"), Field::FromDate};
    if (!untilToday && !until.isValid())
        return {QStringLiteral("No Until date specified!"), Field::UntilDate};
    // Compared in whole seconds, as the pickers show them.
    if (!untilToday && from.secsTo(until) < 0)
        return {QStringLiteral("Until date must be after From date!"), Field::UntilDate};
    if (untilToday && now.secsTo(from) > 0)
        return {QStringLiteral("From date must be in the past!"), Field::FromDate};
    return {};
}

Result OtherDatabasePage(const OtherDatabaseLogin &login)
{
    if (login.server.isEmpty())
        return {QStringLiteral("Server is Missing!"), Field::Server};
    if (!login.windowsAuth && login.user.isEmpty())
        return {QStringLiteral("Username is Missing!"), Field::UserName};
    if (login.database.isEmpty())
        return {QStringLiteral("Database is Missing!"), Field::Database};
    return {};
}

Result CustomPage(bool anyItemChecked)
{
    if (!anyItemChecked)
        return {QStringLiteral("No Objects have been selected!"), Field::CustomList};
    return {};
}

Result DestinationPage(const QString &fileName)
{
    if (fileName.isEmpty())
        return {QStringLiteral("No Script file name specifed!"), Field::SaveAsButton};
    return {};
}

} // namespace ScriptWizardChecks
