#include "BatchCases.h"

#include "LocalDbFixture.h"

using namespace localdb;

void summarizeResultSet(const ResultItem &item, QStringList &out)
{
    QStringList names;
    for (const Column &c : item.columns)
        names << c.name;
    out << QStringLiteral("cols ") + names.join(u',');
    for (const QVariantList &row : item.rows)
        out << QStringLiteral("row ") + texts(row).join(u',');
}

QStringList summary(const BatchResult &result)
{
    QStringList out;
    for (const ResultItem &item : result.items) {
        switch (item.kind) {
        case ResultItem::ResultSet:
            summarizeResultSet(item, out);
            break;
        case ResultItem::RowCount:
            out << QStringLiteral("(%1 rows)").arg(item.rowsAffected);
            break;
        case ResultItem::Message:
            out << QStringLiteral("msg %1/%2: %3")
                       .arg(item.message.number)
                       .arg(item.message.severity)
                       .arg(item.message.text);
            break;
        }
    }
    return out;
}

void expectOutcome(Session &session, const QueryCase &c)
{
    QStringList expected;
    for (const char *item : c.items)
        expected << QString::fromUtf8(item);
    try {
        const BatchResult r = session.execute(QString::fromUtf8(c.batch));
        EXPECT_EQ(c.error, 0) << "the batch did not fail";
        EXPECT_EQ(summary(r), expected);
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, c.error) << e.what();
        EXPECT_EQ(e.message().line, c.errorLine);
        EXPECT_EQ(e.message().text, QString::fromUtf8(c.errorText));
        EXPECT_EQ(e.message().procedure, QString::fromUtf8(c.procedure));
        EXPECT_EQ(summary(e.partial()), expected);
    }
}
