// The TD mapping: e-invoice document types that the product stores in FATTURANOTACREDITO and posts as
// ordinary invoices. Compared exactly, as stored; "TD01" and "TD04" are not in the list (a firm that uses
// them writes "F" and "N").
#include "posting/GenereFattura.h"

#include <array>
#include <string_view>

namespace bpx {

namespace {

constexpr std::array<std::string_view, 16> kTipiTDComeFattura = {
    "TD20", "TD02", "TD03", "TD05", "TD06", "TD16", "TD17", "TD18",
    "TD19", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27"};

} // namespace

GenereFattura GenereDaTipoDocumento(const std::string &fatturaNotaCredito) {
    if (fatturaNotaCredito == "F") return GenereFattura::Fattura;
    if (fatturaNotaCredito == "N") return GenereFattura::NotaCredito;
    for (std::string_view td : kTipiTDComeFattura)
        if (fatturaNotaCredito == td) return GenereFattura::Fattura;
    return GenereFattura::Sconosciuto;
}

std::string SiglaGenere(GenereFattura genere) {
    switch (genere) {
    case GenereFattura::Fattura: return "F";
    case GenereFattura::NotaCredito: return "N";
    case GenereFattura::Sconosciuto: break;
    }
    return {};
}

} // namespace bpx
