// The SQL dialect of the product's old local engine, translated into SQLite's. Tables are named by their
// file names in double quotes ("PNOTA.DB", "dir\FILE.DB", relative to the query's folder); dates inside
// statements are written month first ('12/31/2001'); CAST(x AS CHARACTER(n)), EXTRACT(YEAR FROM d),
// SUBSTRING(x FROM a FOR b), TRIM(BOTH c FROM x) and DESCENDING/ASCENDING are the old engine's spellings.
// The statement is parsed (LocalSqlParser.h) and written again for SQLite knowing the type of every
// field, so that a quoted month-first date becomes a stored date only where it meets a date, and "+"
// joins texts where an operand is a text.
#pragma once
#include "platform/tables/LocalSqlParser.h"
#include "platform/tables/Table.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bpx::tables {

using LocalSqlError = sql::LocalSqlError;

// Table file names the statement refers to, as written, each once (compared without regard to case).
// Throws LocalSqlError when the statement is refused or cannot be read.
std::vector<std::string> localSqlTables(const std::string &statement);

// A table as the translation sees it: the SQLite name of its records (e.g. "t0.data") and its fields.
struct LocalSqlTable {
    std::string ref;
    std::vector<FieldDef> fields;
};

struct LocalSqlTranslation {
    std::string sql;
    std::vector<std::string> columns;                 // the answer's column names
    std::vector<std::optional<FieldType>> types;      // known types of the answer's columns
};

// The statement in SQLite's dialect; table gives, for a table file name as written, its records and
// fields. Throws LocalSqlError for a refused statement, a syntax error, a field no table has, or a
// text compared with a date that is no month-first date.
LocalSqlTranslation translateLocalSql(const std::string &statement,
                                      const std::function<LocalSqlTable(const std::string &fileName)> &table);

// True when a double-quoted name is a table file rather than a field.
bool isTableFileName(const std::string &quotedName);

} // namespace bpx::tables
