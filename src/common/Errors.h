// Typed failures of the library. Each family carries the text shown to the user or handed to the host;
// the text names what failed (table, file, field, statement) so that a report is useful on its own.
#pragma once
#include <stdexcept>
#include <string>

namespace bpx {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Firebird: connection, statement, transaction.
struct DatabaseError : Error {
    using Error::Error;
};

// Local tables: missing table or folder, key violation, exclusive lock held elsewhere, unknown field.
struct TableError : Error {
    using Error::Error;
};

// A text that does not read as the number or date it should be.
struct ConversionError : Error {
    using Error::Error;
};

} // namespace bpx
