// Saving a schedule. The document's stored rows are the range of the primary index on date, number and
// person. Everything the saving decides on (grouped rows, posting flags, the highest code) is read inside
// the same transaction that writes, so no other writer can slip in between the check and the write.
#include "instalments/AggiornamentoScadenzario.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "instalments/CalcoloRate.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableTransaction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace bpx {

const char *const AggiornamentoScadenzario::kRateRaggruppate =
    "Non sono ammessi aggiornamenti in quanto esistono rate raggrupate.";
const char *const AggiornamentoScadenzario::kDataNonValida =
    "Attenzione: ci sono delle rate con data scadenza non valida";
const char *const AggiornamentoScadenzario::kContabilizzazioneCambiata =
    "Non sono ammessi aggiornamenti: dopo l'apertura della finestra la contabilizzazione ha cambiato le rate "
    "di questo documento. Chiudere senza aggiornamento e riaprire lo scadenzario.";

namespace {

long long codice(double valore) { return std::llround(valore); }

// Rows of one code: how many, and how many of them posted.
struct StatoCodice {
    int righe = 0;
    int contabilizzate = 0;
};

bool raggruppata(tables::Table &s) {
    return s.fieldByName("Raggruppato").asInteger() > 0 || s.fieldByName("CodiceIntRaggrupp").asFloat() > 0;
}

} // namespace

AggiornamentoScadenzario::AggiornamentoScadenzario(std::string lavoroDir, GenereDocumento genere,
                                                   TestataScadenze testata)
    : m_lavoroDir(std::move(lavoroDir)), m_genere(genere), m_testata(std::move(testata)) {}

bool AggiornamentoScadenzario::RateRaggruppate() {
    tables::Table s(DocumentoScadenze::CartellaScadenze(m_lavoroDir, m_genere),
                    std::string(Tabelle(m_genere).scadenze) + ".DB");
    s.open();
    const std::vector<tables::Value> chiave = {m_testata.dataDocumento, m_testata.numeroDocumento,
                                               m_testata.codicePersona};
    s.setRange(chiave, chiave);
    for (s.first(); !s.eof(); s.next())
        if (raggruppata(s)) return true;
    return false;
}

