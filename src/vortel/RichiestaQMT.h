// The request a caller sends to the record search: an XML text whose root is <QMTForm>, naming the
// table (<NomeTabella>), the database (<IBDatabase>, 1 = the company database), the window's position
// codes, the fields shown and searched with their labels (<CampiRic>), the fields handed back
// (<CampiRitorno>), an optional filter (<Filtro>: a query whose rows give the values of <CampoFiltro>
// to show) and an optional starting record (<PosizionaCampo>).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace bpx::vortel {

struct CampoRicerca {
    std::string nome;
    std::string etichetta;   // the field name when the request gives none
};

struct FiltroRicerca {
    std::string query;        // checked: one SELECT reading only the searched table
    std::string campoFiltro;  // the searched table's field whose value must be among the query's rows
};

struct Posizionamento {
    std::string campo;
    std::string valore;
};

struct RichiestaQMT {
    std::string tabella;
    int database = 1;
    // Where the product's window kept its size and position; read for completeness, not used.
    int codiceProgettoForm = 0, situazioneForm = 0, codiceProgetto = 0, situazioneGriglia = 0;
    std::vector<CampoRicerca> campiRicerca;
    std::vector<std::string> campiRitorno;
    std::optional<FiltroRicerca> filtro;
    std::optional<Posizionamento> posiziona;
};

// Reads the request (UTF-8). Throws ErroreRichiesta for text that is not well-formed XML, a missing
// table, no search field, no returned field, a filter without query or field, a filter that is not a
// plain SELECT of the named table, a number that is not one, or a database other than 1.
RichiestaQMT LeggiRichiestaQMT(const std::string &testo);

} // namespace bpx::vortel
