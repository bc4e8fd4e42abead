// The batch instalment check. Due dates and amounts are compared as the user reads them: dates as
// "dd/MM/yyyy", amounts as their display text, the computed ones held to two decimals as the product's
// working table holds them (so a stored 33,333 against a computed 33,33 is an anomaly).
#include "posting/ControlloScadenze.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "instalments/CalcoloRate.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

namespace bpx {

using tables::Value;

ControlloScadenze::ControlloScadenze(TDataModuleBrinaPX &dataModule, bool acquisti)
    : m_dataModule(dataModule), m_acquisti(acquisti) {}

// Returns the first failing check only: both dates must parse once trimmed, the start may not come
// after the end (equal days pass), and the number bounds must be both given or both blank. For
// example, NumIniziale "5" with NumFinale "" gives the numbers warning.
std::optional<std::string> ControlloScadenze::VerificaFiltro(const FiltroFatture &filtro) {
    if (!parseDate(trim(filtro.DataIniziale)) || !parseDate(trim(filtro.DataFinale)))
        return "Per proseguire si prega di impostare correttamente le date";
    if (*parseDate(trim(filtro.DataIniziale)) > *parseDate(trim(filtro.DataFinale))) return std::string(kDateInvertite);
    // Compares emptiness on both sides, so a single blank bound is refused while two blanks mean
    // no number filter.
    if (trim(filtro.NumIniziale).empty() != trim(filtro.NumFinale).empty())
        return "Per proseguire si prega di impostare correttamente i numeri documento";
    return std::nullopt;
}

std::vector<std::string> ControlloScadenze::Controlla(const ParametriContabilizzazione &p, const FiltroFatture &filtro) {
    // Cleared first so TabAnalisiTmp reflects only this call; a throw partway leaves the
    // instalments of the invoices handled so far.
    m_rate.clear();
    TTabXForm &store = m_dataModule.TabX();
    const std::string lavoroDir = store.GetV("LavoroDir");
    struct Fattura {
        Date data;
        std::string numero, persona;
        long long pagamento = 0;
        // Kept apart from the code so a null PAGAMENTO is reported as missing instead of being
        // looked up as a number.
        bool senzaPagamento = true;
        double totale = 0, iva = 0;
    };
    std::vector<Fattura> fatture;
    {
        firebird::Query q(store.IBDatabase1(), store.IBTransaction1());
        q.addLine(std::string("SELECT * FROM ") + (m_acquisti ? "FATTURECAR" : "FATTURE"));
        // Same selection conditions as the window's filter; the ordering fixes the order of the
        // anomaly lines.
        CondizioniSelezione(q, "", p, filtro, false);
        q.addLine("ORDER BY DATADOCUMENTO, NDOCUMENTO");
        q.open();
        for (; !q.eof(); q.next()) {
            Fattura f;
            f.data = q.fieldByName("DATADOCUMENTO").asDate();
            f.numero = trim(q.fieldByName("NDOCUMENTO").asString());
            f.persona = trim(q.fieldByName(m_acquisti ? "CODICEFORNITORE" : "CODICECLIENTE").asString());
            f.senzaPagamento = q.fieldByName("PAGAMENTO").isNull();
            f.pagamento = q.fieldByName("PAGAMENTO").asInteger();
            f.totale = q.fieldByName("TOTALEDOCUMENTO").asFloat();
            f.iva = q.fieldByName("TOTALEIVA").asFloat();
            fatture.push_back(std::move(f));
        }
        q.close();
    }

    const std::string fattura = m_acquisti ? "Fattura di carico n° " : "Fattura n° ";
    std::vector<std::string> righe;
    ArchivioPagamenti pagamenti(lavoroDir);
    const char *cartella = m_acquisti ? "SCADFOR" : "SCADCLI";
    tables::Table scadenze(joinPath(lavoroDir, cartella), std::string(cartella) + ".DB");
    scadenze.open();
    for (const Fattura &f : fatture) {
        const std::string chi = fattura + f.numero + " del " + f.data.toItalian() + ": ";
        const std::optional<Pagamento> termine =
            f.senzaPagamento ? std::nullopt : pagamenti.Cerca(static_cast<int>(f.pagamento));
        // Without its term the schedule cannot be computed; comparing with another term's would be wrong.
        if (!termine) {
            // A null code gives "codice pagamento mancante"; a code 7 missing from the archive
            // gives "codice pagamento 7 sconosciuto".
            righe.push_back(chi + "codice pagamento " + (f.senzaPagamento ? std::string("mancante")
                                                                           : std::to_string(f.pagamento) + " sconosciuto"));
            continue;
        }
        const CalcoloRate calcolo(*termine, Chiamante::AnalisiScadenze);
        const Importo totale = Importo::DelDocumento(f.totale, f.data), iva = Importo::DelDocumento(f.iva, f.data);
        const int n = calcolo.CalcolaNumeroRate(totale);
        // A term that yields no instalments adds no rows and no anomaly for that invoice.
        if (n <= 0) continue;
        const Date decorrenza = calcolo.CalcolaDecorrenzaPagamento(f.data);
        // Start of this invoice's rows in m_rate, so the comparison loop below checks only the
        // rows just added.
        const size_t prima = m_rate.size();
        for (int k = 1; k <= n; ++k)
            m_rate.push_back({f.data, f.numero, f.persona, k, calcolo.CalcolaDataRata(k, decorrenza),
                              calcolo.CalcolaImportoRata(k, n, f.data, iva, totale).Valore()});

        // Against the stored schedule, by its key; stored instalments beyond n are not looked at.
        for (size_t i = prima; i < m_rate.size(); ++i) {
            const RataAnalisi &r = m_rate[i];
            const std::string k = std::to_string(r.NumeroRata);
            // The key is the document date, number, person code and instalment number, in that
            // order. A missing row gives one line and skips the date and amount checks.
            if (!scadenze.findKey({Value{r.DataDocumento}, Value{r.NumeroDocumento}, Value{r.CodicePersona},
                                   Value{static_cast<long long>(r.NumeroRata)}})) {
                righe.push_back(chi + "manca scadenza della " + k + "° rata");
                continue;
            }
            // The date and amount checks are independent, so one instalment can add two lines.
            if (scadenze.fieldByName("DataScadenza").asDate().toItalian() != r.DataScadenza.toItalian())
                righe.push_back(chi + "data scadenza (" + k + "° rata) non corretta");
            if (formatFloat(scadenze.fieldByName("ImportoRata").asFloat()) != formatFloat(r.ImportoRata))
                righe.push_back(chi + "importo " + k + "° rata non corretto");
        }
    }
    // An empty list means every computed instalment matched its stored row.
    return righe;
}

} // namespace bpx
