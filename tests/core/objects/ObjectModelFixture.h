#pragma once

#include "core/common/OperationNotice.h"
#include "core/connections/KOVRASQL.h"
#include "core/database/KOVRADatabase.h"
#include "core/database/KOVRADatabaseEvents.h"
#include "core/projects/KOVRAProject.h"
#include "platform/dataaccess/Recordset.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"

#include "core/connections/VssConnectionFixture.h"

#include <functional>
#include <utility>

// Records the database object's progress events as texts ("R StoredProcedures 2/8",
// "A Views 1/2", "C Triggers") and cancels where a test asks it to.
class EventRecorder : public KOVRADatabaseEvents
{
public:
    void RetrieveStatusChange(const QString &type, const QString &, qint32 current, qint32 total, bool &Cancel) override
    {
        record(QStringLiteral("R %1 %2/%3").arg(type).arg(current).arg(total), Cancel);
    }
    void AddingStatusChange(const QString &type, const QString &, qint32 current, qint32 total, bool &Cancel) override
    {
        record(QStringLiteral("A %1 %2/%3").arg(type).arg(current).arg(total), Cancel);
    }
    void CompletedCurrentStatus(const QString &type, const QString &) override
    {
        events << QStringLiteral("C ") + type;
    }

    QStringList events;
    QString cancelAt;                             // the event text at which to cancel
    std::function<void(const QString &)> onEvent; // runs inside the event, before the cancel

private:
    void record(const QString &text, bool &Cancel)
    {
        events << text;
        if (onEvent)
            onEvent(text);
        if (text == cancelAt)
            Cancel = true;
    }
};

// A project on a private embedded database "Shop" (Windows authentication, so objects belong to
// dbo) and the version-store project "$/Db" opened as anna, made current in a database object
// with a temporary registry, listened to by an EventRecorder.
class ObjectModelFixture : public VssConnectionFixture
{
protected:
    void SetUp() override
    {
        VssConnectionFixture::SetUp();
        ASSERT_TRUE(m_data.isValid());
        localdb::createInstanceIfMissing(QStringLiteral("(localdb)"));
        localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Shop"));
        m_sql = std::make_shared<KOVRASQL>();
        ASSERT_NO_THROW(m_sql->OpenConnection({.server = QStringLiteral("(localdb)"),
                                               .database = QStringLiteral("Shop"),
                                               .authentication = SQLAuthentication::Windows}));
        m_project = std::make_shared<KOVRAProject>();
        m_project->SetName(QStringLiteral("Shop"));
        m_project->SetSQL(m_sql);
        m_project->SetVSS(m_vss);
        m_db = std::make_unique<KOVRADatabase>(std::make_shared<RegistryFile>(m_dir.filePath("registry.json")),
                                               std::make_shared<MemorySecretStore>(), m_dir.filePath("user"));
        m_db->SetProject(m_project);
        m_db->AddEventListener(&m_events);
        m_ui->clear();
    }
    void TearDown() override
    {
        if (m_db)
            m_db->RemoveEventListener(&m_events);
    }

    void exec(const QString &sql) { m_sql->ExecuteSQL(sql); }
    // The object's working file, with nothing to tell on the way.
    template <typename Object> static QString workingFileOf(Object &object)
    {
        OperationNotices notices;
        const QString path = object.FileName(notices);
        EXPECT_TRUE(notices.isEmpty());
        return path;
    }
    // The kind's collection reloaded from SQL Server and the store, with nothing to tell on the way.
    std::shared_ptr<KOVRAObjectCollection> reloaded(const QString &kind)
    {
        OperationNotices notices;
        auto collection = m_db->GetObjectObjects(kind, notices);
        for (const OperationNotice &notice : notices)
            ADD_FAILURE() << "the reload of " << kind.toStdString() << " met: " << notice.text.toStdString();
        return collection;
    }
    QString idOf(const QString &name) { return m_sql->GetObjectID(name, QStringLiteral("dbo")); }
    void addItem(const QString &name, const QString &text)
    {
        ASSERT_TRUE(m_vss->AddItem(name, text)) << name.toStdString();
    }
    bool storeHas(const QString &name) { return m_vss->ItemExists(name); }
    // A procedure created again under a new id whose store item cannot follow it there: an item
    // of the new id is in the store already, so the store refuses the rename a reload asks for.
    // Returns the old id and the new.
    std::pair<QString, QString> stageRefusedMove(const QString &name)
    {
        const QString text = QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1 AS one").arg(name);
        exec(text);
        const QString oldId = idOf(name);
        EXPECT_TRUE(m_vss->AddItem(oldId + QStringLiteral(".sp"), text));
        exec(QStringLiteral("DROP PROCEDURE dbo.") + name);
        exec(QStringLiteral("CREATE TABLE dbo.Filler_%1 (id int)").arg(name));
        exec(text);
        const QString newId = idOf(name);
        EXPECT_TRUE(m_vss->AddItem(newId + QStringLiteral(".sp"), text));
        return {oldId, newId};
    }
    // Ben checks the item out in his own working folder.
    void benChecksOut(const QString &name)
    {
        other(QStringLiteral("Ben"), kBenPassword).VSSItem(name).Checkout({}, workFile(QStringLiteral("ben-") + name));
    }
    static QStringList keys(const KOVRADBTItems &items)
    {
        QStringList out;
        for (const auto &i : items)
            out << i->Key();
        return out;
    }
    static QStringList texts(const KOVRADBTItems &items)
    {
        QStringList out;
        for (const auto &i : items)
            out << i->Text();
        return out;
    }

    ScopedDataHome m_data;
    std::shared_ptr<KOVRASQL> m_sql;
    std::shared_ptr<KOVRAProject> m_project;
    std::unique_ptr<KOVRADatabase> m_db;
    EventRecorder m_events;
};
