// One statement on a Firebird database file, for tests that set up or read back a database: connected,
// run in its own transaction, committed and disconnected, so nothing stays open between two calls.
// Only for the test programs that link the Firebird layer.
#pragma once
#include "platform/firebird/Firebird.h"

#include <functional>
#include <string>

namespace bpx::test {

// use binds the parameters and runs the query (execSql, or open and read the rows).
inline void withQuery(const std::string &databasePath, const std::string &sql,
                      const std::function<void(firebird::Query &)> &use) {
    firebird::Database db;
    db.setDatabaseName(databasePath);
    db.connect();
    firebird::Transaction tr(db);
    firebird::Query q(db, tr);
    q.setSql(sql);
    use(q);
    tr.commit();
    db.disconnect();
}

} // namespace bpx::test
