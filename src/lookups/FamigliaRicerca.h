// The five lookups of master data (accounts, reason codes, VAT codes, payment terms, suppliers) are one
// design; this is what tells them apart: caption, table, fields shown, key searches with their index and
// input box, icon and messages.
#pragma once
#include <string>
#include <vector>

namespace bpx {

enum class MembroRicerca { PConti, Causali, CodIva, Pagamenti, Fornitori };

// One search by a key: its button and marker panel, the field and index it uses, and its input box.
struct RicercaPerChiave {
    std::string caption;      // "&1.Codice"
    std::string pulsante;     // objectName of the button ("ButtonCodice")
    std::string pannello;     // objectName of the yellow marker panel ("PanelCodice")
    std::string campo;        // key field
    std::string indice;       // empty: primary index
    std::string titolo;       // caption of the input box
    std::string prompt;       // prompt of the input box
};

struct FamigliaRicerca {
    MembroRicerca membro;
    std::string classe;              // "TRCausaliForm"
    std::string caption;             // "Ricerca causale"
    std::string cartella;            // under LavoroDir ("INITAB\\CAUSALI")
    std::string file;                // "CAUSALI.DB"
    std::vector<std::string> campi;  // fields shown, in grid order
    std::vector<RicercaPerChiave> ricerche;
    std::string icona;               // under the program directory
    std::string erroreApertura;
    std::string erroreRitornoQuery;
    bool soloSottoconti = false;     // key searches restrict the chart to sub-accounts (Tipo 3)
};

const FamigliaRicerca &Famiglia(MembroRicerca membro);

} // namespace bpx
