// Paths written the product's way ("C:\Ditta\PNOTA\") reach the file system as Linux paths.
#include "common/Paths.h"

#include "common/Errors.h"

#include <filesystem>

namespace bpx {

// Turns backslashes into slashes and collapses runs of separators: "C:\Ditta\\PNOTA\" becomes
// "C:/Ditta/PNOTA/". A leading "//" also collapses to "/".
std::string normalizePath(const std::string &path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        char s = c == '\\' ? '/' : c;
        if (s == '/' && !out.empty() && out.back() == '/') continue;
        out += s;
    }
    return out;
}

std::string joinPath(const std::string &dir, const std::string &name) {
    // When one piece is empty, the other is returned normalized, with no separator added.
    if (dir.empty()) return normalizePath(name);
    if (name.empty()) return normalizePath(dir);
    // The added "/" merges with any separator already at the end of dir or the start of name.
    return normalizePath(dir + "/" + name);
}

std::string joinPath(const std::string &a, const std::string &b, const std::string &c) {
    return joinPath(joinPath(a, b), c);
}

std::string withTrailingSlash(const std::string &dir) {
    std::string d = normalizePath(dir);
    // An empty folder stays empty and does not become "/".
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

bool fileExists(const std::string &path) {
    // The error_code overload turns errors such as denied access into false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(normalizePath(path), ec);
}

bool directoryExists(const std::string &path) {
    std::error_code ec;
    return std::filesystem::is_directory(normalizePath(path), ec);
}

bool pathExists(const std::string &path) {
    std::error_code ec;
    return std::filesystem::exists(normalizePath(path), ec);
}

void makeDirectories(const std::string &path) {
    std::error_code ec;
    std::filesystem::create_directories(normalizePath(path), ec);
    // The message names the normalized path and the system's reason.
    if (ec) throw Error("Impossibile creare la cartella " + normalizePath(path) + ": " + ec.message());
}

} // namespace bpx
