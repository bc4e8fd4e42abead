// Local SQL over the tables of one folder. Each table file the statement names is attached read-only to
// an in-memory SQLite database (beyond SQLite's limit of attached files, copied into it instead), the
// statement is translated from the old dialect and its whole answer is read into memory, so no file
// stays locked while the answer is browsed. Columns that are date fields of a table come back as Date;
// computed dates (MAX(Data), ...) come back as the stored ISO text.
#include "platform/tables/LocalSqlDialect.h"
#include "platform/tables/TableSupport.h"

#include "common/Paths.h"

#include <map>

namespace bpx::tables {

using namespace detail;

namespace {

std::string fileUri(const std::string &path) {
    static const char *hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?mode=ro";
}

std::string firstWord(const std::string &sql) {
    size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
    size_t b = i;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) ++i;
    return upper(sql.substr(b, i - b));
}

} // namespace

struct LocalQuery::Impl {
    std::string folder;
    std::string sql;
    bool active = false;
    std::vector<std::string> names;
    std::vector<FieldType> types;
    std::vector<std::vector<Value>> rows;
    size_t pos = 0;

    [[noreturn]] void fail(const std::string &why) const {
        throw TableError("Errore nella query \"" + trim(sql) + "\": " + why);
    }

    void checkActive() const {
        if (!active) throw TableError("La query non è aperta");
    }

    size_t column(int i) const {
        checkActive();
        if (i < 0 || static_cast<size_t>(i) >= names.size())
            throw TableError("Colonna numero " + std::to_string(i) + " non presente nel risultato della query");
        return static_cast<size_t>(i);
    }

    const Value &at(int i) const {
        size_t c = column(i);
        static const Value empty;
        if (pos >= rows.size()) return empty;
        return rows[pos][c];
    }
};

LocalQuery::LocalQuery(std::string folder) : d(std::make_unique<Impl>()) { d->folder = std::move(folder); }

LocalQuery::~LocalQuery() = default;

void LocalQuery::setSql(const std::string &statement) {
    close();
    d->sql = statement;
}

