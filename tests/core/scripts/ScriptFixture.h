#pragma once

#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/objects/ObjectOperationsFixture.h"
#include "core/scripts/ScriptCreator.h"
#include "core/scripts/ScriptObjectSearch.h"
#include "core/scripts/ScriptSearchJob.h"
#include "core/scripts/ScriptStepList.h"
#include "platform/base/Clock.h"

// The object-model project ("Shop" in the embedded server, "$/Db" in the store) with a script
// generator run: its ScriptCreator and step list, and a fixed clock that the store stamps its
// versions with.
class ScriptFixture : public ObjectOperationsFixture
{
protected:
    void SetUp() override
    {
        auto clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        m_clock = clock.get();
        Clock::install(std::move(clock));
        ObjectOperationsFixture::SetUp();
    }
    void TearDown() override
    {
        ObjectOperationsFixture::TearDown();
        Clock::install(nullptr);
    }

    // The item of the kind (collection type) named name, as a fresh reload finds it.
    std::shared_ptr<KOVRAVersionedItem> item(const QString &kind, const QString &name)
    {
        const auto collection = std::dynamic_pointer_cast<KOVRAVersionedCollection>(reloaded(kind));
        return collection ? collection->Item(idOf(name), false, true) : nullptr;
    }
    // Runs the CREATE text and stores it as the object's first version.
    std::shared_ptr<KOVRAVersionedItem> stored(const QString &kind, const QString &name, const QString &text)
    {
        exec(text);
        auto object = item(kind, name);
        if (!object || !object->SyncAdd(SyncLocation::VersionStore))
            ADD_FAILURE() << "could not store " << name.toStdString();
        m_ui->clear();
        return object;
    }
    // Checks a new text of the object in (a new version), at the clock's time.
    void changed(const std::shared_ptr<KOVRAVersionedItem> &object, const QString &text)
    {
        ASSERT_TRUE(object->CheckOut());
        ASSERT_TRUE(object->CheckIn(text, QStringLiteral("change"))) << m_ui->lastMessage().text.toStdString();
        m_ui->clear();
    }
    // Spoils the object's stored text; what the store says when it is read, as a notice.
    OperationNotice spoiled(const std::shared_ptr<KOVRAVersionedItem> &object)
    {
        return spoiledText(object->ScriptItemName());
    }
    // The search job run here on the project's logins; the user is told nothing on the way.
    ScriptSearchJob::Result runSearchJob(ScriptType type, const ScriptTimeFrame &frame,
                                         const OtherDatabaseLogin &other = OtherDatabaseLogin())
    {
        m_ui->clear();
        const MessagesRefused refused(*m_ui);
        JobContext context(std::make_shared<JobShared>(nullptr, 0));
        return ScriptSearchJob::Run(context, {type, frame, other, OwnObjectModel::LoginsOf(*m_db)});
    }
    QDateTime at(int day, int hour, int minute = 0, int second = 0) const
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
    }
    // (name, action) of each entry, in list order.
    QStringList entries() const
    {
        QStringList out;
        for (const auto &e : m_creator.ObjectsToScript())
            out << QStringLiteral("%1 %2").arg(e->ScriptObject()->Name()).arg(int(e->Action()));
        return out;
    }
    QStringList stepTexts() const
    {
        QStringList out;
        for (int row = 0; row < m_steps.rowCount(); ++row)
            out << m_steps.StepText(row);
        return out;
    }

    FixedClock *m_clock = nullptr;
    ScriptCreator m_creator;
    ScriptStepList m_steps;
};
