#include "core/scripts/ScriptWriter.h"

#include "core/common/modFSO.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/model/KOVRAPermissions.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "core/scripts/ScriptCreator.h"
#include "core/scripts/ScriptStepSink.h"

#include "kovra_build_config.h"

#include <functional>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTopLine = QStringLiteral("/") + QString(64, QLatin1Char('*'));
const QString kBottomLine = QStringLiteral(" ") + QString(64, QLatin1Char('*')) + QStringLiteral("/");

void AppendLine(QString &text, const QString &line)
{
    text += line;
    text += kCrLf;
}

// A banner line: " ***", the content from column 12 (after 7 blanks), padded so that the line
// ends with "***" at 65 characters.
QString bannerLine(const QString &content)
{
    const QString start = QStringLiteral(" ***       ") + content;
    return start.leftJustified(62, QLatin1Char(' ')) + QStringLiteral("***");
}

bool isTypeWithDropAll(ScriptType type)
{
    return type == ScriptType::AllObjects || type == ScriptType::Custom;
}

// The text an entry scripts: the stored version, or the SQL Server text of an object never stored.
// A stored version that cannot be read is noted and scripted as no text; the script goes on.
QString entryText(const ScriptCreatorObject &entry, bool alter, OperationNotices &notices)
{
    KOVRAVersionedItem &object = *entry.ScriptObject();
    if (!object.InVSS() && object.InSQL())
        return object.GetContent(SyncLocation::SQLServer, -1, alter);
    return NotedOr(notices, QString(),
                   [&] { return object.GetContent(SyncLocation::VersionStore, entry.VersionNumber(), alter); });
}

struct Section
{
    QString key;
    QString stepText;
    QString title;
    bool runs;
    // The entry's text in this section, or no value when the entry does not belong to it.
    std::function<std::optional<QString>(const ScriptCreatorObject &)> text;
};
} // namespace

QString ScriptWriter::Banner(const QDateTime &created)
{
    QString banner;
    const QString blankLine = QStringLiteral(" ***") + QString(58, QLatin1Char(' ')) + QStringLiteral("***");
    AppendLine(banner, kTopLine);
    AppendLine(banner, blankLine);
    AppendLine(banner, bannerLine(QStringLiteral("The Script file was created using")));
    AppendLine(banner, bannerLine(QStringLiteral(KOVRA_PRODUCT_NAME)));
    AppendLine(banner, blankLine);
    AppendLine(banner,
               bannerLine(QStringLiteral("Date Created:  ") + created.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
    AppendLine(banner, blankLine);
    AppendLine(banner, kBottomLine);
    AppendLine(banner, QString());
    AppendLine(banner, QString());
    return banner;
}

void ScriptWriter::AddSection(QString &script, const QString &body, const QString &title)
{
    if (body.isEmpty())
        return;
    AppendLine(script, kTopLine);
    AppendLine(script,
               QStringLiteral(" *** Start: ") + title.leftJustified(49, QLatin1Char(' ')) + QStringLiteral(" ***"));
    AppendLine(script, kBottomLine);
    AppendLine(script, QStringLiteral("GO"));
    AppendLine(script, QString());
    script += body;
    AppendLine(script, kTopLine);
    AppendLine(script,
               QStringLiteral(" *** End: ") + title.leftJustified(51, QLatin1Char(' ')) + QStringLiteral(" ***"));
    AppendLine(script, kBottomLine);
    AppendLine(script, QString());
    AppendLine(script, QStringLiteral("GO"));
    AppendLine(script, QString());
}

std::optional<QString> ScriptWriter::CreateScript(const ScriptCreator &creator, ScriptType type, ScriptStepSink &sink,
                                                  const QDateTime &created, OperationNotices &notices)
{
    const bool changeScript = !isTypeWithDropAll(type);
    auto of = [](ScriptAction action, auto text) {
        return [action, text](const ScriptCreatorObject &entry) -> std::optional<QString> {
            if (entry.Action() != action)
                return std::nullopt;
            return text(entry);
        };
    };
    const QList<Section> sections{
        {QStringLiteral("PREDROP"), QStringLiteral("Create script to drop objects"),
         QStringLiteral("Drop all objects if they exist"), !changeScript && creator.DropObjects(),
         [](const ScriptCreatorObject &entry) -> std::optional<QString> { return entry.ScriptObject()->DropScript(); }},
        {QStringLiteral("ADD"), QStringLiteral("Create Script to Create Objects"), QStringLiteral("Create objects"),
         true,
         of(ScriptAction::Create,
            [&notices](const ScriptCreatorObject &entry) { return entryText(entry, false, notices); })},
        {QStringLiteral("UPDATE"), QStringLiteral("Create script to alter Objects"), QStringLiteral("Update objects"),
         changeScript,
         of(ScriptAction::Alter,
            [&notices](const ScriptCreatorObject &entry) { return entryText(entry, true, notices); })},
        {QStringLiteral("DROP"), QStringLiteral("Create script to drop Objects"), QStringLiteral("Drop objects"),
         changeScript,
         of(ScriptAction::Drop, [](const ScriptCreatorObject &entry) { return entry.ScriptObject()->DropScript(); })},
        {QStringLiteral("PERMISSIONS"), QStringLiteral("Create script to mirror object permissions"),
         QStringLiteral("Set Permissions for Added objects"), creator.CreatePermission(),
         [](const ScriptCreatorObject &entry) -> std::optional<QString> {
             if (entry.Action() != ScriptAction::Create)
                 return std::nullopt;
             KOVRAVersionedItem &object = *entry.ScriptObject();
             const QString text = object.GetPermissions(false, 0)->CreateScript(object.Name(), object.Owner());
             return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
         }},
    };

    sink.SetStepMax(0);
    sink.ClearSteps();
    for (const Section &section : sections)
        if (section.runs)
            sink.AddStep(section.key, section.stepText);
    sink.AddStep(QStringLiteral("SAVE"), QStringLiteral("Save script to script file"));

    QString script;
    const ScriptCreatorObjects &entries = creator.ObjectsToScript();
    for (const Section &section : sections) {
        if (!section.runs)
            continue;
        sink.NextStep();
        sink.SetStepMax(entries.Count());
        sink.SetStepProgress(0);
        QString body;
        qint32 done = 0;
        for (const auto &entry : entries) {
            if (const auto text = section.text(*entry)) {
                AppendLine(body, *text);
                AppendLine(body, QStringLiteral("GO"));
                AppendLine(body, QString());
            }
            sink.SetStepProgress(++done);
            if (sink.Cancelled())
                return std::nullopt;
        }
        AddSection(script, body, section.title);
    }

    sink.NextStep();
    sink.SetStepMax(2);
    sink.SetStepProgress(0);
    script.prepend(Banner(created));
    sink.SetStepProgress(1);
    return script;
}

bool ScriptWriter::WriteScriptFile(const ScriptCreator &creator, ScriptType type, ScriptStepSink &sink,
                                   const QDateTime &created, const QString &path, OperationNotices &notices)
{
    const auto script = CreateScript(creator, type, sink, created, notices);
    if (!script)
        return false;
    OverwriteTextFile(path, *script);
    sink.SetStepProgress(2);
    return true;
}
