// Paths as the product writes them ("C:\Ditta\PNOTA\", "INITAB\CAUSALI") mapped onto Linux paths:
// backslashes become slashes, repeated separators collapse; a trailing separator is kept.
#pragma once
#include "common/Text.h"   // upper() and trim(), which the users of paths mostly need as well

#include <string>

namespace bpx {

std::string normalizePath(const std::string &path);
// Joins two pieces with exactly one separator between them; either piece may use backslashes.
std::string joinPath(const std::string &dir, const std::string &name);
std::string joinPath(const std::string &a, const std::string &b, const std::string &c);
// Folder with a trailing slash, as the product's folder parameters are written.
std::string withTrailingSlash(const std::string &dir);
// A regular file, a folder, or anything at all (links followed).
bool fileExists(const std::string &path);
bool directoryExists(const std::string &path);
bool pathExists(const std::string &path);
void makeDirectories(const std::string &path);   // throws bpx::Error

} // namespace bpx
