// The Firebird layer against a real server: a private server on 127.0.0.1 with its own SYSDBA password
// (scripts/firebird-test-server), reached with "host/port:path" names. The right password creates,
// writes and reads a database; a wrong one is refused without the password showing in the message.
#include "platform/firebird/Firebird.h"

#include "common/Errors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

using namespace bpx;
using namespace bpx::firebird;

namespace {

std::string randomPassword() {
    std::random_device rd;
    std::mt19937 gen(rd());
    const std::string chars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::string p;
    for (int i = 0; i < 16; ++i) p += chars[gen() % chars.size()];
    return p;
}

// Starts the server for one test and always stops it, also when the test fails; if this process dies
// the script's watcher stops it.
class TestServer {
public:
    TestServer() : m_password(randomPassword()) {
        const std::string script = test::sourceDir() + "/scripts/firebird-test-server";
        std::string out, err;
        const int rc = test::runCommand("FB_TEST_PASSWORD='" + m_password + "' '" + script + "' start '" +
                                            m_dir.file("server") + "' " + std::to_string(::getpid()),
                                        &out, &err);
        if (rc != 0) throw std::runtime_error("test server not started: " + err);
        m_port = std::stoi(out);
    }
    ~TestServer() {
        test::runCommand("'" + test::sourceDir() + "/scripts/firebird-test-server' stop '" + m_dir.file("server") + "'");
    }
    std::string name(const std::string &file) const {
        return "127.0.0.1/" + std::to_string(m_port) + ":" + m_dir.file(file);
    }
    const std::string &password() const { return m_password; }

private:
    test::TempDir m_dir;
    std::string m_password;
    int m_port = 0;
};

TEST(FirebirdServer, OwnPasswordWorksAndWrongPasswordIsRefused) {
    TestServer server;

    {
        Database db;
        db.setDatabaseName(server.name("remoto.fdb"));
        db.setPassword(server.password());
        EXPECT_THROW(db.connect(), MissingDatabaseError);   // not there yet: told apart from a refusal
        db.createDatabase();
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("CREATE TABLE TABX (NOME VARCHAR(40), VALORE VARCHAR(100))");
        q.execSql();
        tr.commit();
        q.setSql("INSERT INTO TABX VALUES (:NOME, :VALORE)");
        q.setParam("NOME", std::string("Città"));
        q.setParam("VALORE", std::string("1.234,50"));
        q.execSql();
        tr.commit();
    }
    {
        Database db;
        db.setDatabaseName(server.name("remoto.fdb"));
        db.setPassword(server.password());
        db.connect();
        Transaction tr(db);
        Query q(db, tr);
        q.setSql("SELECT VALORE FROM TABX WHERE NOME = :NOME");
        q.setParam("NOME", std::string("Città"));
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.field(0).asString(), "1.234,50");
        EXPECT_TRUE(db.relationExists("TABX"));
    }

    const std::string wrong = "Sbagliata-" + server.password();
    Database refused;
    refused.setDatabaseName(server.name("remoto.fdb"));
    refused.setPassword(wrong);
    try {
        refused.connect();
        FAIL() << "a wrong password was accepted";
    } catch (const MissingDatabaseError &e) {
        FAIL() << "a refused login looked like a missing file: " << e.what();
    } catch (const DatabaseError &e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find(wrong), std::string::npos);
        EXPECT_EQ(text.find(server.password()), std::string::npos);
        EXPECT_NE(text.find("password"), std::string::npos) << text;
    }
    EXPECT_FALSE(refused.connected());
}

} // namespace
