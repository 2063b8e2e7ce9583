#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."

// Constructs this engine does not run answer 40517 naming them, never another error or a value;
// query hints that change no result are passed over.
const QueryCase kRefusedCases[] = {
    {"FOR JSON AUTO over joined tables",
     "SELECT i.id FROM Items i JOIN Items j ON j.id = i.id FOR JSON AUTO",
     {},
     40517,
     1,
     REFUSED("FOR JSON AUTO over more than one table")},
    {"FOR XML RAW", "SELECT STUFF((SELECT ',' + name FROM Items FOR XML RAW), 1, 1, '') AS list", {}, 40517, 1,
     REFUSED("FOR XML RAW")},
    {"JSON built-ins", "SELECT JSON_ARRAY(1, 2) AS j", {}, 40517, 1, REFUSED("the built-in function JSON_ARRAY")},
    {"OPENJSON WITH a decimal column",
     "SELECT * FROM OPENJSON('[1, 2]') WITH (a decimal(5,2) '$')",
     {},
     40517,
     1,
     REFUSED("OPENJSON WITH a decimal column")},
    {"PIVOT with an aggregate other than SUM, AVG, MIN, MAX and COUNT",
     "SELECT * FROM Items PIVOT (STDEV(id) FOR name IN ([a], [b])) p",
     {},
     40517,
     1,
     REFUSED("PIVOT with STDEV")},
    {"a numbered procedure", "CREATE PROCEDURE p;2 AS SELECT 2", {}, 40517, 1, REFUSED("numbered procedures")},
    {"hints that change no result",
     "SELECT COUNT(*) AS n FROM Items OPTION (RECOMPILE, MAXDOP 1)",
     {"cols n", "row 2"}},
};

class RefusedConstructs : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int PRIMARY KEY, name nvarchar(20))\nINSERT INTO Items VALUES (1, "
                           "'a'), (2, 'b')"));
    }
};

} // namespace

TEST_P(RefusedConstructs, AreNamed)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, RefusedConstructs, ::testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return testName(info.param.title); });
