#pragma once

#include "core/docgen/DocGenModule.h"
#include "core/docgen/DocGenObject.h"
#include "core/docgen/DocGenScanner.h"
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

// Four kinds as the database object lists them, functions left empty.
inline QList<DocGenKind> sampleKinds()
{
    const auto getOrders = docObject(
        QStringLiteral("GetOrders"), QStringLiteral("dbo"), QStringLiteral("Stored Procedure"),
        QStringLiteral("Parameters"),
        {{QStringLiteral("@id"), QStringLiteral("int")}, {QStringLiteral("@from <date>"), QStringLiteral("datetime")}},
        QStringLiteral("Lists the orders\r\nof one customer."));
    const auto tricky = docObject(QStringLiteral("Tom & <Jerry> \"x\""), QStringLiteral("sales"));
    const auto customers = docObject(QStringLiteral("vwCustomers"), QStringLiteral("dbo"), QStringLiteral("View"),
                                     QStringLiteral("Fields"),
                                     {{QStringLiteral("CustomerID"), QStringLiteral("int")},
                                      {QStringLiteral("Name"), QStringLiteral("nvarchar(40)")}},
                                     QStringLiteral("All customers"));
    const auto trigger = docObject(QStringLiteral("trOrderInsert"), QStringLiteral("dbo"), QStringLiteral("Trigger"),
                                   QStringLiteral("Type"), {{QStringLiteral("INSERT"), QString()}});
    return {
        {QStringLiteral("StoredProcedures"),
         QStringLiteral("Stored Procedures"),
         QStringLiteral("Stored Procedures"),
         {getOrders, tricky}},
        {QStringLiteral("UserDefinedFunctions"),
         QStringLiteral("User Defined Functions"),
         QStringLiteral("User Defined Functions"),
         {}},
        {QStringLiteral("Views"), QStringLiteral("Views"), QStringLiteral("Views"), {customers}},
        {QStringLiteral("Triggers"), QStringLiteral("Triggers"), QStringLiteral("Triggers"), {trigger}},
    };
}

// A module of two files (one outside the module path) whose references come from in-memory texts.
struct SampleModule
{
    SampleModule()
    {
        module.Name = QStringLiteral("Sales & Orders");
        module.Project = QStringLiteral("Shop");
        module.CreatedBy = QStringLiteral("anna");
        module.DevelopedBy = QStringLiteral("team A\r\nteam B");
        module.Description = QStringLiteral("Order entry");
        module.Path = QStringLiteral("/src/sales/");
        const DocGenScanner scanner(kinds);
        const QString texts[] = {
            QStringLiteral(
                "exec GetOrders 5\nselect * from [dbo].[vwCustomers] where a < b -- and a long tail of text\n"
                "-- GetOrders( is no reference\n"),
            QStringLiteral("nothing here"),
        };
        const QString names[] = {QStringLiteral("/src/sales/ui/orders.sql"), QStringLiteral("/src/common/util.sql")};
        used.resize(kinds.size());
        for (int i = 0; i < 2; ++i) {
            DocGenFile &file = module.Files().Add(names[i]);
            const auto matches = scanner.FindInText(texts[i]);
            scanner.Record(file, texts[i], matches);
            for (const auto &m : matches) {
                const auto &object = scanner.Objects()[m.ObjectOrder];
                const int kind = object == kinds[0].Objects[0] ? 0 : 2;
                if (!used[kind].contains(object))
                    used[kind] << object;
            }
        }
    }
    QList<DocGenKind> kinds = sampleKinds();
    DocGenModule module;
    DocGenUsedObjects used;
};
