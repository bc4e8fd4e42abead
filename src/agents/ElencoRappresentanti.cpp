// LETTRAP.DB: a row per supplier paid in the year, with the supplier's name and the tax payment code of
// its withholding reason. Texts from the company database have their apostrophes restored. The sums add
// amounts of two decimals exactly, so no binary residue (300,00000000000006) reaches the letter.
#include "agents/ElencoRappresentanti.h"

#include "agents/Fornitori.h"
#include "agents/ImportiLettere.h"
#include "agents/TabelleStampa.h"
#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <map>
#include <utility>

namespace bpx {

namespace {
// The working table's base name; the constructor and Rilascia pass the same name.
constexpr const char *kNomeBase = "LETTRAP.DB";

struct Somme {
    // Both totals start at zero with the letters' decimals, so 100,00 + 200,00 gives exactly
    // 300,00.
    Importo imponibile{0, kDecimaliLettere}, ritenuta{0, kDecimaliLettere};
};
} // namespace

ElencoRappresentanti::ElencoRappresentanti(TTabXForm &store, std::string lavoroDir, std::string tempDir)
    : m_store(store), m_lavoroDir(std::move(lavoroDir)),
      m_lettRap(CartellaStampe(tempDir, "LETTRAP"), kNomeBase) {}

ElencoRappresentanti::~ElencoRappresentanti() { Rilascia(); }

void ElencoRappresentanti::Rilascia() { RilasciaTabella(m_lettRap, kNomeBase); }

bool ElencoRappresentanti::GeneraElenco(const std::string &testoAnno) {
    const std::optional<int> anno = LeggiAnno(testoAnno);
    if (!anno) return false;
    PreparaTabellaLavoro(m_lettRap, StrutturaLettRap());

    // The bounds are inclusive: for 2023, a payment on 31/12/2023 counts and one on 01/01/2024
    // does not.
    const Date dal = Date::fromYmd(*anno, 1, 1), al = Date::fromYmd(*anno, 12, 31);
    std::map<std::string, Somme> perFornitore;   // ordered by supplier code
    {
        tables::Table fattRa(joinPath(m_lavoroDir, "FATTRA"), "FATTRA.DB");
        fattRa.open();
        for (fattRa.first(); !fattRa.eof(); fattRa.next()) {
            const Date pagamento = fattRa.fieldByName("DataPagamento").asDate();
            // Invoices with no payment date never count.
            if (pagamento.isEmpty() || pagamento < dal || pagamento > al) continue;
            // operator[] creates zero totals the first time a supplier code appears, so all of
            // that supplier's invoices fold into one row.
            Somme &s = perFornitore[fattRa.fieldByName("Fornitore").asString()];
            s.imponibile += ImportoDi(fattRa.fieldByName("ImponibileIrpef"));
            s.ritenuta += ImportoDi(fattRa.fieldByName("ImportoRitenuta"));
        }
    }
    // If nothing was paid in the year, the result is true with an empty table and CAURITA.DB is
    // never opened.
    if (perFornitore.empty()) return true;

    tables::Table causali(joinPath(m_lavoroDir, "INITAB/CAURITA"), "CAURITA.DB");
    // If CAURITA.DB is missing it stays closed, and CodiceTributoDellaCausale then returns "" for
    // every row.
    if (causali.exists()) causali.open();
    for (const auto &[codice, somme] : perFornitore) {
        m_lettRap.append();
        m_lettRap.fieldByName("CodiceFornitore").setString(codice);
        ScriviImporto(m_lettRap.fieldByName("ImponibileIRPEF"), somme.imponibile);
        ScriviImporto(m_lettRap.fieldByName("ImportoRitenuta"), somme.ritenuta);
        // A code not found in FORNITO keeps its row and sums but gets no name or tribute code.
        const AnagraficaFornitore f = LeggiFornitore(m_store.IBDatabase1(), m_store.IBTransaction1(), codice);
        if (f.trovato) {
            m_lettRap.fieldByName("RagSoc").setString(f.ragSoc);
            const std::string tributo = CodiceTributoDellaCausale(causali, f.info8);
            if (!tributo.empty()) m_lettRap.fieldByName("CodiceTributo").setString(tributo);
        }
        m_lettRap.post();
    }
    m_lettRap.first();
    return true;
}

void ElencoRappresentanti::NuovaRiga(const RigaRappresentante &riga) {
    // Before any list has been generated, the typed row is dropped silently.
    if (!m_lettRap.isOpen()) return;
    m_lettRap.append();
    try {
        m_lettRap.fieldByName("CodiceFornitore").setString(riga.fornitore);
        ScriviImportoDigitato(m_lettRap.fieldByName("ImponibileIRPEF"), riga.imponibileIrpef);
        ScriviImportoDigitato(m_lettRap.fieldByName("ImportoRitenuta"), riga.importoRitenuta);
        m_lettRap.fieldByName("CodiceTributo").setString(riga.tributo);
        // A blank supplier code skips the lookup, and the row has no name.
        if (!trim(riga.fornitore).empty()) {
            const AnagraficaFornitore f =
                LeggiFornitore(m_store.IBDatabase1(), m_store.IBTransaction1(), riga.fornitore);
            if (f.trovato) m_lettRap.fieldByName("RagSoc").setString(f.ragSoc);
        }
        m_lettRap.post();
    } catch (...) {
        // cancel drops the half-filled append before the error is rethrown, so no partial row
        // stays.
        m_lettRap.cancel();
        throw;
    }
}

Definizioni ElencoRappresentanti::Variabili(const std::string &anno) {
    Definizioni v;
    const std::string codice = m_lettRap.fieldByName("CodiceFornitore").asString();
    const AnagraficaFornitore f = AggiungiDestinatario(v, m_store.IBDatabase1(), m_store.IBTransaction1(), codice,
                                                       m_lettRap.fieldByName("RagSoc").asString());
    // The tax code comes from the same lookup that fills the address; it is "" when the supplier
    // is not found.
    v.push_back({"CodiceFiscale", f.cf});
    // Birth and tax-domicile data come from FORNRA; a missing row leaves them all "".
    AggiungiDatiPersonali(v, LeggiDatiPersonali(m_store.IBDatabase1(), m_store.IBTransaction1(), codice));
    v.push_back({"TestoDichiarazione",
                 "Si dichiara che il destinatario della presente ha percepito da questa Ditta, nell'anno " + anno +
                     ", compensi per prestazioni professionali " +
                     "di collaborazione come sopra specificato, assoggettati a ritenuta di acconto ai sensi "
                     "dell'articolo 3 D.P.R" +
                     " 600."});
    v.push_back({"TestoDichiarazione1",
                 "Esattoria Comunale delle Imposte Dirette di BERGAMO, con versamenti cumulativi mensili."});
    v.push_back({"AnnoEsercizio", anno});
    v.push_back({"Divisa", "EURO"});
    // The letterhead: the firm's own particulars, as the statements have them.
    AggiungiDatiDitta(v, m_lavoroDir);
    return v;
}

// Reads the current row. The amounts go through formatFloat of their numeric value and are marked
// numeric for the layout.
Definizioni ElencoRappresentanti::Campi() {
    return {{"Tributo", m_lettRap.fieldByName("CodiceTributo").asString(), TipoDefinizione::Testo},
            {"Imponibile", formatFloat(ImportoDi(m_lettRap.fieldByName("ImponibileIRPEF")).Valore()),
             TipoDefinizione::Numerico},
            {"IRPEFVersata", formatFloat(ImportoDi(m_lettRap.fieldByName("ImportoRitenuta")).Valore()),
             TipoDefinizione::Numerico}};
}

} // namespace bpx
