#pragma once

#include <QString>

// The "srcsafe.ini" file the user picks: it names the store's data file (a plain file name beside
// the ini file) and the store's identity. Lines are "Key = Value"; ";" starts a comment.
class StoreIni
{
public:
    static constexpr const char *kFileName = "srcsafe.ini";

    // Throws kIniUnreadable when the file is missing or unreadable, kNotAStore when it names no
    // data file or names one outside its own folder.
    static StoreIni read(const QString &iniPath);
    // Writes a new ini file; fails when one exists already.
    static void write(const QString &iniPath, const QString &dataFile, const QString &storeId);

    const QString &dataFilePath() const { return m_dataFilePath; }
    const QString &storeId() const { return m_storeId; }

private:
    QString m_dataFilePath;
    QString m_storeId;
};
