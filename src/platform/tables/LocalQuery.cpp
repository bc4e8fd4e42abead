// Local SQL over the tables of one folder. Each table file the statement names is attached to an
// in-memory SQLite database (beyond SQLite's limit of attached files, copied into it instead), on a
// connection like the table engine's, where double-quoted names are always names, and that only reads
// (query_only) once the files are attached. The statement is parsed before any file is touched (one
// SELECT only), translated from the old dialect with the field definitions of its tables, and its
// whole answer is read into memory, so no file stays locked while the answer is browsed. Columns that
// are dates, fields or computed (MAX(Data), Data + 30), come back as Date. A statement that runs longer
// than the installation allows (a cross join of many tables) is stopped with a message.
#include "platform/tables/LocalSqlCase.h"
#include "platform/tables/LocalSqlDialect.h"
#include "platform/tables/TableSupport.h"

#include "common/IniFile.h"
#include "common/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace bpx::tables {

using namespace detail;


namespace {

constexpr int kDefaultTimeLimit = 60;

// How long one statement may run, in seconds: BRINAPX_SQL_TEMPO_MASSIMO, else [Interrogazioni]
// TempoMassimo= in brinapx.ini of the installation (BRINAPX_HOME), else a minute. A value that is not a
// whole number of seconds from 1 on is refused, naming where it was read and never guessed at.
int statementTimeLimit() {
    std::string value, where;
    if (const char *env = std::getenv("BRINAPX_SQL_TEMPO_MASSIMO"); env && *env) {
        value = env;
        where = "BRINAPX_SQL_TEMPO_MASSIMO";
    } else if (const char *home = std::getenv("BRINAPX_HOME"); home && *home) {
        IniFile ini(joinPath(home, "brinapx.ini"));
        value = ini.readString("Interrogazioni", "TempoMassimo");
        where = "[Interrogazioni] TempoMassimo in " + ini.path();
    }
    value = trim(value);
    if (value.empty()) return kDefaultTimeLimit;
    bool digits = value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
    int seconds = digits ? std::stoi(value) : 0;
    if (seconds < 1)
        throw TableError("Tempo massimo delle istruzioni non valido (" + where +
                         "): indicare un numero intero di secondi da 1 in su");
    return seconds;
}

} // namespace

struct LocalQuery::Impl {
    std::string folder;
    std::string sql;
    bool active = false;
    std::vector<std::string> names;
    std::vector<FieldType> types;                  // how values are shown
    std::vector<FieldType> fieldTypes;             // the type of each column, as far as it is known
    std::vector<std::vector<Value>> rows;
    size_t pos = 0;
    int timeLimit = 0;                             // seconds, for the statement running
    std::chrono::steady_clock::time_point deadline;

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

    // A statement stopped by the time limit says so; the engine's other texts come in Italian.
    [[noreturn]] void failInEngine(sqlite3 *raw) const {
        if ((sqlite3_extended_errcode(raw) & 0xff) == SQLITE_INTERRUPT && timeLimit > 0)
            fail("istruzione fermata perché dura più del tempo massimo concesso (" + std::to_string(timeLimit) +
                 " s)");
        fail(italianEngineMessage(sqlite3_errmsg(raw)));
    }

    void exec(Connection &db, const std::string &statement) const {
        try {
            db.exec(statement);
        } catch (const SqlError &) {
            failInEngine(db.handle());
        }
    }

    // SQLite asks every few thousand steps of a statement whether to go on.
    static int overTime(void *self) {
        return std::chrono::steady_clock::now() > static_cast<const Impl *>(self)->deadline ? 1 : 0;
    }

    void attach(Connection &db, const std::string &path, const std::string &alias) const {
        try {
            Statement st(db, "ATTACH DATABASE ? AS " + alias);
            // Read-write so that the last connection to the file takes away the -wal and -shm a read
            // makes (read-only, it would leave them behind); the connection is query_only before the
            // statement runs. Read-only where the file cannot be written.
            bool writable = ::access(path.c_str(), W_OK) == 0 && ::access(dirName(path).c_str(), W_OK) == 0;
            st.bind(1, fileUri(path, writable ? "mode=rw" : "mode=ro"));
            st.done();
        } catch (const TableError &) {
            throw TableError("Impossibile leggere la tabella " + path + ": " + italianEngineMessage(db.message()));
        }
    }

    // Beyond SQLite's limit of attached files, a table is copied into the query's own database.
    std::vector<FieldDef> copyIn(Connection &db, const std::string &path, const std::string &alias) const {
        attach(db, path, "src");
        std::vector<FieldDef> fields = readFieldDefs(db, "src", path);
        std::string create;
        {
            Statement st(db, "SELECT sql FROM src.sqlite_master WHERE type = 'table' AND name = 'data'");
            if (st.step()) create = st.text(0);
        }
        const std::string head = "CREATE TABLE data";
        if (create.compare(0, head.size(), head) != 0) throwNotATable(path);
        exec(db, "CREATE TABLE main." + alias + create.substr(head.size()));
        exec(db, "INSERT INTO main." + alias + " SELECT * FROM src.data");
        exec(db, "DETACH DATABASE src");
        return fields;
    }

