// The host's four instalment queries, each inside the call frame with the instalment queries' parameters:
// the stored schedule of the document (ID and line) is read, the answer written into the host's buffer
// within its size. A number or date that would not fit is refused (result 0, empty buffer), never cut.
// The schedule editor of a document, modal: 1 when it ended with OK, else 0 (both closing buttons cancel);
// an empty document ID gives 0 without opening anything.
// The exports of EsportazioniScadenze.cpp are these functions under the host's names.
#pragma once
#include <cstdint>

namespace bpx::boundary {

int ScadenzePagamenti(std::uint32_t utente, const char *id, const char *linea);

int RiceviNumeroRate(std::uint32_t utente, const char *id, const char *linea);
int RiceviDataScadenza(std::uint32_t utente, const char *id, const char *linea, std::int32_t rata, char *data);
int RiceviImportoScadenza(std::uint32_t utente, const char *id, const char *linea, std::int32_t rata,
                          char *importo);
int RiceviImportoTotScadenze(std::uint32_t utente, const char *id, const char *linea, char *importo);

} // namespace bpx::boundary
