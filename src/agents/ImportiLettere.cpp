/*
 * Moves the letters' amounts between float fields and Importo values, rounding each to two
 * decimals.
 */
#include "agents/ImportiLettere.h"

namespace bpx {

Importo ImportoDi(const tables::Field &campo) { return Importo(campo.asFloat(), kDecimaliLettere); }

void ScriviImporto(tables::Field campo, const Importo &importo) { campo.setFloat(importo.Valore()); }

void ScriviImportoDigitato(tables::Field campo, const std::string &testo) {
    campo.setString(testo);
    // The table parses the text first; the value is then reread and written back rounded, so
    // "12,345" is stored as 12.35. An empty text stays null.
    if (!campo.isNull()) ScriviImporto(campo, ImportoDi(campo));
}

} // namespace bpx
