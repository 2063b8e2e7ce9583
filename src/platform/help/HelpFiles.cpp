#include "platform/help/HelpFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const char *const kTopics[] = {
    "Introduction.htm",
    "GettingStarted.htm",
    "GettingStarted_Firstly.htm",
    "GettingStarted_Step1.htm",
    "GettingStarted_Step2.htm",
    "GettingStarted_Step2.htm#ProjectDetails",
    "GettingStarted_Step2.htm#SQLServer",
    "GettingStarted_Step2.htm#SQLDB",
    "GettingStarted_Step2.htm#VSSDB",
    "GettingStarted_Step2.htm#VSSProject",
    "GettingStarted_Step2.htm#OpenProject",
    "GettingStarted_Step3.htm",
    "GettingStarted_Step4.htm",
    "GettingStarted_Step4.htm#Create",
    "GettingStarted_Step4.htm#Edit",
    "GettingStarted_Step5.htm",
    "GettingStarted_Step5.htm#ReadOnly",
    "GettingStarted_Step5.htm#Edit",
    "GettingStarted_Conclusion.htm",
    "ProjectManager.htm",
    "ProjectManager.htm#Browser",
    "ProjectManager.htm#Wizard",
    "TheIDE.htm",
    "Options.htm",
    "Options.htm#General",
    "Options.htm#View",
    "Options.htm#DefaultTexts",
    "Options.htm#Editor",
    "Options.htm#ChangesMade",
    "Options.htm#NewObjects",
    "Options.htm#EditingObjects",
    "Options.htm#ObjectPermissions",
    "Options.htm#Permissions",
    "DBT.htm",
    "TheEditor.htm",
    "Descriptions.htm",
    "Descriptions.htm#Edit",
    "Descriptions.htm#Save",
    "Permissions.htm",
    "Permissions.htm#Edit",
    "Permissions.htm#Icons",
    "Permissions.htm#Save",
    "ObjectMaint.htm",
    "ObjectMaint.htm#Editing",
    "ObjectMaint.htm#Renaming",
    "ObjectMaint.htm#Deleting",
    "ObjectMaint.htm#Undeleting",
    "ObjectMaint.htm#History",
    "ObjectMaint.htm#Rollback",
    "Synchronization.htm",
    "Synchronization.htm#ActionButtons",
    "Synchronization.htm#Apply",
    "Synchronization.htm#Example",
    "Synchronization.htm#Single",
    "Synchronization.htm#Grouped",
    "SQLQuery.htm",
    "Feedback.htm",
    "Manual.htm",
    "AutoDoc.htm",
    "AutoDoc.htm#Settings",
    "AutoDoc.htm#ModMan",
    "ScriptGenerator.htm",
    "ScriptGenerator.htm#VSS",
    "ScriptGenerator.htm#Compare",
    "ScriptGenerator.htm#Complete",
    "ScriptGenerator.htm#Custom",
    "ScriptGenerator.htm#Destination",
};
static_assert(std::size(kTopics) == 67);

QString &folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString HelpFiles::topicForContextId(int contextId)
{
    if (contextId < 1 || contextId > int(std::size(kTopics)))
        return QString();
    return QString::fromLatin1(kTopics[contextId - 1]);
}

void HelpFiles::setHelpFolderOverride(const QString &folder) { folderOverride() = folder; }

QString HelpFiles::helpFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // The pages installed beside the program; a program started from its build tree, which has
    // none, reads those of its source tree. Nothing else ever looks into a source or build tree.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir::cleanPath(QDir(programFolder).absoluteFilePath(QStringLiteral(KOVRA_DATA_FROM_BIN "/help")));
    const QString buildTree = QStringLiteral(KOVRA_BUILD_DIR);
    const bool inBuildTree = programFolder == buildTree || programFolder.startsWith(buildTree + QLatin1Char('/'));
    if (inBuildTree && !QFileInfo(installed).isDir())
        return QStringLiteral(KOVRA_SOURCE_HELP_DIR);
    return installed;
}

QString HelpFiles::helpFilePath() { return QDir(helpFolder()).filePath(QStringLiteral("KovraHelp.htm")); }