void LocalQuery::open() {
    close();
    std::string kind = firstWord(d->sql);
    if (kind != "SELECT") d->fail("sono ammesse solo istruzioni SELECT");

    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                   SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) d->fail("impossibile preparare il motore SQL");
    sqlite3_busy_timeout(raw, 10000);
    auto exec = [&](const std::string &statement) {
        char *err = nullptr;
        if (sqlite3_exec(raw, statement.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(raw);
            sqlite3_free(err);
            d->fail(msg);
        }
    };
    auto attach = [&](const std::string &path, const std::string &alias) {
        sqlite3_stmt *st = nullptr;
        std::string sql = "ATTACH DATABASE ? AS " + alias;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) d->fail(sqlite3_errmsg(raw));
        std::string uri = fileUri(path);
        sqlite3_bind_text(st, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        int r = sqlite3_step(st);
        sqlite3_finalize(st);
        if (r != SQLITE_DONE) throw TableError("Impossibile leggere la tabella " + path + ": " + sqlite3_errmsg(raw));
    };
    // The old engine compares texts with LIKE case-sensitively.
    exec("PRAGMA case_sensitive_like = ON");

    std::map<std::string, std::string> refs;
    std::vector<std::string> tables = localSqlTables(d->sql);
    int limit = sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, -1);
    std::string base = resolvePath(normalizePath(d->folder));
    if (!base.empty() && !directoryExists(base)) throw TableError("Cartella non trovata: " + base);
    for (size_t i = 0; i < tables.size(); ++i) {
        std::string name = normalizePath(tables[i]);
        std::string path = resolvePath(!name.empty() && name[0] == '/' ? name : joinPath(base, name));
        checkTableFile(path);
        std::string alias = "t" + std::to_string(i);
        if (static_cast<int>(i) < limit - 1) {
            attach(path, alias);
            refs[upper(name)] = alias + ".data";
        } else {
            // More files than SQLite attaches at once: this one is copied into the query's own database.
            attach(path, "src");
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw, "SELECT sql FROM src.sqlite_master WHERE type = 'table' AND name = 'data'", -1,
                               &st, nullptr);
            std::string create;
            if (st && sqlite3_step(st) == SQLITE_ROW)
                create = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            const std::string head = "CREATE TABLE data";
            if (create.compare(0, head.size(), head) != 0) throwParadox(path);
            exec("CREATE TABLE main." + alias + create.substr(head.size()));
            exec("INSERT INTO main." + alias + " SELECT * FROM src.data");
            exec("DETACH DATABASE src");
            refs[upper(name)] = "main." + alias;
        }
    }
    std::string translated = translateLocalSql(d->sql, [&](const std::string &fileName) {
        return refs.at(upper(normalizePath(fileName)));
    });

    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(raw, translated.c_str(), -1, &st, &tail) != SQLITE_OK) d->fail(sqlite3_errmsg(raw));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(st, &sqlite3_finalize);
    if (!st) d->fail("istruzione vuota");
    for (const char *p = tail; p && *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') d->fail("una sola istruzione per volta");
    if (!sqlite3_stmt_readonly(st)) d->fail("sono ammesse solo istruzioni SELECT");

    int n = sqlite3_column_count(st);
    std::vector<std::string> names;
    std::vector<FieldType> types(static_cast<size_t>(n), FieldType::String);
    std::vector<bool> typed(static_cast<size_t>(n), false);
    for (int c = 0; c < n; ++c) {
        names.push_back(sqlite3_column_name(st, c));
        const char *decl = sqlite3_column_decltype(st, c);
        std::string u = upper(decl ? decl : "");
        if (u == "DATE") {
            types[static_cast<size_t>(c)] = FieldType::Date;
            typed[static_cast<size_t>(c)] = true;
        } else if (u == "BOOLEAN") {
            types[static_cast<size_t>(c)] = FieldType::Boolean;
            typed[static_cast<size_t>(c)] = true;
        } else if (u == "DATETIME") {
            types[static_cast<size_t>(c)] = FieldType::DateTime;
            typed[static_cast<size_t>(c)] = true;
        }
    }
    std::vector<std::vector<Value>> rows;
    for (;;) {
        int r = sqlite3_step(st);
        if (r == SQLITE_DONE) break;
        if (r != SQLITE_ROW) d->fail(sqlite3_errmsg(raw));
        std::vector<Value> row(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            size_t k = static_cast<size_t>(c);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER:
                row[k] = static_cast<long long>(sqlite3_column_int64(st, c));
                if (!typed[k]) types[k] = FieldType::Integer;
                break;
            case SQLITE_FLOAT:
                row[k] = sqlite3_column_double(st, c);
                if (!typed[k]) types[k] = FieldType::Float;
                break;
            default: {
                std::string text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 static_cast<size_t>(sqlite3_column_bytes(st, c)));
                if (types[k] == FieldType::Date) {
                    if (auto date = Date::parseIso(text)) row[k] = *date;
                } else if (!text.empty()) {
                    row[k] = std::move(text);
                }
            }
            }
        }
        rows.push_back(std::move(row));
    }
    d->names = std::move(names);
    d->types = std::move(types);
    d->rows = std::move(rows);
    d->pos = 0;
    d->active = true;
}

void LocalQuery::close() {
    d->active = false;
    d->names.clear();
    d->types.clear();
    d->rows.clear();
    d->pos = 0;
}

bool LocalQuery::eof() const { return !d->active || d->pos >= d->rows.size(); }

void LocalQuery::next() {
    d->checkActive();
    if (d->pos < d->rows.size()) ++d->pos;
}

int LocalQuery::fieldCount() const {
    d->checkActive();
    return static_cast<int>(d->names.size());
}

std::string LocalQuery::fieldName(int i) const { return d->names[d->column(i)]; }

Value LocalQuery::value(int i) const { return d->at(i); }

Value LocalQuery::value(const std::string &name) const {
    d->checkActive();
    for (size_t c = 0; c < d->names.size(); ++c)
        if (upper(d->names[c]) == upper(name)) return d->at(static_cast<int>(c));
    throw TableError("Campo " + name + " non trovato nel risultato della query");
}

std::string LocalQuery::asString(int i) const { return formatValue(d->at(i), d->types[d->column(i)]); }

long long LocalQuery::recordCount() {
    d->checkActive();
    return static_cast<long long>(d->rows.size());
}

} // namespace bpx::tables
