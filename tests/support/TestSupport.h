// Shared pieces of the test programs: a temporary folder removed at the end of a test, paths of the
// build, and a QApplication for the tests that need one (created by the tests' main()).
#pragma once
#include "support/TempDir.h"

#include <functional>
#include <string>

namespace bpx::test {

std::string buildDir();     // the CMake build folder (bpx and libBrinaPX.so are there)
std::string sourceDir();

// A file's bytes (empty when it cannot be read).
std::string fileContents(const std::string &path);

// The message of what fn throws, or "(nessun errore)" when it throws nothing.
std::string messageOf(const std::function<void()> &fn);

// Runs a command, returns its exit status; stdout and stderr captured when the pointers are given.
int runCommand(const std::string &command, std::string *out = nullptr, std::string *err = nullptr);

// A command's exit status with what it wrote, for the tests that look at all three.
struct Esito {
    int stato = -1;
    std::string out, err;
};
Esito esegui(const std::string &comando);

// A shell word in single quotes (the tests' paths and texts hold no quote of their own).
std::string q(const std::string &s);

} // namespace bpx::test
