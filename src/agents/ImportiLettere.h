// The amounts of the letters and the statements: euro amounts of two decimals (every letter prints
// "EURO"; a lire amount is whole, so two decimals never change it). They meet the working tables' and
// FATTRA.DB's float fields here and nowhere else, rounded once as they are read or typed.
#pragma once
#include "common/Importo.h"
#include "platform/tables/Table.h"

#include <string>

namespace bpx {

inline constexpr int kDecimaliLettere = 2;

// The field's amount; 0 for an empty field.
Importo ImportoDi(const tables::Field &campo);
void ScriviImporto(tables::Field campo, const Importo &importo);
// A text typed in the Italian form, read as the table reads any number (empty: no amount; a text that
// is no number: ConversionError naming the field), and kept with the letters' decimals.
void ScriviImportoDigitato(tables::Field campo, const std::string &testo);

} // namespace bpx
