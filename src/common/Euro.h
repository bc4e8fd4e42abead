// The euro switch-over: documents dated on or after 01/01/2002 are in euro (amounts with 2 decimals, two
// amounts differ when they differ by 0,01 or more), older ones in lire (whole amounts, tolerance 1).
// Posting, the instalments and the totals all ask here, so the day and the rule exist once.
#pragma once
#include "common/Date.h"

namespace bpx {

inline constexpr Date kInizioEuro = Date::fromDayNumber(37257);   // 01/01/2002

constexpr bool DocumentoInEuro(const Date &dataDocumento) { return dataDocumento >= kInizioEuro; }

// Decimals of a document's amounts: 2 in euro, 0 in lire.
constexpr int DecimaliDocumento(const Date &dataDocumento) { return DocumentoInEuro(dataDocumento) ? 2 : 0; }

// Smallest difference between two amounts of the document that counts: 0,01 in euro, 1 in lire.
constexpr double TolleranzaDocumento(const Date &dataDocumento) { return DocumentoInEuro(dataDocumento) ? 0.01 : 1.0; }

} // namespace bpx
