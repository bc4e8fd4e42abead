// Connections and transactions. A connection keeps a list of the transactions and queries bound to it,
// and a transaction the queries that read through it, so that ending either one closes its dependants
// first: the engine's handles are never used after the attachment or the transaction is gone.
#include "platform/firebird/FirebirdInternal.h"

#include "common/Paths.h"

#include <algorithm>
#include <cctype>

namespace bpx::firebird {

using detail::Status;
using Firebird::FbException;

namespace {

// The builder is disposed on scope exit, including when an FbException unwinds through the try
// block.
template <typename T> struct Disposer {
    T *p;
    ~Disposer() { if (p) p->dispose(); }
};

// A name must start with a letter, be at most 63 characters long and contain only letters, digits,
// '_' and '$'. Example: "GEN_CLIENTI" passes, while "1GEN" and "GEN-X" fail.
bool isIdentifier(const std::string &s) {
    if (s.empty() || s.size() > 63 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
    return true;
}

} // namespace

// ---- Database ----

Database::Database() : d(std::make_unique<Impl>()) {
    prepareEnvironment();
    d->self = this;
}

Database::~Database() {
    // Disconnecting first ends every dependant while the attachment still exists. The
    // back-pointers are then cleared, so a transaction outliving the Database throws "Transazione
    // senza database" instead of using it.
    disconnect();
    for (auto *t : d->transactions) t->database = nullptr;
    for (auto *q : d->queries) q->database = nullptr;
}

void Database::setDatabaseName(const std::string &name) {
    // Setting the same name keeps the connection; a different name while connected disconnects
    // first.
    if (connected() && name != d->name) disconnect();
    d->name = name;
}

const std::string &Database::databaseName() const { return d->name; }
void Database::setUser(const std::string &user) { d->user = user; }

void Database::setPassword(const std::string &password) {
    d->password = password;
    // passwordSet tells an explicit password, even an empty one, from none. Only an unset password
    // falls back to administratorPassword() in attach.
    d->passwordSet = true;
}

// Protocol prefixes match regardless of case. Otherwise the text before the first colon must be a
// host, optionally followed by "/port". Examples: "srv/3050:/db.fdb" is remote; "/data/db.fdb" has
// no colon, "./a:b" starts with '.', and "srv/:/db" has an empty port, so all three are local.
bool Database::isRemoteName(const std::string &name) {
    for (const char *protocol : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"})
        if (startsWithIgnoringCase(name, protocol)) return true;
    const auto colon = name.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string prefix = name.substr(0, colon);
    if (prefix[0] == '/' || prefix[0] == '.' || prefix[0] == '~') return false;
    std::string host = prefix;
    if (auto slash = prefix.find('/'); slash != std::string::npos) {
        host = prefix.substr(0, slash);
        const std::string port = prefix.substr(slash + 1);
        if (host.empty() || port.empty() || port.find('/') != std::string::npos) return false;
    }
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != '[' && c != ']')
            return false;
    return true;
}

Firebird::IAttachment *Database::Impl::requireAttachment(const std::string &context) const {
    if (!attachment)
        throw DatabaseError("Database non connesso" + (name.empty() ? std::string() : ": " + name) +
                            (context.empty() ? std::string() : "\n" + context));
    return attachment;
}

void Database::Impl::attach(bool create) {
    // When attaching or creating fails, attachment is reset to null so that connected() stays
    // false.
    if (name.empty()) throw DatabaseError("Nome del database non impostato");
    const bool remote = isRemoteName(name);
    const detail::SignalDispositions hostSignals;
    Status st;
    Firebird::IXpbBuilder *dpb = nullptr;
    try {
        dpb = detail::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        Disposer<Firebird::IXpbBuilder> guard{dpb};
        dpb->insertString(&st, isc_dpb_user_name, user.c_str());
        // The embedded engine trusts the local user; the password only travels to a server.
        if (remote) {
            const std::string pwd = passwordSet ? password : administratorPassword();
            if (!pwd.empty()) dpb->insertString(&st, isc_dpb_password, pwd.c_str());
        }
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        // A remote name goes through the Remote provider; a local file is opened by the embedded
        // engine.
        dpb->insertString(&st, isc_dpb_config, remote ? "Providers = Remote" : "Providers = Engine12");
        if (create) {
            // Only a new database gets page size 4096, SQL dialect 3 and UTF8 as default charset.
            dpb->insertInt(&st, isc_dpb_page_size, 4096);
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            dpb->insertInt(&st, isc_dpb_set_db_sql_dialect, 3);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        }
        const unsigned length = dpb->getBufferLength(&st);
        const unsigned char *buffer = dpb->getBuffer(&st);
        attachment = create ? detail::dispatcher()->createDatabase(&st, name.c_str(), length, buffer)
                            : detail::dispatcher()->attachDatabase(&st, name.c_str(), length, buffer);
    } catch (const FbException &e) {
        attachment = nullptr;
        const std::string text = detail::statusText(e.getStatus()) + "\nDatabase: " + name;
        // MissingDatabaseError is raised only when attaching, so a caller can tell "file absent"
        // from other failures; a failed create is always a DatabaseError.
        if (!create && detail::statusSaysFileMissing(e.getStatus())) throw MissingDatabaseError(text);
        throw DatabaseError(text);
    }
}

void Database::connect() {
    // Calling connect when already connected does nothing.
    if (d->attachment) return;
    d->attach(false);
}

void Database::createDatabase() {
    if (d->attachment) disconnect();
    d->attach(true);
}

// Query rows and statements are released before transactions are rolled back, and all of this
// before the attachment is detached.
void Database::Impl::closeDependants() {
    for (auto *q : queries) {
        q->closeRows();
        q->releaseStatement();
    }
    for (auto *t : transactions) t->rollbackHandle();
}

void Database::disconnect() {
    if (!d->attachment) return;
    d->closeDependants();
    detail::closeOrRelease(d->attachment, [](auto *attachment, auto *st) { attachment->detach(st); });
}

bool Database::connected() const { return d->attachment != nullptr; }

// After a failed ping the database is disconnected, so connected() returns false.
bool Database::ping() {
    if (!d->attachment) return false;
    Status st;
    try {
        d->attachment->ping(&st);
        return true;
    } catch (const FbException &) {
    }
    // Each handle is ended as far as the engine still can; what it cannot end is dropped all the same.
    disconnect();
    return false;
}

bool Database::relationExists(const std::string &name) {
    // The lookup uses its own read-only transaction and compares the name trimmed and upper-cased,
    // so " clienti" finds CLIENTI.
    Transaction tr(*this, {TransactionParam::ReadCommitted, TransactionParam::RecVersion, TransactionParam::NoWait,
                           TransactionParam::Read});
    Query q(*this, tr);
    q.setSql("SELECT 1 FROM RDB$RELATIONS WHERE UPPER(TRIM(RDB$RELATION_NAME)) = :NOME");
    q.setParam("NOME", upper(trim(name)));
    q.open();
    const bool found = !q.eof();
    q.close();
    tr.commit();
    return found;
}

// GEN_ID adds step to the generator and returns the new value, so step 0 only reads it. The write
// transaction is committed so that the increment persists.
long long Database::generatorValue(const std::string &generator, int step) {
    // A generator's name cannot be bound; only a plain identifier is accepted into the statement.
    if (!isIdentifier(generator)) throw DatabaseError("Nome di generatore non valido: " + generator);
    Transaction tr(*this, {TransactionParam::ReadCommitted, TransactionParam::RecVersion, TransactionParam::NoWait,
                           TransactionParam::Write});
    Query q(*this, tr);
    q.setSql("SELECT GEN_ID(" + generator + ", " + std::to_string(step) + ") FROM RDB$DATABASE");
    q.open();
    const long long value = q.field(0).asInteger();
    q.close();
    tr.commit();
    return value;
}

// ---- Transaction ----

Transaction::Transaction(Database &db, std::vector<TransactionParam> params) : d(std::make_unique<Impl>()) {
    d->self = this;
    d->database = &db;
    d->params = std::move(params);
    // The destructor erases this registration, so the database never holds a dangling transaction.
    db.impl()->transactions.insert(d.get());
}

Transaction::~Transaction() {
    // An active transaction is rolled back on destruction; its queries lose their back-pointer
    // either way.
    if (d->handle) {
        d->closeQueries();
        d->rollbackHandle();
    }
    for (auto *q : d->queries) q->transaction = nullptr;
    if (d->database) d->database->impl()->transactions.erase(d.get());
}

// The block is laid out as the version byte, each parameter in the given order, then for every
// reserved table: lock_write, a length byte, the name, and protected. Example: "CLIENTI" adds
// lock_write, 7, the 7 characters, and protected. reserveForWriting keeps each length within one
// byte.
std::vector<unsigned char> Transaction::Impl::parameterBlock() const {
    std::vector<unsigned char> tpb{isc_tpb_version3};
    for (TransactionParam p : params) {
        switch (p) {
        case TransactionParam::Concurrency: tpb.push_back(isc_tpb_concurrency); break;
        case TransactionParam::ReadCommitted: tpb.push_back(isc_tpb_read_committed); break;
        case TransactionParam::RecVersion: tpb.push_back(isc_tpb_rec_version); break;
        case TransactionParam::NoWait: tpb.push_back(isc_tpb_nowait); break;
        case TransactionParam::Wait: tpb.push_back(isc_tpb_wait); break;
        case TransactionParam::Write: tpb.push_back(isc_tpb_write); break;
        case TransactionParam::Read: tpb.push_back(isc_tpb_read); break;
        }
    }
    for (const std::string &table : reserved) {
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(static_cast<unsigned char>(table.size()));
        tpb.insert(tpb.end(), table.begin(), table.end());
        tpb.push_back(isc_tpb_protected);
    }
    return tpb;
}

void Transaction::Impl::closeQueries() {
    for (auto *q : queries) q->closeRows();
}

void Transaction::Impl::commitHandle() {
    Status st;
    try {
        // The handle is cleared only on success; a failed commit leaves the transaction active.
        handle->commit(&st);   // releases the handle on success
        handle = nullptr;
    } catch (const FbException &e) {
        detail::raise(e, "Conferma della transazione");
    }
}

void Transaction::Impl::rollbackHandle() {
    detail::closeOrRelease(handle, [](auto *transaction, auto *st) { transaction->rollback(st); });
}

// The handle is released without a rollback, dropping the client's reference only.
void Transaction::Impl::forget() {
    if (handle) handle->release();
    handle = nullptr;
}

void Transaction::reserveForWriting(std::vector<std::string> tables) {
    // Every name is checked before the list is replaced, so a bad name leaves the previous list in
    // force. The list takes effect at the next start.
    for (const std::string &table : tables)
        if (table.empty() || table.size() > 255) throw DatabaseError("Nome di tabella non valido da riservare: " + table);
    d->reserved = std::move(tables);
}

void Transaction::start() {
    if (!d->database) throw DatabaseError("Transazione senza database");
    if (d->handle) throw DatabaseError("Transazione già attiva");
    // Starting needs a connected database and an inactive transaction.
    auto *attachment = d->database->impl()->requireAttachment({});
    const auto tpb = d->parameterBlock();
    Status st;
    try {
        d->handle = attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    } catch (const FbException &e) {
        d->handle = nullptr;
        detail::raise(e, "Avvio della transazione");
    }
}

void Transaction::commit() {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    d->closeQueries();
    d->commitHandle();
}

void Transaction::commitRetaining() {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    // A transaction without ReadCommitted is treated as a snapshot; a read-committed one uses the
    // engine's own retaining commit.
    const bool snapshot = std::find(d->params.begin(), d->params.end(), TransactionParam::ReadCommitted) == d->params.end();
    if (!snapshot) {
        Status st;
        try {
            d->handle->commitRetaining(&st);
        } catch (const FbException &e) {
            detail::raise(e, "Conferma della transazione");
        }
        return;
    }
    // The engine's own retaining commit would keep the old snapshot of a concurrency transaction; the
    // transaction is meant to go on with a fresh one. The rows of the open queries are read to the end
    // first, so that they stay readable, then the work is committed and a new transaction started.
    for (auto *q : d->queries)
        while (q->open && !q->fetchedAll) q->fetchRow();
    d->commitHandle();
    // The new transaction reuses the same parameters and reserved tables.
    start();
}

void Transaction::rollback() {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    d->closeQueries();
    Status st;
    try {
        d->handle->rollback(&st);
        d->handle = nullptr;
    } catch (const FbException &e) {
        d->forget();   // nothing is left to undo on a transaction the engine no longer knows
        detail::raise(e, "Annullamento della transazione");
    }
}

// Unlike rollback, the open queries are left as they are and the handle is kept.
void Transaction::rollbackRetaining() {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    Status st;
    try {
        d->handle->rollbackRetaining(&st);
    } catch (const FbException &e) {
        detail::raise(e, "Annullamento della transazione");
    }
}

bool Transaction::active() const { return d->handle != nullptr; }

namespace {

void savepointStatement(Transaction &tr, Transaction::Impl &d, const std::string &statement,
                        const std::string &name, const char *context) {
    // Savepoint names accept letters, digits and '_' but not '$', unlike generator names.
    const bool valid = !name.empty() && name.size() <= 63 && std::isalpha(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (!valid) throw DatabaseError("Nome di punto di salvataggio non valido: " + name);
    // Only savepoint() can reach this start; rollbackToSavepoint and releaseSavepoint already
    // require an active transaction.
    if (!d.handle) tr.start();
    auto *attachment = d.database->impl()->requireAttachment({});
    const std::string sql = statement + " " + name;
    Status st;
    try {
        attachment->execute(&st, d.handle, 0, sql.c_str(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
    } catch (const FbException &e) {
        detail::raise(e, context);
    }
}

} // namespace

void Transaction::savepoint(const std::string &name) {
    savepointStatement(*this, *d, "SAVEPOINT", name, "Punto di salvataggio della transazione");
}

void Transaction::rollbackToSavepoint(const std::string &name) {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    savepointStatement(*this, *d, "ROLLBACK TO SAVEPOINT", name, "Ritorno al punto di salvataggio");
}

void Transaction::releaseSavepoint(const std::string &name) {
    if (!d->handle) throw DatabaseError("Transazione non attiva");
    savepointStatement(*this, *d, "RELEASE SAVEPOINT", name, "Rilascio del punto di salvataggio");
}

Database &Transaction::database() const {
    // This throws once the Database that owned the transaction has been destroyed.
    if (!d->database) throw DatabaseError("Transazione senza database");
    return *d->database;
}

} // namespace bpx::firebird
