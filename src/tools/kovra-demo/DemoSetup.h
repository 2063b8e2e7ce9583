#pragma once

#include <QString>
#include <QTextStream>

// Makes the demo project ready to open: the embedded database "KovraDemo" built from the demo
// script and filled with the sample rows of DemoData, a version store in the user's data folder whose project "$/KovraDemo" holds every
// programmable object of it, a working folder, and the project "KOVRA Demo" in the user's project
// list. Every step is skipped when its result is already there, so running it twice changes
// nothing. The store's only user is the login name with an empty password: the demo lives in the
// user's private data folder.
class DemoSetup
{
public:
    explicit DemoSetup(QTextStream &out) : m_out(out) {}

    // Returns the process exit code; errors are written to err.
    int run(QTextStream &err);

    static QString demoFolder();
    static QString projectName() { return QStringLiteral("KOVRA Demo"); }
    static QString databaseName() { return QStringLiteral("KovraDemo"); }

private:
    void createDatabase();
    QString createStore();
    void fillStore(const QString &iniFile);
    // False (and the list left alone) while the project list's file cannot be read.
    bool registerProject(const QString &iniFile);

    QTextStream &m_out;
};
