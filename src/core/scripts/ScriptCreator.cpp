#include "core/scripts/ScriptCreator.h"

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamWriter>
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

void AddSettingsAttribute(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    writer.writeAttribute(name, value);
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
} // namespace

ScriptCreator::ScriptCreator() : m_sqlConnection(std::make_shared<KOVRASQL>())
{}

ScriptCreator::~ScriptCreator() = default;

ScriptCreator::FileState ScriptCreator::LoadDocumentSettings(const QString &FileName)
{
    const SettingsFileRead read = ReadSettingsFile(FileName, QStringLiteral("ScriptCreator"));
    if (read.state == FileState::NotSettings)
        return FileState::Loaded;
    if (read.state != FileState::Loaded)
        return read.state;
    const QDomElement root = read.root();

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
    // Written by a stream writer: the DOM does not keep the order of attributes, and the file's
    // attributes stand in a fixed order.
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("ScriptCreator"));

    writer.writeEmptyElement(QStringLiteral("Settings"));
    AddSettingsAttribute(writer, QStringLiteral("option"), QString::number(int(m_optionSelected)));
    AddSettingsAttribute(writer, QStringLiteral("filename"), m_fileName);
    AddSettingsAttribute(writer, QStringLiteral("dropobjects"), yesNo(m_dropObjects));
    AddSettingsAttribute(writer, QStringLiteral("createpermission"), yesNo(m_createPermission));

    const KOVRASQL &sql = *m_sqlConnection;
    writer.writeEmptyElement(QStringLiteral("Database"));
    AddSettingsAttribute(writer, QStringLiteral("server"), sql.Server());
    AddSettingsAttribute(writer, QStringLiteral("username"), sql.UseWinNTAuth() ? QString() : sql.UserName());
    AddSettingsAttribute(writer, QStringLiteral("usewinauth"), yesNo(sql.UseWinNTAuth()));
    AddSettingsAttribute(writer, QStringLiteral("database"), sql.Database());

    writer.writeEmptyElement(QStringLiteral("VSS"));
    AddSettingsAttribute(writer, QStringLiteral("from"), m_vssStart);
    AddSettingsAttribute(writer, QStringLiteral("until"), m_vssEnd);
    AddSettingsAttribute(writer, QStringLiteral("today"), yesNo(m_vssIsToday));

    writer.writeEndElement();
    writer.writeEndDocument();
    return WriteSettingsFile(FileName, QString::fromUtf8(xml));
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
