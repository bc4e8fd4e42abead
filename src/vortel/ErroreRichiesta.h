// A search request that cannot be served: malformed, naming what the database does not have, or
// carrying a filter that is not a plain reading of the searched table.
#pragma once
#include "common/Errors.h"

namespace bpx::vortel {

struct ErroreRichiesta : Error {
    using Error::Error;
};

} // namespace bpx::vortel
