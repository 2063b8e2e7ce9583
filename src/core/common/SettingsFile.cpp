#include "core/common/SettingsFile.h"

#include "core/common/modFSO.h"

SettingsFileRead ReadSettingsFile(const QString &path, const QString &rootName)
{
    SettingsFileRead read;
    if (!FileExists(path))
        return read;
    if (!read.document.setContent(ReadTextFile(path, false)))
        read.state = SettingsFileState::Unreadable;
    else if (read.root().tagName() != rootName)
        read.state = SettingsFileState::NotSettings;
    else
        read.state = SettingsFileState::Loaded;
    if (read.state != SettingsFileState::Loaded)
        read.document = QDomDocument();
    return read;
}

bool WriteSettingsFile(const QString &path, const QString &text)
{
    if (FileExists(path) && ReadSettingsFile(path, QString()).state == SettingsFileState::Unreadable)
        return false;
    WriteNewTextFile(path, text);
    return true;
}
