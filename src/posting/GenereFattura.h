// Kind of a document for posting, read from TIPIDOC.FATTURANOTACREDITO: "F" invoice, "N" credit note. The
// electronic-invoice document types stored there in place of "F" are invoices too; anything else is not
// a kind posting knows, and the invoice is refused.
#pragma once
#include <string>

namespace bpx {

enum class GenereFattura { Fattura, NotaCredito, Sconosciuto };

GenereFattura GenereDaTipoDocumento(const std::string &fatturaNotaCredito);

// "F", "N", or "" for an unknown kind.
std::string SiglaGenere(GenereFattura genere);

} // namespace bpx