std::optional<std::string> AggiornamentoScadenzario::Aggiorna(const std::vector<RigaScadenza> &righe,
                                                              const std::vector<RigaScadenza> &caricate) {
    const TestataScadenze &h = m_testata;
    const int decimali = h.Decimali();
    for (const RigaScadenza &r : righe) {
        if (r.DataScadenza.dayNumber() <= 0) return std::string(kDataNonValida);
        // Rows another program stored with too many decimals are not written back as they are.
        if (DecimaliImporto(r.Importo) > decimali)
            return "Attenzione: la rata " + std::to_string(r.NRata) + " ha un importo (" + formatFloat(r.Importo) +
                   ") con più decimali di quanti il documento ne ammette (" +
                   (h.euro ? std::string("2 in euro") : std::string("nessuno in lire")) + ")";
    }

    tables::Table s(DocumentoScadenze::CartellaScadenze(m_lavoroDir, m_genere),
                    std::string(Tabelle(m_genere).scadenze) + ".DB");
    s.open();
    // Every read below is made inside the transaction that writes: a posting run that flags a bill waits
    // for the commit, and sees the new rows.
    tables::TableTransaction transazione(s);
    const std::vector<tables::Value> chiave = {h.dataDocumento, h.numeroDocumento, h.codicePersona};
    s.setRange(chiave, chiave);

    // The stored rows, whole, to carry what the editor does not write (found by code).
    std::vector<std::vector<tables::Value>> memorizzate;
    std::map<long long, std::size_t> perCodice;
    std::map<long long, StatoCodice> adesso;
    for (s.first(); !s.eof(); s.next()) {
        if (raggruppata(s)) return std::string(kRateRaggruppate);
        const long long c = codice(s.fieldByName("CodiceInterno").asFloat());
        StatoCodice &stato = adesso[c];
        ++stato.righe;
        if (s.fieldByName("Contabilizzato").asInteger() == 1) ++stato.contabilizzate;
        std::vector<tables::Value> valori;
        for (int i = 0; i < s.fieldCount(); ++i) valori.push_back(s.field(i).value());
        perCodice.emplace(c, memorizzate.size());
        memorizzate.push_back(std::move(valori));
    }

    // Posting's decisions since the loading: a flag changed on a row the editor loaded, or a posted row
    // the editor never saw.
    std::map<long long, StatoCodice> allora;
    for (const RigaScadenza &r : caricate) {
        StatoCodice &stato = allora[codice(r.CodiceInterno)];
        ++stato.righe;
        if (r.Contabilizzato == 1) ++stato.contabilizzate;
    }
    for (const auto &[c, stato] : adesso) {
        const auto caricato = allora.find(c);
        if (caricato == allora.end() ? stato.contabilizzate > 0 : caricato->second.contabilizzate != stato.contabilizzate)
            return std::string(kContabilizzazioneCambiata);
    }

    try {
        // New rows take codes above every code of the table, those of this document included.
        s.cancelRange();
        s.setIndexName("CodiceInterno");
        s.last();
        long long ultimo = s.isEmpty() ? 0 : codice(s.fieldByName("CodiceInterno").asFloat());
        s.setIndexName("");
        s.setRange(chiave, chiave);
        for (s.first(); !s.isEmpty(); s.first()) s.deleteRecord();
        s.cancelRange();

        const bool alternativo = clienteAlternativo && s.hasField("CodicePersonaAlternativo");
        std::set<long long> usati;
        for (const RigaScadenza &r : righe) {
            s.append();
            long long c = codice(r.CodiceInterno);
            const auto vecchia = perCodice.find(c);
            if (c > 0 && vecchia != perCodice.end() && usati.insert(c).second) {
                const std::vector<tables::Value> &valori = memorizzate[vecchia->second];
                for (int i = 0; i < static_cast<int>(valori.size()); ++i) s.field(i).setValue(valori[i]);
            } else {
                c = ++ultimo;
            }
            s.fieldByName("DataDocumento").setDate(h.dataDocumento);
            s.fieldByName("NumeroDocumento").setString(h.numeroDocumento);
            s.fieldByName("CodicePersona").setString(h.codicePersona);
            s.fieldByName("NumeroRata").setInteger(r.NRata);
            s.fieldByName("TotaleRate").setFloat(static_cast<double>(righe.size()));
            s.fieldByName("DataScadenza").setDate(r.DataScadenza);
            s.fieldByName("CodiceInterno").setFloat(static_cast<double>(c));
            s.fieldByName("CodicePagamento").setInteger(h.pagamento);
            if (tipoPagamento) s.fieldByName("TipoPagamento").setInteger(*tipoPagamento);
            s.fieldByName("ImportoRata").setFloat(r.Importo);
            s.fieldByName("ImportoDocumento").setFloat(h.totaleDaPagare.Valore());
            s.fieldByName("CodiceBancaAppoggio").setInteger(h.codiceBanca);
            s.fieldByName("DescrizioneBanca").setString(h.banca);
            s.fieldByName("CodiceBancaABI").setString(h.abi);
            s.fieldByName("CodiceSportelloCAB").setString(h.cab);
            s.fieldByName("NContoCorrente").setString(h.nContoCorrente);
            s.fieldByName("Note").setString(r.Note);
            s.fieldByName("EmessaRichiestaPagamento").setInteger(r.EmessaRichPagamento);
            s.fieldByName("Pagato").setInteger(r.Pagato);
            s.fieldByName("Contabilizzato").setInteger(r.Contabilizzato);
            s.fieldByName("CodiceNsBanca").setInteger(r.CodiceNSBanca);
            s.fieldByName("TipoDoc").setString(tipoDoc);
            if (alternativo) s.fieldByName("CodicePersonaAlternativo").setString(h.codicePersonaAlternativo);
            s.post();
        }
        transazione.commit();
    } catch (const std::exception &e) {
        // Nothing of the transaction stays: the rows stored before are there as they were.
        transazione.rollback();
        throw Error(std::string("Aggiornamento dello scadenzario non riuscito, le rate memorizzate sono rimaste "
                                "invariate: ") +
                    e.what());
    }
    return std::nullopt;
}

} // namespace bpx
