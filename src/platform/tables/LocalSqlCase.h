// UPPER and LOWER of the local SQL dialect: the old engine's language driver folded every letter of
// Windows-1252, so "città" finds "CITTÀ NUOVA"; SQLite's own functions fold A-Z only.
#pragma once

struct sqlite3;

namespace bpx::tables {

// Puts upper() and lower() folding every Windows-1252 letter in place of SQLite's on the connection.
void registerCp1252Case(sqlite3 *db);

} // namespace bpx::tables
