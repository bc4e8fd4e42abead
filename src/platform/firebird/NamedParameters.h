// Named parameters of a statement (":NAME") turned into the engine's positional markers ("?").
// A colon inside a string literal, a quoted identifier or a comment is left alone, and the bodies of
// procedures, triggers and functions keep their ":variable" references untouched.
#pragma once
#include <string>
#include <vector>

namespace bpx::firebird {

struct ParsedStatement {
    std::string sql;                      // the statement with "?" in place of each ":NAME"
    std::vector<std::string> parameters;  // upper-cased name for each "?", in order; a name may repeat
};

ParsedStatement parseNamedParameters(const std::string &statement);

} // namespace bpx::firebird
