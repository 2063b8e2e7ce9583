#include "ObjectModelFixture.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "support/QtPrinters.h"

#include <QFile>

// Everything the database object gives the tree for one project that holds every state an object
// can be in: each node of every level (key, text, tooltip, icon, tag), each object's refreshed
// node and description, the deleted objects, the events raised and the messages shown. Compared
// with the dump kept beside the test, so that a change in how the model reads its data cannot
// change what the user sees. A differing dump is written to the build folder for inspection.
class TreeDump : public ObjectModelFixture
{
protected:
    // Object ids differ from database to database: the dump names them.
    QString named(QString text) const
    {
        for (auto it = m_ids.begin(); it != m_ids.end(); ++it)
            text.replace(it.value(), QLatin1Char('#') + it.key());
        return text;
    }

    QString create(const QString &name, const QString &text)
    {
        exec(text);
        const QString id = idOf(name);
        m_ids.insert(name, id);
        return id;
    }

    void line(const QString &indent, const KOVRADBTItem &node)
    {
        m_dump << named(indent + node.Key() + QStringLiteral(" | ") + node.Text() + QStringLiteral(" | ") +
                        node.ToolTipText() + QStringLiteral(" | ") + node.ImageName() + QStringLiteral(" | ") +
                        node.Tag() + QStringLiteral(" | ") + node.KeyChanged() +
                        (node.RemoveItem() ? QStringLiteral(" | remove") : QString()) +
                        (node.AutoExpand() ? QStringLiteral(" | expand") : QString()));
    }

    void walk(const KOVRADBTItems &nodes, int depth)
    {
        const QString indent(depth * 2, QLatin1Char(' '));
        for (const auto &node : nodes) {
            line(indent, *node);
            const bool expandable =
                node->Children().Count() == 1 && node->Children().FirstChild()->Tag() == QLatin1String("temp");
            if (expandable && depth < 3)
                walk(m_db->GetItemInfo(node->Tag(), node->Key()), depth + 1);
            if (auto object =
                    std::dynamic_pointer_cast<KOVRAVersionedItem>(depth > 0 && node->Key().startsWith(QLatin1Char('I'))
                                                                      ? m_db->GetObject(node->Tag(), node->Key(), false)
                                                                      : nullptr)) {
                m_dump << named(indent + QStringLiteral("  description: ") + object->Description());
                OperationNotices notices;
                line(indent + QStringLiteral("  refreshed: "), *m_db->RefreshItem(node->Tag(), node->Key(), notices));
                for (const OperationNotice &notice : notices)
                    m_dump << named(indent + QStringLiteral("  told: ") + notice.text);
            }
        }
    }

    QMap<QString, QString> m_ids;
    QStringList m_dump;
};

