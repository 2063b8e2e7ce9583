// Queries whose answers used to come back wrong without any error: the default collation on values
// that are no table's columns.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kDefaultCollation[] = {
    {"DISTINCT and COUNT DISTINCT over written values ignore case",
     "SELECT UPPER(x) AS x FROM (SELECT DISTINCT x FROM (VALUES ('a'),('A')) v(x)) d\n"
     "SELECT COUNT(DISTINCT x) AS n FROM (VALUES ('a'),('A'),('b')) v(x)",
     {"cols x", "row A", "cols n", "row 2"}},
    {"GROUP BY over written values ignores case",
     "SELECT UPPER(x) AS x, COUNT(*) AS n FROM (VALUES ('a'),('A'),('b')) v(x) GROUP BY x ORDER BY 1",
     {"cols x,n", "row A,2", "row B,1"}},
    {"comparisons with columns built from literals ignore case",
     "SELECT COUNT(*) AS n FROM (VALUES ('a'),('A')) v(x) WHERE x = 'A'\n"
     "SELECT COUNT(*) AS n FROM (SELECT 'abc' AS x) d WHERE x = 'ABC'\n"
     ";WITH c AS (SELECT 'abc' AS x) SELECT COUNT(*) AS n FROM c WHERE x = 'ABC'\n"
     ";WITH c(x) AS (SELECT 'abc' + 'd') SELECT COUNT(*) AS n FROM c WHERE x = 'ABCD'",
     {"cols n", "row 2", "cols n", "row 1", "cols n", "row 1", "cols n", "row 1"}},
    {"a union of literals that differ in case is one row",
     "SELECT UPPER(u) AS u FROM (SELECT 'a' AS u UNION SELECT 'A') d", {"cols u", "row A"}},
    {"ORDER BY over written values sorts letters together whatever their case",
     "SELECT UPPER(x) AS x FROM (VALUES ('b'),('A'),('a'),('B')) v(x) ORDER BY v.x",
     {"cols x", "row A", "row A", "row B", "row B"}},
};

class ResultFidelity : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(ResultFidelity, AnswersAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DefaultCollation, ResultFidelity, ::testing::ValuesIn(kDefaultCollation),
                         [](const auto &info) { return testName(info.param.title); });

