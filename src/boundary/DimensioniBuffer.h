// The buffer sizes the host allocates for each export (value plus terminator): the library never writes
// more, and the host allocates exactly these. Header-only, so that the library and the host read the same
// table.
#pragma once
#include "common/Text.h"

#include <cstddef>
#include <string_view>

namespace bpx::boundary {

struct DimensioneBuffer {
    std::string_view esportazione;
    std::string_view campo;      // field name held in the buffer on entry (decodes); empty: any content
    std::size_t dimensione;      // characters of the value + 1 for the terminator
};

inline constexpr DimensioneBuffer kDimensioniBuffer[] = {
    {"RicercaFornitoE", "", 11},
    {"DecodificaCampoFornitoE", "RagSoc", 65},
    {"RicercaCodIvaE", "", 11},
    {"DecodificaCampoCodIvaE", "Aliquota", 11},
    {"DecodificaCampoCodIvaE", "DescrizioneRidotta", 19},
    {"RicercaPagamentE", "", 11},
    {"DecodificaCampoPagamentE", "Descrizione", 31},
    {"DecodificaCampoPagamentE", "PercScontoSulPagamento", 23},
    {"RicercaPContiE", "", 12},
    {"DecodificaCampoPContiE", "Descrizione", 31},
    {"DecodificaCampoPContiE", "Codice", 11},
    {"NormPContiE", "", 12},
    {"ImpostaPContiE", "", 12},
    {"RiceviDataScadenzaE", "", 11},
    {"RiceviImportoScadenzaE", "", 14},
    {"RicercaCausaleE", "", 11},
    {"DecodificaCampoCausaleE", "Descrizione", 31},
    // The host gives no size for the registration number; a day never reaches 15 digits.
    {"CercaUtltimaOperE", "", 16},
    {"RiceviImportoTotScadenzeE", "", 14},
};

// The host's allocation for a call: the size given for that field (field names compared without regard
// to case, as the tables' field names are), else the export's largest size. 0 when the export takes no
// buffer.
constexpr std::size_t DimensioneBufferHost(std::string_view esportazione, std::string_view campo = {}) {
    std::size_t massima = 0;
    for (const auto &voce : kDimensioniBuffer) {
        if (voce.esportazione != esportazione) continue;
        if (!voce.campo.empty() && equalsIgnoringCase(voce.campo, campo)) return voce.dimensione;
        if (voce.dimensione > massima) massima = voce.dimensione;
    }
    return massima;
}

static_assert(DimensioneBufferHost("DecodificaCampoFornitoE", "RagSoc") == 65);
static_assert(DimensioneBufferHost("DecodificaCampoPContiE", "codice") == 11);
static_assert(DimensioneBufferHost("DecodificaCampoPContiE", "Sconosciuto") == 31);
static_assert(DimensioneBufferHost("ShowGenScadFormX") == 0);

} // namespace bpx::boundary
