#include "core/docgen/DocGenProject.h"

#include "platform/base/KovraError.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamWriter>

namespace {

const char *const kSettingNames[] = {"currmodule",  "templatename",     "generatename",      "generatenamealt",
                                     "documentype", "option",           "showsummary",       "showsummaryperfile",
                                     "ownernames",  "encapsulateowner", "encapsulateobject", "ownerowncol"};

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

bool isYes(const QString &value)
{
    return value.toLower() == QLatin1String("yes");
}

void AddAttribute(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    writer.writeAttribute(name, value);
}

void readSetting(DocGenProject &project, int which, const QString &value)
{
    switch (which) {
    case 0:
        project.CurrentModule = value;
        break;
    case 1:
        project.TemplateName = value;
        break;
    case 2:
        project.GenerateName = value;
        break;
    case 3:
        project.GenerateNameAlt = value;
        break;
    case 4:
        project.DocumentType = value;
        break;
    case 5: {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (ok && qRound(number) >= 1 && qRound(number) <= 3)
            project.OptionSelected = qRound(number);
        break;
    }
    case 6:
        project.IncludeModuleSummay = isYes(value);
        break;
    case 7:
        project.IncludeModuleSummayPerFile = isYes(value);
        break;
    case 8:
        project.IncludeOwnerNames = isYes(value);
        break;
    case 9:
        project.EncapsOwnerNames = isYes(value);
        break;
    case 10:
        project.EncapsObjects = isYes(value);
        break;
    case 11:
        project.OwnerInOwnCol = isYes(value);
        break;
    }
}

QString childText(const QDomElement &parent, const QString &name, const QString &fallback)
{
    const QDomElement child = parent.firstChildElement(name);
    return child.isNull() ? fallback : child.text();
}

} // namespace

DocGenLoadResult DocGenProject::LoadDocumentSettings(const QString &FileName)
{
    const SettingsFileRead read = ReadSettingsFile(FileName, QStringLiteral("ModuleManager"));
    if (read.state != SettingsFileState::Loaded)
        return read.state;
    const QDomElement root = read.root();

    const QDomElement settings = root.firstChildElement(QStringLiteral("Settings"));
    const QDomNamedNodeMap attributes = settings.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        const QString name = attribute.name().toLower();
        for (int which = 0; which < int(std::size(kSettingNames)); ++which) {
            if (name == QLatin1String(kSettingNames[which])) {
                readSetting(*this, which, attribute.value());
                break;
            }
        }
    }

    m_modules.Clear();
    const QDomElement modules = root.firstChildElement(QStringLiteral("Modules"));
    for (QDomElement element = modules.firstChildElement(QStringLiteral("Module")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Module"))) {
        DocGenModule &module = m_modules.Add();
        const QDomNamedNodeMap moduleAttributes = element.attributes();
        for (int i = 0; i < moduleAttributes.count(); ++i) {
            const QDomAttr attribute = moduleAttributes.item(i).toAttr();
            const QString name = attribute.name().toLower();
            if (name == QLatin1String("name"))
                module.Name = attribute.value();
            else if (name == QLatin1String("project"))
                module.Project = attribute.value();
            else if (name == QLatin1String("createdby"))
                module.CreatedBy = attribute.value();
            else if (name == QLatin1String("createdon"))
                module.CreatedOn = attribute.value();
        }
        module.Description = childText(element, QStringLiteral("Description"), module.Description);
        module.DevelopedBy = childText(element, QStringLiteral("DevelopedBy"), module.DevelopedBy);
        module.Path = childText(element, QStringLiteral("PrimaryPath"), module.Path);
        for (QDomElement file = element.firstChildElement(QStringLiteral("File")); !file.isNull();
             file = file.nextSiblingElement(QStringLiteral("File"))) {
            if (!module.Files().FileExitst(file.text()))
                module.Files().Add(file.text());
        }
    }
    return DocGenLoadResult::Loaded;
}

QString DocGenProject::SettingsXml() const
{
    // Written with a stream writer: it keeps the attributes in the order given.
    // The declaration names the encoding, which a writer on a string leaves out.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("ModuleManager"));
    writer.writeStartElement(QStringLiteral("Settings"));
    const QString values[] = {CurrentModule,
                              TemplateName,
                              GenerateName,
                              GenerateNameAlt,
                              DocumentType,
                              QString::number(OptionSelected),
                              yesNo(IncludeModuleSummay),
                              yesNo(IncludeModuleSummayPerFile),
                              yesNo(IncludeOwnerNames),
                              yesNo(EncapsOwnerNames),
                              yesNo(EncapsObjects),
                              yesNo(OwnerInOwnCol)};
    for (int i = 0; i < int(std::size(kSettingNames)); ++i)
        AddAttribute(writer, QLatin1String(kSettingNames[i]), values[i]);
    writer.writeEndElement();

    writer.writeStartElement(QStringLiteral("Modules"));
    for (const auto &module : m_modules) {
        writer.writeStartElement(QStringLiteral("Module"));
        AddAttribute(writer, QStringLiteral("name"), module->Name);
        AddAttribute(writer, QStringLiteral("project"), module->Project);
        AddAttribute(writer, QStringLiteral("createdby"), module->CreatedBy);
        AddAttribute(writer, QStringLiteral("createdon"), module->CreatedOn);
        writer.writeTextElement(QStringLiteral("Description"), module->Description);
        writer.writeTextElement(QStringLiteral("DevelopedBy"), module->DevelopedBy);
        writer.writeTextElement(QStringLiteral("PrimaryPath"), module->Path);
        for (const auto &file : module->Files())
            writer.writeTextElement(QStringLiteral("File"), file->FileName());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return text;
}

void DocGenProject::SaveDocumentSettings(const QString &FileName) const
{
    if (!WriteSettingsFile(FileName, SettingsXml()))
        throw KovraError(KovraError::kFileError, QStringLiteral("DocGenProject"),
                         QStringLiteral("The documentation settings file \"%1\" could not be read and was kept as "
                                        "it is; the documentation settings were not saved.")
                             .arg(FileName));
}

QString DocGenProject::SettingsFileName(const QString &userFolder, const QString &projectName)
{
    QString safe = projectName;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('_');
    }
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QLatin1Char('_');
    return userFolder + QLatin1Char('/') + safe + QStringLiteral("_documents.xml");
}
