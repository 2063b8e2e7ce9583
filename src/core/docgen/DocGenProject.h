#pragma once

#include "core/common/SettingsFile.h"
#include "core/docgen/DocGenModule.h"

#include <QString>

// How a settings file read; NotSettings: no "ModuleManager" root.
using DocGenLoadResult = SettingsFileState;

// The documentation generator's settings (the user's last choices) and its modules, kept in one
// XML file per user and project.
class DocGenProject
{
public:
    enum Option : qint32 { ModuleDocument = 1, CompleteDocument = 2, NoScope = 3 };

    DocGenModules &Modules() { return m_modules; }
    const DocGenModules &Modules() const { return m_modules; }

    QString CurrentModule;
    QString TemplateName;
    QString GenerateName;
    QString GenerateNameAlt;
    QString DocumentType; // "HTML" or "WORD"; "" before the first save
    qint32 OptionSelected = CompleteDocument;
    bool IncludeModuleSummay = false;
    bool IncludeModuleSummayPerFile = false;
    bool IncludeOwnerNames = false;
    bool EncapsOwnerNames = false;
    bool EncapsObjects = false;
    bool OwnerInOwnCol = false;

    // Reads the file into this object. Missing, foreign and unparsable files change nothing; an
    // unreadable file (the file system refuses it) throws KovraError.
    DocGenLoadResult LoadDocumentSettings(const QString &FileName);
    // Writes this object as UTF-8 XML with a declaration, atomically (the old file stays whole when
    // the write fails). Refuses, with KovraError, to replace an existing file that does not parse
    // as XML: the user's modules may still be recoverable from it.
    void SaveDocumentSettings(const QString &FileName) const;
    // The text SaveDocumentSettings writes.
    QString SettingsXml() const;

    // The settings file of a project in a user folder: the project name made safe as a file name
    // (path separators, control characters and a leading "." replaced by "_"), then
    // "_documents.xml".
    static QString SettingsFileName(const QString &userFolder, const QString &projectName);

private:
    DocGenModules m_modules;
};
