#pragma once

// A generated version store for the benchmarks: users "dev" (password "d") and "other" ("o"), and
// the project "$/Db" into which files are added as "other".

#include "core/common/modFSO.h"
#include "platform/base/PasswordHash.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssItem.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QDir>
#include <QFile>

class BenchStore
{
public:
    // Creates the store in folder; scratch is a folder for the files being added.
    BenchStore(const QString &folder, const QString &scratch)
        : m_ini(VssStoreAdmin::Create(folder, QStringLiteral("Admin"), QStringLiteral("a"), false,
                                      PasswordHash::Cost::Minimal)),
          m_scratch(scratch)
    {
        VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), QStringLiteral("a"));
        admin.AddUser(QStringLiteral("dev"), QStringLiteral("d"), false, PasswordHash::Cost::Minimal);
        admin.AddUser(QStringLiteral("other"), QStringLiteral("o"), false, PasswordHash::Cost::Minimal);
        m_db.Open(m_ini, QStringLiteral("other"), QStringLiteral("o"));
        m_project = m_db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Db"), QString());
        QDir().mkpath(m_scratch);
    }

    // Adds a file to $/Db as "other", checked out by "other" when asked.
    void add(const QString &name, const QString &text, bool checkOut)
    {
        const QString file = m_scratch + QLatin1Char('/') + name;
        WriteNewTextFile(file, text);
        VssItem item = m_project.Add(file, QString());
        if (checkOut)
            item.Checkout(QString(), file);
        QFile::remove(file);
    }

    const QString &ini() const { return m_ini; }

private:
    QString m_ini;
    QString m_scratch;
    VssDatabase m_db;
    VssItem m_project;
};
