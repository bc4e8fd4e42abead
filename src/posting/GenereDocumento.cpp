// The TD mapping: e-invoice document types that the product stores in FATTURANOTACREDITO and posts as
// ordinary invoices. Compared exactly, as stored; "TD01" and "TD04" are not in the list (a firm that uses
// them writes "F" and "N").
#include "posting/GenereDocumento.h"

#include <array>
#include <string_view>

namespace bpx {

namespace {

constexpr std::array<std::string_view, 16> kTipiTDComeFattura = {
    "TD20", "TD02", "TD03", "TD05", "TD06", "TD16", "TD17", "TD18",
    "TD19", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27"};

} // namespace

GenereDocumento GenereDaTipoDocumento(const std::string &fatturaNotaCredito) {
    if (fatturaNotaCredito == "F") return GenereDocumento::Fattura;
    if (fatturaNotaCredito == "N") return GenereDocumento::NotaCredito;
    for (std::string_view td : kTipiTDComeFattura)
        if (fatturaNotaCredito == td) return GenereDocumento::Fattura;
    return GenereDocumento::Sconosciuto;
}

std::string SiglaGenere(GenereDocumento genere) {
    switch (genere) {
    case GenereDocumento::Fattura: return "F";
    case GenereDocumento::NotaCredito: return "N";
    case GenereDocumento::Sconosciuto: break;
    }
    return {};
}

} // namespace bpx
