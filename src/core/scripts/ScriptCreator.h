#pragma once

#include "core/common/SettingsFile.h"
#include "core/scripts/ScriptCreatorObjects.h"
#include "core/scripts/ScriptTypes.h"

#include <QDateTime>
#include <QString>
#include <memory>

class KOVRASQL;

// The choices of one script-generation run and the list of objects to script, with the settings
// file that keeps the choices of the last run per user and project.
//
// The file is UTF-8 XML with a declaration, read through the DOM:
//   <ScriptCreator>
//     <Settings option filename dropobjects createpermission/>
//     <Database server username usewinauth database/>
//     <VSS from until today/>
//   </ScriptCreator>
// Element names are matched exactly, attribute names without regard to case, Booleans exactly
// ("yes" only). No password is written; with Windows authentication the user name is written
// empty.
class ScriptCreator
{
public:
    // What LoadDocumentSettings found; a file with another root element reads as Loaded, with
    // nothing taken.
    using FileState = SettingsFileState;

    ScriptCreator();
    ~ScriptCreator();
    ScriptCreator(const ScriptCreator &) = delete;
    ScriptCreator &operator=(const ScriptCreator &) = delete;

    ScriptType OptionSelected() const { return m_optionSelected; }
    void SetOptionSelected(ScriptType value) { m_optionSelected = value; }
    // The other database's connection settings (compare scripts); owned by this object.
    const std::shared_ptr<KOVRASQL> &SQLConnection() const { return m_sqlConnection; }
    ScriptCreatorObjects &ObjectsToScript() { return m_objects; }
    const ScriptCreatorObjects &ObjectsToScript() const { return m_objects; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }
    // The time frame as texts in the form DateToSetting writes.
    const QString &VSSStart() const { return m_vssStart; }
    void SetVSSStart(const QString &value) { m_vssStart = value; }
    const QString &VSSEnd() const { return m_vssEnd; }
    void SetVSSEnd(const QString &value) { m_vssEnd = value; }
    bool VSSIsToday() const { return m_vssIsToday; }
    void SetVSSIsToday(bool value) { m_vssIsToday = value; }
    bool DropObjects() const { return m_dropObjects; }
    void SetDropObjects(bool value) { m_dropObjects = value; }
    bool CreatePermission() const { return m_createPermission; }
    void SetCreatePermission(bool value) { m_createPermission = value; }

    // Reads the file into this object and its SQLConnection. A read failure of an existing file
    // throws KovraError.
    FileState LoadDocumentSettings(const QString &FileName);
    // Replaces the file with this object's settings, written to a temporary file and renamed.
    // Answers false, and writes nothing, when the file exists and is not XML. Write failures throw
    // KovraError.
    bool SaveDocumentSettings(const QString &FileName) const;

    // The settings file of a project: "<project>_scripts.xml" in the user's side-file folder, the
    // project name made a plain file name first.
    static QString SettingsFilePath(const QString &userFolder, const QString &projectName);
    // The project name with every character a file name should not hold replaced by "_".
    static QString SafeFileNamePart(const QString &name);
    // The time-frame texts of the file: "yyyy.MM.dd HH:mm:ss", independent of the locale.
    static QString DateToSetting(const QDateTime &when);
    // Reads that form, ISO 8601 and the locale's date-and-time text; invalid otherwise.
    static QDateTime DateFromSetting(const QString &text);

private:
    ScriptType m_optionSelected = ScriptType::None;
    QString m_fileName;
    bool m_dropObjects = false;
    bool m_createPermission = false;
    std::shared_ptr<KOVRASQL> m_sqlConnection;
    QString m_vssStart;
    QString m_vssEnd;
    bool m_vssIsToday = false;
    ScriptCreatorObjects m_objects;
};
