// STRITAC.DB keeps the nineteen fields of FATTRA.DB plus the tax payment code and the payment
// reference; its key (supplier, payment date, invoice date, number) refuses a hand-made duplicate.
#include "agents/SituazioneRitenute.h"

#include "agents/Fornitori.h"
#include "agents/ImportiLettere.h"
#include "agents/TabelleStampa.h"
#include "common/Paths.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <algorithm>
#include <set>
#include <utility>

namespace bpx {

namespace {
constexpr const char *kLisFor = "LISFOR.DB";
constexpr const char *kStRitAc = "STRITAC.DB";

// The fields copied from FATTRA.DB into STRITAC.DB, in this order; the same names exist in both
// tables.
const char *const kCampiFattRa[] = {
    "Fornitore",       "DataPagamento",  "DataFattura",        "NumeroFattura",    "Compensi",
    "Rimborsi",        "Iva",            "TotaleFattura",      "AltreSommeNonSogg", "PercDaAssARitenuta",
    "ImponibileIrpef", "PercRitenuta",   "ImportoRitenuta",    "CompensoNetto",    "ImportoDaPagare",
    "DataScadenzaVers", "PercEnasarco",  "ImportoEnasarco",    "ScadenzaEnasarco"};

// An invoice's field into the statement: amounts as amounts of the letters, so that each line prints
// what the grid shows and the statement's sums add up; an empty field stays empty.
void CopiaCampo(const tables::Field &origine, tables::Field destinazione) {
    // Amount fields are read with the letters' rounding; non-amount fields, and null amounts, are
    // copied as they are.
    if (ImportoDellaSituazione(origine.name()) && !origine.isNull()) ScriviImporto(destinazione, ImportoDi(origine));
    else destinazione.setValue(origine.value());
}
} // namespace

Date DataUtileScadenza(const Date &scadenza) {
    // An empty date is returned unchanged.
    if (scadenza.isEmpty()) return scadenza;
    // 6 and 7 are Saturday and Sunday: a Saturday moves two days and a Sunday one, both to Monday.
    switch (scadenza.dayOfWeek()) {
    case 6: return scadenza.addDays(2);
    case 7: return scadenza.addDays(1);
    default: return scadenza;
    }
}

bool PeriodoPagamenti::comprende(const Date &dataPagamento) const {
    // A payment with no date counts only when the period asks for it.
    if (dataPagamento.isEmpty()) return ancheSenzaDataPagamento;
    // Both ends are inclusive.
    return dataPagamento >= dal && dataPagamento <= al;
}

SituazioneRitenute::SituazioneRitenute(TTabXForm &store, std::string lavoroDir, std::string tempDir)
    : m_store(store), m_lavoroDir(std::move(lavoroDir)), m_lisFor(CartellaStampe(tempDir, "LISFOR"), kLisFor),
      m_stRitAc(CartellaStampe(tempDir, "STRITAC"), kStRitAc) {}

SituazioneRitenute::~SituazioneRitenute() { Rilascia(); }

void SituazioneRitenute::Rilascia() {
    RilasciaTabella(m_stRitAc, kStRitAc);
    RilasciaTabella(m_lisFor, kLisFor);
}

bool SituazioneRitenute::Selezionato(const std::string &codice) const {
    // Linear search over the codes.
    return std::find(m_selezione.begin(), m_selezione.end(), codice) != m_selezione.end();
}

void SituazioneRitenute::InvertiSelezione(const std::string &codice) {
    const auto it = std::find(m_selezione.begin(), m_selezione.end(), codice);
    if (it == m_selezione.end()) m_selezione.push_back(codice);
    else m_selezione.erase(it);
}

void SituazioneRitenute::SelezionaTutti() {
    // A closed or empty supplier list leaves the selection as it was.
    if (!m_lisFor.isOpen() || m_lisFor.isEmpty()) return;
    m_selezione.clear();
    // The user's current row is restored after the walk.
    const tables::Bookmark qui = m_lisFor.bookmark();
    for (m_lisFor.first(); !m_lisFor.eof(); m_lisFor.next())
        m_selezione.push_back(m_lisFor.fieldByName("Fornitore").asString());
    if (qui.valid()) m_lisFor.gotoBookmark(qui);
}

void SituazioneRitenute::DeselezionaTutti() { m_selezione.clear(); }

void SituazioneRitenute::GeneraFornitori(const PeriodoPagamenti &periodo) {
    m_selezione.clear();
    PreparaTabellaLavoro(m_lisFor, StrutturaLisFor());
    // The set keeps each code once and sorted, so LISFOR.DB gets one row per supplier in code
    // order.
    std::set<std::string> codici;
    {
        // The invoice table is closed at the end of this block, before the supplier list is
        // filled.
        tables::Table fattRa(joinPath(m_lavoroDir, "FATTRA"), "FATTRA.DB");
        fattRa.open();
        for (fattRa.first(); !fattRa.eof(); fattRa.next())
            if (periodo.comprende(fattRa.fieldByName("DataPagamento").asDate()))
                codici.insert(fattRa.fieldByName("Fornitore").asString());
    }
    for (const std::string &codice : codici) {
        m_selezione.push_back(codice);
        m_lisFor.append();
        m_lisFor.fieldByName("Fornitore").setString(codice);
        const AnagraficaFornitore f = LeggiFornitore(m_store.IBDatabase1(), m_store.IBTransaction1(), codice);
        // A supplier missing from FORNITO keeps an empty RagSoc.
        if (f.trovato) m_lisFor.fieldByName("RagSoc").setString(f.ragSoc);
        m_lisFor.post();
    }
    m_lisFor.first();
}

bool SituazioneRitenute::GeneraSituazione(const PeriodoPagamenti &periodo) {
    PreparaTabellaLavoro(m_stRitAc, StrutturaStRitAc());
    {
        tables::Table fattRa(joinPath(m_lavoroDir, "FATTRA"), "FATTRA.DB");
        fattRa.open();
        for (fattRa.first(); !fattRa.eof(); fattRa.next()) {
            if (!periodo.comprende(fattRa.fieldByName("DataPagamento").asDate())) continue;
            // An empty selection lets every supplier through.
            if (!m_selezione.empty() && !Selezionato(fattRa.fieldByName("Fornitore").asString())) continue;
            m_stRitAc.append();
            for (const char *campo : kCampiFattRa) CopiaCampo(fattRa.fieldByName(campo), m_stRitAc.fieldByName(campo));
            m_stRitAc.post();
        }
    }
    // Nothing to enrich when no invoice matched.
    if (m_stRitAc.isEmpty()) return false;

    tables::Table causali(joinPath(m_lavoroDir, "INITAB/CAURITA"), "CAURITA.DB");
    // The reasons table is opened only when its file exists.
    if (causali.exists()) causali.open();
    for (m_stRitAc.first(); !m_stRitAc.eof(); m_stRitAc.next()) {
        m_stRitAc.edit();
        // Every row gets the same payment reference.
        m_stRitAc.fieldByName("EstremiVers").setString("CONTO FISCALE");
        const AnagraficaFornitore f = LeggiFornitore(m_store.IBDatabase1(), m_store.IBTransaction1(),
                                                     m_stRitAc.fieldByName("Fornitore").asString());
        if (f.trovato) {
            // The tax code is written only when the supplier's reason has one; otherwise the
            // copied value stays.
            const std::string tributo = CodiceTributoDellaCausale(causali, f.info8);
            if (!tributo.empty()) m_stRitAc.fieldByName("Tributo").setString(tributo);
        }
        m_stRitAc.post();
    }
    m_stRitAc.first();
    return true;
}

void SituazioneRitenute::NuovaRiga(const RigaSituazione &r) {
    if (!m_stRitAc.isOpen()) return;
    m_stRitAc.append();
    // On any failure the pending row is cancelled and the error passed on, so no partial row is
    // left in the table.
    try {
        const std::pair<const char *, const std::string *> valori[] = {
            {"Fornitore", &r.fornitore},         {"DataPagamento", &r.dataPagamento},
            {"DataFattura", &r.dataFattura},     {"NumeroFattura", &r.numeroFattura},
            {"Compensi", &r.onorari},            {"Rimborsi", &r.rimborsi},
            {"Iva", &r.iva},                     {"TotaleFattura", &r.totaleFattura},
            {"ImponibileIrpef", &r.imponibileIrpef}, {"PercRitenuta", &r.percRitenuta},
            {"ImportoRitenuta", &r.importoRitenuta}, {"ImportoDaPagare", &r.totalePagato},
            {"Tributo", &r.tributo},             {"EstremiVers", &r.estremiVers}};
        for (const auto &[campo, valore] : valori) {
            // Amounts are parsed in Italian form and rounded; the rest are stored as typed text.
            if (ImportoDellaSituazione(campo)) ScriviImportoDigitato(m_stRitAc.fieldByName(campo), *valore);
            else m_stRitAc.fieldByName(campo).setString(*valore);
        }
        m_stRitAc.post();
    } catch (...) {
        m_stRitAc.cancel();
        throw;
    }
}

Definizioni SituazioneRitenute::Variabili(int anno) {
    Definizioni v;
    // Year 0 prints an empty "Anno".
    v.push_back({"Anno", anno > 0 ? std::to_string(anno) : std::string()});
    const std::string codice = m_stRitAc.fieldByName("Fornitore").asString();
    // A supplier not in FORNITO gives empty texts.
    const AnagraficaFornitore f = LeggiFornitore(m_store.IBDatabase1(), m_store.IBTransaction1(), codice);
    v.push_back({"RagSoc", f.ragSoc});
    v.push_back({"Indirizzo", f.indirizzo});
    v.push_back({"Cap", f.cap});
    v.push_back({"Citta", f.citta});
    v.push_back({"Provincia", f.provincia});
    v.push_back({"CodiceFiscale", f.cf});
    v.push_back({"PartitaIvaFor", f.pi});
    AggiungiDatiPersonali(v, LeggiDatiPersonali(m_store.IBDatabase1(), m_store.IBTransaction1(), codice));
    // The currency is always printed as EURO.
    v.push_back({"Divisa", "EURO"});

    AggiungiDatiDitta(v, m_lavoroDir);
    return v;
}

Definizioni SituazioneRitenute::Campi() {
    Definizioni c;
    for (int i = 0; i < m_stRitAc.fieldCount(); ++i) {
        tables::Field f = m_stRitAc.field(i);
        switch (f.type()) {
        case tables::FieldType::SmallInt:
        case tables::FieldType::Integer:
        case tables::FieldType::Float:
            // A null number becomes an empty text, so the layout does not print a zero.
            c.push_back({f.name(), f.isNull() ? std::string() : f.asString(), TipoDefinizione::Numerico});
            break;
        case tables::FieldType::Boolean:
            c.push_back({f.name(), f.asString(), TipoDefinizione::Booleano});
            break;
        default:
            c.push_back({f.name(), f.asString(), TipoDefinizione::Testo});
        }
    }
    // Adds the payment deadline moved past a weekend: a Sunday deadline prints as the following
    // Monday.
    c.push_back({"DataUtileScadenzaVers",
                 DataUtileScadenza(m_stRitAc.fieldByName("DataScadenzaVers").asDate()).toItalian()});
    return c;
}

} // namespace bpx