TEST_F(TreeDump, EveryNodeTooltipEventAndMessageStaysAsRecorded)
{
    const QString p1 = create(QStringLiteral("P1"), QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    const QString p2 = create(QStringLiteral("P2"), QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 2"));
    create(QStringLiteral("P3"), QStringLiteral("CREATE PROCEDURE dbo.P3 AS SELECT 3"));
    const QString p4 = create(QStringLiteral("P4"), QStringLiteral("CREATE PROCEDURE dbo.P4 AS SELECT 4"));
    const QString p5 = create(QStringLiteral("P5"), QStringLiteral("CREATE PROCEDURE dbo.P5 AS SELECT 5"));
    const QString v1 = create(QStringLiteral("V1"), QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    const QString f1 =
        create(QStringLiteral("F1"), QStringLiteral("CREATE FUNCTION dbo.F1 () RETURNS INT AS BEGIN RETURN 1 END"));
    create(QStringLiteral("T1"), QStringLiteral("CREATE TABLE dbo.T1 (id int NOT NULL, note nvarchar(20) NULL)"));
    const QString tr1 =
        create(QStringLiteral("TR1"), QStringLiteral("CREATE TRIGGER dbo.TR1 ON dbo.T1 FOR INSERT AS SELECT 1"));

    addItem(p1 + ".sp", QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    addItem(p1 + ".sp.desc", QStringLiteral("Orders of the day\r\nsecond line"));
    addItem(p2 + ".sp", QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 2"));
    addItem(p2 + ".sp.desc", QStringLiteral("Held by Ben"));
    benChecksOut(p2 + ".sp");
    addItem(p4 + ".sp", QStringLiteral("CREATE PROCEDURE dbo.P4 AS SELECT 4"));
    addItem(p4 + ".sp.desc", QStringLiteral("   "));
    ASSERT_TRUE(m_vss->CheckOut(p4 + ".sp"));
    addItem(p5 + ".sp", QStringLiteral("CREATE PROCEDURE dbo.P5 AS SELECT 5"));
    addItem(p5 + ".sp.desc", QStringLiteral("Being rewritten"));
    ASSERT_TRUE(m_vss->CheckOut(p5 + ".sp.desc"));
    // Only in the store: one as stored, one checked out by anna whose working copy names another
    // object, one held by Ben, and a deleted one.
    m_ids.insert(QStringLiteral("Gone1"), QStringLiteral("900000001"));
    addItem("900000001.sp", QStringLiteral("CREATE PROCEDURE dbo.Gone1 AS SELECT 1"));
    addItem("900000001.sp.desc", QStringLiteral("Dropped last week"));
    addItem("900000002.sp", QStringLiteral("CREATE PROCEDURE dbo.Gone2 AS SELECT 2"));
    ASSERT_TRUE(m_vss->CheckOut("900000002.sp"));
    ASSERT_TRUE(m_vss->CheckIn("900000002.sp"));
    ASSERT_TRUE(m_vss->CheckOut("900000002.sp"));
    {
        QFile edited(working("900000002.sp"));
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("CREATE PROCEDURE dbo.Gone2Edited AS SELECT 2");
    }
    addItem("900000003.sp", QStringLiteral("CREATE PROCEDURE [dbo].[Gone 3] AS SELECT 3"));
    benChecksOut("900000003.sp");
    addItem("900000004.sp", QStringLiteral("CREATE PROCEDURE dbo.Gone4 AS SELECT 4"));
    addItem("900000004.sp.desc", QStringLiteral("Deleted with its description"));
    ASSERT_NO_THROW(m_vss->RemoveItem("900000004.sp"));
    addItem(v1 + ".vw", QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    addItem(v1 + ".vw.desc", QStringLiteral("The one view"));
    addItem(f1 + ".udf", QStringLiteral("CREATE FUNCTION dbo.F1 () RETURNS INT AS BEGIN RETURN 1 END"));
    addItem(tr1 + ".trg", QStringLiteral("CREATE TRIGGER dbo.TR1 ON dbo.T1 FOR INSERT AS SELECT 1"));
    addItem(tr1 + ".trg.desc", QStringLiteral("Fires on insert"));
    m_events.events.clear();
    m_ui->clear();

    for (const bool owners : {false, true}) {
        m_db->SetShowOwnerNameInName(owners);
        m_dump << QStringLiteral("== tree, owners in names: %1").arg(owners);
        walk(m_db->GetItemInfo(QStringLiteral("Start")), 0);
    }
    m_dump << QStringLiteral("== deleted");
    OperationNotices notices;
    for (const auto &list : m_db->GetObjectsForUndeleteing(QString(), notices))
        if (list)
            for (const auto &node : *list)
                line(QStringLiteral("  "), *node);
    for (const OperationNotice &notice : std::as_const(notices))
        m_dump << named(QStringLiteral("  told: ") + notice.text);
    m_dump << QStringLiteral("== events");
    for (const QString &event : std::as_const(m_events.events))
        m_dump << named(event);
    m_dump << QStringLiteral("== messages");
    for (const auto &shown : m_ui->shown)
        m_dump << named(shown.kind + QStringLiteral(" | ") + shown.title + QStringLiteral(" | ") + shown.text);

    const QString actual = m_dump.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QFile expectedFile(QStringLiteral(KOVRA_TREE_DUMP));
    const QString expected =
        expectedFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(expectedFile.readAll()) : QString();
    if (actual != expected) {
        QFile out(QStringLiteral("tree_dump.actual.txt"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(actual.toUtf8());
    }
    EXPECT_EQ(actual.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
}
