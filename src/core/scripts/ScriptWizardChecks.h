#pragma once

#include "core/scripts/OtherDatabase.h"
#include "core/scripts/ScriptTypes.h"

#include <QDateTime>
#include <QString>

// The checks the script wizard runs when the user presses Next or Finished, apart from the
// widgets: each answers the message to show (title "Invalid Data", exclamation icon) and the field
// that takes the focus, or an empty message when the input passes.
namespace ScriptWizardChecks {
enum class Field { None, TypeOptions, FromDate, UntilDate, Server, UserName, Database, CustomList, SaveAsButton };

struct Result
{
    QString message;
    Field field = Field::None;
    bool ok() const { return message.isEmpty(); }
};

Result StartPage(ScriptType type);
// An invalid date stands for a picker without a date.
Result TimeFrame(const QDateTime &from, const QDateTime &until, bool untilToday, const QDateTime &now);
Result OtherDatabasePage(const OtherDatabaseLogin &login);
Result CustomPage(bool anyItemChecked);
// Only an empty text is refused; blanks count as a name.
Result DestinationPage(const QString &fileName);
} // namespace ScriptWizardChecks