    // Every table file the statement names, attached read-only; the SQLite name of its records and its
    // fields by the upper-cased file name as written.
    std::map<std::string, LocalSqlTable> attachTables(Connection &db, const std::vector<std::string> &tables) const {
        std::map<std::string, LocalSqlTable> refs;
        int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_ATTACHED, -1);
        std::string base = resolvePath(normalizePath(folder));
        if (!base.empty() && !directoryExists(base)) throw TableError("Cartella non trovata: " + base);
        for (size_t i = 0; i < tables.size(); ++i) {
            std::string name = normalizePath(tables[i]);
            std::string path = resolvePath(!name.empty() && name[0] == '/' ? name : joinPath(base, name));
            checkTableFile(path);
            std::string alias = "t" + std::to_string(i);
            if (static_cast<int>(i) < limit - 1) {
                attach(db, path, alias);
                refs[upper(name)] = {alias + ".data", readFieldDefs(db, alias, path)};
            } else {
                refs[upper(name)] = {"main." + alias, copyIn(db, path, alias)};
            }
        }
        return refs;
    }

    // Runs the translated statement and keeps its whole answer, with the type of each column: texts,
    // dates, times and booleans as the translation knows them, numbers as their first value shows.
    void readAnswer(Connection &db, const LocalSqlTranslation &translated) {
        sqlite3 *raw = db.handle();
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(raw, translated.sql.c_str(), -1, &st, &tail) != SQLITE_OK) failInEngine(raw);
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(st, &sqlite3_finalize);
        // the translation writes one SELECT; this only guards against a fault of our own
        if (!st || (tail && *tail) || !sqlite3_stmt_readonly(st)) fail("sono ammesse solo istruzioni SELECT");

        int n = sqlite3_column_count(st);
        if (static_cast<size_t>(n) != translated.columns.size()) fail("colonne del risultato non previste");
        std::vector<std::string> columnNames = translated.columns;
        std::vector<FieldType> columnTypes(static_cast<size_t>(n), FieldType::String);
        std::vector<bool> typed(static_cast<size_t>(n), false);
        for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
            auto t = translated.types[k];
            typed[k] = t && (*t == FieldType::Date || *t == FieldType::Boolean || *t == FieldType::DateTime ||
                             *t == FieldType::Time || *t == FieldType::String || *t == FieldType::Memo);
            if (typed[k]) columnTypes[k] = *t;
        }
        std::vector<std::vector<Value>> answer;
        for (;;) {
            int r = sqlite3_step(st);
            if (r == SQLITE_DONE) break;
            if (r != SQLITE_ROW) failInEngine(raw);
            std::vector<Value> row(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                size_t k = static_cast<size_t>(c);
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: break;
                case SQLITE_INTEGER:
                    row[k] = static_cast<long long>(sqlite3_column_int64(st, c));
                    if (!typed[k]) columnTypes[k] = FieldType::Integer;
                    break;
                case SQLITE_FLOAT:
                    row[k] = sqlite3_column_double(st, c);
                    if (!typed[k]) columnTypes[k] = FieldType::Float;
                    break;
                default: {
                    std::string text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                     static_cast<size_t>(sqlite3_column_bytes(st, c)));
                    if (columnTypes[k] == FieldType::Date) {
                        if (auto date = Date::parseIso(text)) row[k] = *date;
                    } else if (!text.empty()) {
                        row[k] = std::move(text);
                    }
                }
                }
            }
            answer.push_back(std::move(row));
        }
        names = std::move(columnNames);
        fieldTypes = columnTypes;
        for (size_t k = 0; k < fieldTypes.size(); ++k)
            if (translated.types[k]) fieldTypes[k] = *translated.types[k];
        types = std::move(columnTypes);
        rows = std::move(answer);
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
    std::vector<std::string> tables;
    try {
        tables = localSqlTables(d->sql);
    } catch (const LocalSqlError &e) {
        d->fail(e.what());
    }
    Connection db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                  "query");
    // The old engine compares texts with LIKE case-sensitively.
    d->exec(db, "PRAGMA case_sensitive_like = ON");
    registerCp1252Case(db.handle());
    d->timeLimit = statementTimeLimit();
    if (d->timeLimit > 0) {
        d->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(d->timeLimit);
        sqlite3_progress_handler(db.handle(), 10000, &Impl::overTime, d.get());
    }
    auto refs = d->attachTables(db, tables);
    d->exec(db, "PRAGMA query_only = 1");
    LocalSqlTranslation translated;
    try {
        translated = translateLocalSql(d->sql, [&](const std::string &fileName) {
            return refs.at(upper(normalizePath(fileName)));
        });
    } catch (const LocalSqlError &e) {
        d->fail(e.what());
    }
    d->readAnswer(db, translated);
    d->pos = 0;
    d->active = true;
}

void LocalQuery::close() {
    d->active = false;
    d->names.clear();
    d->types.clear();
    d->fieldTypes.clear();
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

FieldType LocalQuery::fieldType(int i) const { return d->fieldTypes[d->column(i)]; }

std::string LocalQuery::asString(int i) const { return formatValue(d->at(i), d->types[d->column(i)]); }

long long LocalQuery::recordCount() {
    d->checkActive();
    return static_cast<long long>(d->rows.size());
}

} // namespace bpx::tables
