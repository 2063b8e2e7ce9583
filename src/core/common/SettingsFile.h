#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The per-user XML settings files of the generators: read whole through the DOM, never replaced
// while they hold text that does not parse (the user's choices may still be recoverable from it),
// written whole (a failed write leaves the old file as it was).

// What reading a settings file found.
enum class SettingsFileState {
    Missing,     // no file: nothing changed
    NotSettings, // the root element is not the one asked for: nothing taken
    Unreadable,  // the file exists but its text does not parse: nothing changed, and saving keeps the file
    Loaded,      // parsed, with the root element asked for
};

struct SettingsFileRead
{
    SettingsFileState state = SettingsFileState::Missing;
    QDomDocument document; // the parsed file when Loaded
    QDomElement root() const { return document.documentElement(); }
};

// Reads the file at path and checks that its root element is named exactly rootName. A file the
// system refuses to read throws KovraError (number KovraError::kFileError).
SettingsFileRead ReadSettingsFile(const QString &path, const QString &rootName);

// Replaces the file's whole content with text (UTF-8, no byte-order mark), on the disk before it
// returns. Answers false, and writes nothing, when the file exists and does not parse. A refusal of
// the file system throws KovraError.
bool WriteSettingsFile(const QString &path, const QString &text);
