// The SQL dialect of the product's old local engine, translated into SQLite's. Tables are named by their
// file names in double quotes ("PNOTA.DB", "dir\FILE.DB", relative to the query's folder); dates inside
// statements are written month first ('12/31/2001'); CAST(x AS CHARACTER(n)), EXTRACT(YEAR FROM d),
// SUBSTRING(x FROM a FOR b), TRIM(BOTH c FROM x) and DESCENDING/ASCENDING are the old engine's spellings.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bpx::tables {

// Table file names the statement refers to, as written, each once (compared without regard to case).
std::vector<std::string> localSqlTables(const std::string &statement);

// The statement in SQLite's dialect. tableRef gives, for a table file name as written, the SQLite name
// of its records (e.g. "t0.data"); the file name stays usable as the correlation name ("PNOTA.DB".Campo).
std::string translateLocalSql(const std::string &statement,
                              const std::function<std::string(const std::string &fileName)> &tableRef);

// True when a double-quoted name is a table file rather than a field.
bool isTableFileName(const std::string &quotedName);

} // namespace bpx::tables
