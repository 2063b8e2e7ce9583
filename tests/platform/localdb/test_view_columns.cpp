#include "LocalDbFixture.h"

using namespace localdb;

namespace {

struct ViewCase
{
    const char *title;
    const char *create;
    std::initializer_list<const char *> columns; // "name type length nullable", in colid order
};

const ViewCase kViewCases[] = {
    {"columns and aliases",
     "CREATE VIEW v AS SELECT id, customer AS who FROM Orders",
     {"id int 4 0", "who nvarchar 80 0"}},
    {"column list of the view",
     "CREATE VIEW v (x, y) AS SELECT id, total FROM dbo.Orders o",
     {"x int 4 0", "y money 8 1"}},
    {"star", "CREATE VIEW v AS SELECT * FROM Orders", {"id int 4 0", "customer nvarchar 80 0", "total money 8 1"}},
    {"through another view", "CREATE VIEW v AS SELECT who FROM Base", {"who nvarchar 80 0"}},
    {"an expression leaves the view without columns", "CREATE VIEW v AS SELECT id, id + 1 AS n FROM Orders", {}},
    {"a missing table leaves the view without columns", "CREATE VIEW v AS SELECT a FROM Missing", {}},
};

class ViewColumns : public LocalDbFixture, public ::testing::WithParamInterface<ViewCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Orders (id int NOT NULL, customer nvarchar(40) NOT NULL, total money NULL)"));
        run(QStringLiteral("CREATE VIEW Base AS SELECT customer AS who FROM Orders"));
    }
};

} // namespace

TEST_P(ViewColumns, FillSyscolumnsWhereTheQueryResolves)
{
    const ViewCase &c = GetParam();
    run(QString::fromUtf8(c.create));
    QStringList expected;
    for (const char *column : c.columns)
        expected << QString::fromUtf8(column);
    QStringList actual;
    for (const QStringList &row :
         texts(rows(QStringLiteral("SELECT c.name, t.name, c.length, c.isnullable FROM syscolumns c JOIN systypes t ON "
                                   "t.xusertype = c.xusertype WHERE c.id = OBJECT_ID('v') ORDER BY c.colid"))))
        actual << row.join(u' ');
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewColumns, ::testing::ValuesIn(kViewCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, DateAndTimeParametersFillSyscolumns)
{
    run(QStringLiteral("CREATE PROCEDURE p @d date, @t time(3), @x datetime2 = NULL OUTPUT, @o datetimeoffset AS "
                       "SELECT @d"));
    EXPECT_EQ(
        texts(rows(QStringLiteral("SELECT c.name, t.name, c.xscale, c.isoutparam FROM syscolumns c JOIN systypes t "
                                  "ON t.xusertype = c.xusertype WHERE c.id = OBJECT_ID('p') ORDER BY c.colid"))),
        (QList<QStringList>{{"@d", "date", "0", "0"},
                            {"@t", "time", "3", "0"},
                            {"@x", "datetime2", "7", "1"},
                            {"@o", "datetimeoffset", "7", "0"}}));
}
