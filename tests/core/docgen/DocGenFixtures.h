#pragma once

#include "core/docgen/DocGenObject.h"
#include "core/docgen/DocGenStepSink.h"

#include <QStringList>

// Records a run's step reports as "next", "max n" and "progress n".
struct RecordingSink : DocGenStepSink
{
    void NextStep() override { calls << QStringLiteral("next"); }
    void SetDocStepMax(qint32 m) override { calls << QStringLiteral("max %1").arg(m); }
    void SetDocStepProgress(qint32 p, const QString &) override { calls << QStringLiteral("progress %1").arg(p); }
    bool Cancelled() const override { return cancel; }
    QStringList calls;
    bool cancel = false;
};

inline DocGenObjectPtr docObject(const QString &name, const QString &owner = QStringLiteral("dbo"),
                                 const QString &displayName = QStringLiteral("Stored Procedure"),
                                 const QString &middleName = QStringLiteral("Parameters"),
                                 const QList<DocGenField> &fields = {}, const QString &description = {})
{
    auto o = std::make_shared<DocGenObject>();
    o->Name = name;
    o->Owner = owner;
    o->ObjectDisplayName = displayName;
    o->DocumentMiddleName = middleName;
    o->Fields = fields;
    o->Description = description;
    o->DetailsLoaded = true;
    return o;
}
