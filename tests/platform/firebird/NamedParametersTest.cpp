// Named parameters: which colons are parameters and which belong to literals, identifiers, comments or
// stored code, and how the statement reads once they become positional markers.
#include "platform/firebird/NamedParameters.h"

#include <gtest/gtest.h>

using bpx::firebird::parseNamedParameters;

namespace {

// One statement to rewrite. expectedSql is the text with each parameter replaced by "?", and
// expectedNames lists one name per marker in order of appearance. A repeated name therefore
// appears once per use, and RepeatedName shows that the names come back upper-cased ("Codice"
// becomes "CODICE").
struct Case {
    const char *label;
    const char *statement;
    const char *expectedSql;
    std::vector<std::string> expectedNames;
};

class NamedParametersTest : public ::testing::TestWithParam<Case> {};

TEST_P(NamedParametersTest, BecomePositionalMarkers) {
    const Case &c = GetParam();
    // parseNamedParameters returns both results at once: the rewritten text in sql and the names
    // in parameters. The two are compared separately so that a failure shows which one is wrong.
    const auto parsed = parseNamedParameters(c.statement);
    EXPECT_EQ(parsed.sql, c.expectedSql);
    EXPECT_EQ(parsed.parameters, c.expectedNames);
}

// The label becomes the test name, so each label must be unique and a valid identifier. In Trigger
// and Procedure the whole statement comes back unchanged with no names, because ":X" in stored
// code is left alone. ExecuteBlock shows the split: the ":P" in the parameter list before AS
// becomes "?", while the ":P" in the body stays.
INSTANTIATE_TEST_SUITE_P(
    Statements, NamedParametersTest,
    ::testing::Values(
        Case{"Simple", "SELECT * FROM TABX WHERE NOME = :NOME", "SELECT * FROM TABX WHERE NOME = ?", {"NOME"}},
        Case{"RepeatedName", "SELECT * FROM T WHERE A = :Codice OR B = :CODICE", "SELECT * FROM T WHERE A = ? OR B = ?",
             {"CODICE", "CODICE"}},
        Case{"SeveralLines", "UPDATE T SET A=:A,\nB=:B_2 WHERE C=:A", "UPDATE T SET A=?,\nB=? WHERE C=?", {"A", "B_2", "A"}},
        Case{"ColonInLiteral", "SELECT ':NONE' FROM T WHERE X = :X", "SELECT ':NONE' FROM T WHERE X = ?", {"X"}},
        Case{"DoubledQuote", "SELECT 'l''ora :12' FROM T WHERE X=:X", "SELECT 'l''ora :12' FROM T WHERE X=?", {"X"}},
        Case{"QuotedIdentifier", "SELECT \"A:B\" FROM T WHERE C = :C", "SELECT \"A:B\" FROM T WHERE C = ?", {"C"}},
        Case{"Comments", "-- :X\nSELECT :Y FROM T /* :Z */", "-- :X\nSELECT ? FROM T /* :Z */", {"Y"}},
        Case{"QLiteral", "SELECT Q'{a:b}' FROM T WHERE X = :X", "SELECT Q'{a:b}' FROM T WHERE X = ?", {"X"}},
        Case{"TimeLiteral", "SELECT CAST('12:30:00' AS TIME) FROM RDB$DATABASE", "SELECT CAST('12:30:00' AS TIME) FROM RDB$DATABASE", {}},
        Case{"Trigger", "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.A = :X; END",
             "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.A = :X; END", {}},
        Case{"Procedure", "create or alter procedure P (A INTEGER) AS BEGIN SUSPEND; END",
             "create or alter procedure P (A INTEGER) AS BEGIN SUSPEND; END", {}},
        Case{"ExecuteBlock", "EXECUTE BLOCK (P INTEGER = :P) AS DECLARE V INTEGER; BEGIN V = :P; END",
             "EXECUTE BLOCK (P INTEGER = ?) AS DECLARE V INTEGER; BEGIN V = :P; END", {"P"}},
        Case{"KeywordAsName", "SELECT A FROM T WHERE ALIAS = :ALIAS", "SELECT A FROM T WHERE ALIAS = ?", {"ALIAS"}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.label); });

} // namespace
