// The tests' main(): a QApplication on the offscreen platform (unless QT_QPA_PLATFORM says otherwise),
// then GoogleTest.
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bpx::test {

// Macros fixed at compile time: the folders of the build that made this program.
std::string buildDir() { return BPX_BUILD_DIR; }
std::string sourceDir() { return BPX_SOURCE_DIR; }

// A file that cannot be opened yields an empty string.
static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string fileContents(const std::string &path) { return slurp(path); }

// Only std::exception is caught; anything else thrown passes through.
std::string messageOf(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nessun errore)";
}

int runCommand(const std::string &command, std::string *out, std::string *err) {
    TempDir tmp;
    // The subshell lets the redirections cover the whole command, pipes included, and /dev/null as
    // input keeps it from waiting on a terminal.
    std::string full = "( " + command + " ) >" + tmp.file("out") + " 2>" + tmp.file("err") + " </dev/null";
    int status = std::system(full.c_str());
    if (out) *out = slurp(tmp.file("out"));
    if (err) *err = slurp(tmp.file("err"));
    if (status == -1) return -1;
    // A command killed by a signal gives 128 plus the signal's number, as a shell reports it:
    // SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Esito esegui(const std::string &comando) {
    Esito e;
    e.stato = runCommand(comando, &e.out, &e.err);
    return e;
}

std::string q(const std::string &s) { return "'" + s + "'"; }

} // namespace bpx::test

int main(int argc, char **argv) {
    // This must happen before QApplication is built, since it reads the variable then; a value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
