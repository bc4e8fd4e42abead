// TABSCRIPT, the script store of the user database, shared with the host. The installation makes it
// with the user database, and so does the open-or-create routine when the library makes that database;
// whichever program finds it missing or half made first completes it.
#pragma once
#include "platform/firebird/Firebird.h"

#include <string>
#include <vector>

namespace bpx {

// Its definition, one statement per entry.
const std::vector<std::string> &DdlTabScript();
// Creates it in one transaction; throws DatabaseError.
void CreaTabScript(firebird::Database &db);
// Makes sure it is there whole: created when missing, completed when found half made; of two programs
// doing it at once, the second finds the first one's. False when it cannot be made.
bool AssicuraTabScript(firebird::Database &db);

} // namespace bpx
