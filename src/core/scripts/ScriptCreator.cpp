#include "core/scripts/ScriptCreator.h"

#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <cmath>
#include <optional>

namespace {
const QString kWindowsAuthPlaceholder = QStringLiteral("(Windows authentication)");
const QString kDateForm = QStringLiteral("yyyy.MM.dd HH:mm:ss");

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

bool isYes(const QString &value)
{
    return value == QLatin1String("yes");
}

void AddSettingsAttribute(QDomDocument &document, QDomElement &element, const QString &name, const QString &value)
{
    QDomAttr attribute = document.createAttribute(name);
    attribute.setValue(value);
    element.setAttributeNode(attribute);
}

// Calls take(lower-cased name, value) for each attribute of the root's child element named
// exactly elementName, when there is one.
template <typename Take> void readAttributes(const QDomElement &root, const QString &elementName, Take take)
{
    const QDomElement element = root.firstChildElement(elementName);
    if (element.isNull())
        return;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        take(attribute.name().toLower(), attribute.value());
    }
}

// A script type from the file: a number that rounds (halves to even) to 1..4.
std::optional<ScriptType> optionFromText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    const double whole = std::nearbyint(number);
    if (whole < 1 || whole > 4)
        return std::nullopt;
    return ScriptType(int(whole));
}

bool parses(const QString &text)
{
    QDomDocument probe;
    return bool(probe.setContent(text));
}
} // namespace

ScriptCreator::ScriptCreator() : m_sqlConnection(std::make_shared<KOVRASQL>())
{}

ScriptCreator::~ScriptCreator() = default;

ScriptCreator::FileState ScriptCreator::LoadDocumentSettings(const QString &FileName)
{
    if (!FileExists(FileName))
        return FileState::Missing;
    QDomDocument document;
    if (!document.setContent(ReadTextFile(FileName, false)))
        return FileState::Unreadable;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("ScriptCreator"))
        return FileState::Loaded;

    readAttributes(root, QStringLiteral("Settings"), [this](const QString &name, const QString &value) {
        if (name == QLatin1String("filename"))
            m_fileName = value;
        else if (name == QLatin1String("dropobjects"))
            m_dropObjects = isYes(value);
        else if (name == QLatin1String("createpermission"))
            m_createPermission = isYes(value);
        else if (name == QLatin1String("option")) {
            if (const auto option = optionFromText(value))
                m_optionSelected = *option;
        }
    });
    readAttributes(root, QStringLiteral("Database"), [this](const QString &name, const QString &value) {
        if (name == QLatin1String("server"))
            m_sqlConnection->SetServer(value);
        else if (name == QLatin1String("username"))
            // Files of earlier versions hold the on-screen placeholder instead of an empty name.
            m_sqlConnection->SetUserName(value == kWindowsAuthPlaceholder ? QString() : value);
        else if (name == QLatin1String("usewinauth"))
            m_sqlConnection->SetUseWinNTAuth(isYes(value));
        else if (name == QLatin1String("database"))
            m_sqlConnection->SetDatabase(value);
    });
    readAttributes(root, QStringLiteral("VSS"), [this](const QString &name, const QString &value) {
        if (name == QLatin1String("from")) {
            if (DateFromSetting(value).isValid())
                m_vssStart = value;
        } else if (name == QLatin1String("until")) {
            if (DateFromSetting(value).isValid())
                m_vssEnd = value;
        } else if (name == QLatin1String("today"))
            m_vssIsToday = isYes(value);
    });
    return FileState::Loaded;
}

bool ScriptCreator::SaveDocumentSettings(const QString &FileName) const
{
    if (FileExists(FileName) && !parses(ReadTextFile(FileName, false)))
        return false;

    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("ScriptCreator"));

    QDomElement settings = document.createElement(QStringLiteral("Settings"));
    AddSettingsAttribute(document, settings, QStringLiteral("option"), QString::number(int(m_optionSelected)));
    AddSettingsAttribute(document, settings, QStringLiteral("filename"), m_fileName);
    AddSettingsAttribute(document, settings, QStringLiteral("dropobjects"), yesNo(m_dropObjects));
    AddSettingsAttribute(document, settings, QStringLiteral("createpermission"), yesNo(m_createPermission));
    root.appendChild(settings);

    const KOVRASQL &sql = *m_sqlConnection;
    QDomElement database = document.createElement(QStringLiteral("Database"));
    AddSettingsAttribute(document, database, QStringLiteral("server"), sql.Server());
    AddSettingsAttribute(document, database, QStringLiteral("username"),
                         sql.UseWinNTAuth() ? QString() : sql.UserName());
    AddSettingsAttribute(document, database, QStringLiteral("usewinauth"), yesNo(sql.UseWinNTAuth()));
    AddSettingsAttribute(document, database, QStringLiteral("database"), sql.Database());
    root.appendChild(database);

    QDomElement vss = document.createElement(QStringLiteral("VSS"));
    AddSettingsAttribute(document, vss, QStringLiteral("from"), m_vssStart);
    AddSettingsAttribute(document, vss, QStringLiteral("until"), m_vssEnd);
    AddSettingsAttribute(document, vss, QStringLiteral("today"), yesNo(m_vssIsToday));
    root.appendChild(vss);

    document.appendChild(root);
    OverwriteTextFile(FileName, document.toString(-1));
    return true;
}

QString ScriptCreator::SettingsFilePath(const QString &userFolder, const QString &projectName)
{
    return userFolder + QLatin1Char('/') + SafeFileNamePart(projectName) + QStringLiteral("_scripts.xml");
}

QString ScriptCreator::SafeFileNamePart(const QString &name)
{
    QString safe;
    for (const QChar c : name.left(200)) {
        const bool plain = c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
                           c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('(') ||
                           c == QLatin1Char(')');
        safe += plain ? c : QLatin1Char('_');
    }
    // No hidden file and no "." or ".." path part.
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString ScriptCreator::DateToSetting(const QDateTime &when)
{
    return when.toString(kDateForm);
}

QDateTime ScriptCreator::DateFromSetting(const QString &text)
{
    QDateTime when = QDateTime::fromString(text, kDateForm);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        when = KOVRAVSS::DateFromText(text);
    return when;
}
