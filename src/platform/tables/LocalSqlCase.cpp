// The statement's texts are UTF-8; the folding itself is the code page's (common/Cp1252). A value that
// is not text (a number, a date stored as its ISO text) folds as its text, as SQLite's functions do;
// NULL stays NULL.
#include "platform/tables/LocalSqlCase.h"

#include "common/Cp1252.h"
#include "platform/tables/TableSupport.h"

#include <string>

namespace bpx::tables {

namespace {

template <std::string (*Fold)(std::string_view)>
void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const std::string folded = Fold(std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerCp1252Case(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function(db, "upper", 1, flags, nullptr, &foldFunction<&upperCp1252>, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "lower", 1, flags, nullptr, &foldFunction<&lowerCp1252>, nullptr, nullptr) != SQLITE_OK)
        throw TableError(std::string("Impossibile preparare UPPER e LOWER della query: ") + sqlite3_errmsg(db));
}

} // namespace bpx::tables
