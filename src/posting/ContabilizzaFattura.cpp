// The posting engine. Numbers: an entry's NRegistrazione is one above the day's highest, found on the
// primary index (DataRegistrazione, NRegistrazione) with a range on the day and its last record, so a
// day past 9999 entries still numbers on (the product searched from the key (day, 9999) and lost count
// there). CodiceInterno is the highest stored plus one, or the Firebird generator's next value when the
// firm says so. Everything an invoice entry needs from Firebird is read before its header is written, so
// a refused invoice leaves nothing behind.
#include "posting/ContabilizzaFattura.h"

#include "common/Errors.h"
#include "common/Importo.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "lookups/CodiceConto.h"
#include "platform/ui/Dialogs.h"
#include "posting/Sezione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace bpx {

using tables::Value;

namespace {

// The opposite of a stored side; empty for a text that names no side.
std::string Opposto(const std::string &lato) {
    // LeggiSezione gives no value for a text that names no side, and then the result is an empty
    // string rather than a guessed side. A reason code with a blank DACliFor therefore gives blank
    // sides on its counterpart and row-account lines.
    const std::optional<Sezione> s = LeggiSezione(lato);
    return s ? Sigla(Opposta(*s)) : std::string();
}

// Internal codes are stored and searched as floating values, so the integer code is widened to
// double. Every write and every key on CodiceInterno or CodiceRegistrazione goes through this one
// conversion.
Value Codice(long long codice) { return Value{static_cast<double>(codice)}; }

// Rounds to nearest rather than truncating, so a stored float such as 41.9999999 still reads back
// as 42.
long long Intero(double x) { return std::llround(x); }

// Builds the invoice's name for messages, e.g. a purchase numbered "12/A" gives "Ft. Car. N: 12/A
// del " followed by the date in Italian form; a sale drops "Car.".
std::string DescrizioneFattura(const std::string &nDocumento, const Date &dataDocumento, bool acquisto) {
    return std::string(acquisto ? "Ft. Car. N: " : "Ft. N: ") + nDocumento + " del " + dataDocumento.toItalian();
}

} // namespace

// The parts of a reason code that posting reads.
struct TContabilizzaFattura::CausaleContabile {
    // One of the reason code's seven account slots, read from the fields ContoN, DAN and
    // TipoImportoN with N from 1 to 7.
    struct Slot {
        CodiceConto conto;
        std::string lato;
        // Which amount the slot posts: 1 the pending net amount, 3 the taxable total, 6 the
        // document total. Types 2, 4 and 5 mark VAT slots, and a value below 1 makes the slot
        // skipped.
        long long tipoImporto = 0;
    };
    // Copied as raw values onto the header, and used as the first two parts of the protocol index
    // key in TestProtocollo.
    Value tipoRegistroIva, nRegistroIva;
    // Flags compared with 1. cliente and fornitore choose which party code the header stores and
    // whether a party line is posted; movimentaCPartita chooses one counterpart line over the slot
    // lines.
    long long cliente = 0, fornitore = 0, movimentaCPartita = 0;
    // Side of the party line; its opposite is the side of the counterpart and row-account lines.
    std::string daCliFor;
    // Seven slots, matching the loop in LeggiCausale that fills them.
    std::array<Slot, 7> slot;

    // The first slot of type 2, 4 or 5 gives the account and side of the VAT lines.
    const Slot *SlotIva() const {
        // Scans in slot order, so when slots 3 and 5 are both of VAT type the earlier one wins. No
        // VAT slot gives null, which callers treat as a reason code without a VAT side.
        for (const Slot &s : slot)
            if (s.tipoImporto == 2 || s.tipoImporto == 4 || s.tipoImporto == 5) return &s;
        return nullptr;
    }
};

// An invoice entry's reason code, party, registration date, protocol and row accounts, as checked.
struct TContabilizzaFattura::FatturaVerificata {
    CausaleContabile causale;
    Persona persona;
    Date dataRegistrazione;
    // Already shifted by the firm's offset when AbilitaDisallProtocol is 1.
    double protocollo = 0;
    // One pair per row account with the summed row amounts, in account order as the query sorts
    // them.
    std::vector<std::pair<CodiceConto, double>> righe;
};

// Derives all three folders from the work folder; the lines table sits in a subfolder of the
// journal folder.
void ImpostaPercorsiContabili(TDataModuleBrinaPX &dataModule, const std::string &lavoroDir) {
    dataModule.CartellaCausali = joinPath(lavoroDir, "INITAB/CAUSALI");
    dataModule.CartellaPNota = joinPath(lavoroDir, "PNOTA");
    dataModule.CartellaPNotaMov = joinPath(lavoroDir, "PNOTA/PNOTAMOV");
}

double ConvertiNDocumentoInNProtocollo(const std::string &nDocumento, const std::string &protocollo) {
    // Any text other than "-1" must parse as a number, or a ConversionError is thrown;
    // VerificaFattura and TestProtocollo catch it and refuse with a message.
    if (protocollo != "-1") {
        if (auto numero = parseNumber(protocollo)) return *numero;
        throw ConversionError("Il numero protocollo \"" + protocollo + "\" non è un numero");
    }
    // With "-1" the protocol comes from the document number's leading digits: "123/A" gives 123,
    // "A12" gives 0 because the first character is no digit, and an empty number gives 0.
    double numero = 0;
    for (char c : nDocumento) {
        if (c < '0' || c > '9') break;
        numero = numero * 10 + (c - '0');
    }
    return numero;
}

// Opens every table the engine reads or writes, then tries the journal lock. Both Firebird queries
// are built on the data module's one database and transaction.
TContabilizzaFattura::TContabilizzaFattura(TDataModuleBrinaPX &dataModule, ImpostazioniContabilizzazione impostazioni)
    : m_dataModule(dataModule), m_impostazioni(std::move(impostazioni)),
      m_queryAux1(dataModule.TabX().IBDatabase1(), dataModule.TabX().IBTransaction1()),
      m_queryRighe(dataModule.TabX().IBDatabase1(), dataModule.TabX().IBTransaction1()) {
    // Paths are derived from LavoroDir only when one of the three is missing, and then all three
    // are rewritten, including any already set.
    if (m_dataModule.CartellaPNota.empty() || m_dataModule.CartellaPNotaMov.empty() ||
        m_dataModule.CartellaCausali.empty())
        ImpostaPercorsiContabili(m_dataModule, m_dataModule.TabX().GetV("LavoroDir"));

    // Four cursors on the same PNOTA.DB. m_pnota appends headers, m_pnotaPerData ranges over one
    // day on the primary index, and the other two look up by code and by protocol, so moving one
    // cursor for a search leaves the others where they are.
    for (tables::Table *t : {&m_pnota, &m_pnotaPerData, &m_pnotaPerCodice, &m_pnotaPerProtocollo}) {
        t->setDirectory(m_dataModule.CartellaPNota);
        t->setFileName("PNOTA.DB");
    }
    // m_righeSaldo is a second cursor on the lines table, so the ranges set by
    // DeterminaSquadratura do not disturb the ranges AggiungiRiga sets on m_pnotaMov.
    for (tables::Table *t : {&m_pnotaMov, &m_righeSaldo}) {
        t->setDirectory(m_dataModule.CartellaPNotaMov);
        t->setFileName("PNOTAMOV.DB");
    }
    m_causali.setDirectory(m_dataModule.CartellaCausali);
    m_causali.setFileName("CAUSALI.DB");
    m_pnotaPerCodice.setIndexName("CodiceInterno");
    m_pnotaPerProtocollo.setIndexName("protocol");

    // The tables open before the lock is tried, so a failing open throws before any lock is taken.
    // A refused lock does not throw; callers ask HaBlocco.
    m_pnota.open();
    m_pnotaMov.open();
    m_causali.open();
    m_pnotaPerData.open();
    m_pnotaPerCodice.open();
    m_pnotaPerProtocollo.open();
    m_righeSaldo.open();

    // Emplaced last; the lock file stays held as long as the engine and is released when m_blocco
    // is destroyed with it.
    m_blocco.emplace(m_dataModule.CartellaPNota);
}

TContabilizzaFattura::~TContabilizzaFattura() = default;

// False both when no lock object exists and when the flock was refused.
bool TContabilizzaFattura::HaBlocco() const { return m_blocco && m_blocco->Acquisito(); }

// Refusals are shown to the user through this call instead of being thrown, and posting then
// returns an outcome.
void TContabilizzaFattura::Errore(const std::string &testo) const { ui::showError(testo); }

// Looks the code up on the reason-code table's key. An unknown code gives no value, and each
// caller turns that into its own message.
std::optional<TContabilizzaFattura::CausaleContabile> TContabilizzaFattura::LeggiCausale(int causale) {
    if (!m_causali.findKey({Value{static_cast<long long>(causale)}})) return std::nullopt;
    CausaleContabile c;
    c.tipoRegistroIva = m_causali.fieldByName("TipoRegistroIva").value();
    c.nRegistroIva = m_causali.fieldByName("NRegistroIva").value();
    c.cliente = m_causali.fieldByName("Cliente").asInteger();
    c.fornitore = m_causali.fieldByName("Fornitore").asInteger();
    c.movimentaCPartita = m_causali.fieldByName("MovimentaCPartita").asInteger();
    c.daCliFor = m_causali.fieldByName("DACliFor").asString();
    // Field names carry the suffixes 1 to 7 while the array index runs from 0.
    for (int n = 0; n < 7; ++n) {
        const std::string k = std::to_string(n + 1);
        c.slot[n].conto = CodiceConto::ComeScritto(m_causali.fieldByName("Conto" + k).asString());
        c.slot[n].lato = m_causali.fieldByName("DA" + k).asString();
        c.slot[n].tipoImporto = m_causali.fieldByName("TipoImporto" + k).asInteger();
    }
    return c;
}

// Uses the shared auxiliary query, closed first so a previous read does not linger. A code with no
// row gives a Persona whose trovata stays false; only the first row is read.
TContabilizzaFattura::Persona TContabilizzaFattura::LeggiPersona(const std::string &codice, bool fornitore) {
    firebird::Query &q = m_queryAux1;
    q.close();
    q.setSql(fornitore ? "SELECT CONTO, CONTROPARTITAABITUALE FROM FORNITO WHERE CODICE = :CODICE"
                       : "SELECT CONTO, CONTROPARTITAABITUALE FROM CLIENTI WHERE CODICE = :CODICE");
    q.setParam("CODICE", codice);
    firebird::QueryGuard lettura(q);
    Persona p;
    if (q.eof()) return p;
    p.trovata = true;
    // Both accounts are trimmed before parsing, so a code padded with spaces in Firebird becomes
    // its bare text.
    p.conto = CodiceConto::ComeScritto(trim(q.field(0).asString()));
    p.contropartita = CodiceConto::ComeScritto(trim(q.field(1).asString()));
    return p;
}

// Finds the invoice by its Firebird ID. Without an ID it uses the document date and number, plus
// the supplier code for a purchase.
std::vector<std::pair<CodiceConto, double>> TContabilizzaFattura::LeggiContiRighe(const FatturaDaContabilizzare &f) {
    firebird::Query &q = m_queryRighe;
    q.close();
    q.clearSql();
    q.addLine("SELECT R.CONTO, SUM(R.IMPORTO) AS IMPONIBILE");
    q.addLine(f.Acquisto ? "FROM FATTURECAR A JOIN RIGHEFATTURECAR R ON A.ID = R.CODICEFATTURA"
                         : "FROM FATTURE A JOIN RIGHE R ON A.ID = R.CODICEFATTURA");
    if (!f.IdFattura.empty()) {
        q.addLine("WHERE A.ID = :ID");
    } else {
        q.addLine("WHERE A.DATADOCUMENTO = :DATADOCUMENTO AND A.NDOCUMENTO = :NDOCUMENTO");
        if (f.Acquisto) q.addLine("AND A.CODICEFORNITORE = :CODICEFORNITORE");
    }
    // A row whose account is blank has no account, as one without it.
    q.addLine("AND R.CONTO IS NOT NULL AND R.CONTO <> ''");
    // Grouping sums all rows of an account into one amount, e.g. rows of 100 and 50 on one account
    // give a single pair with 150. Ordering by account fixes the order in which the row lines are
    // later written.
    q.addLine("GROUP BY R.CONTO ORDER BY R.CONTO");
    if (!f.IdFattura.empty()) {
        q.setParam("ID", f.IdFattura);
    } else {
        q.setParam("DATADOCUMENTO", f.DataDocumento);
        q.setParam("NDOCUMENTO", f.NDocumento);
        if (f.Acquisto) q.setParam("CODICEFORNITORE", f.CodicePersona);
    }
    firebird::QueryGuard lettura(q);
    std::vector<std::pair<CodiceConto, double>> righe;
    // An invoice without qualifying rows gives an empty vector, which makes ScriviRigheFattura
    // post without row accounts.
    for (; !q.eof(); q.next()) righe.emplace_back(CodiceConto::ComeScritto(q.field(0).asString()), q.field(1).asFloat());
    return righe;
}

// Normalizes each distinct account text once through CodiceConto::Normalizza and caches the result
// for the engine's lifetime. An empty account is returned untouched without a lookup.
CodiceConto TContabilizzaFattura::Normalizzato(const CodiceConto &conto) const {
    if (conto.Vuoto()) return conto;
    const std::string testo = conto.Testo();
    auto it = m_contiNormalizzati.find(testo);
    if (it == m_contiNormalizzati.end()) {
        const ContoNormalizzato n = CodiceConto::Normalizza(m_dataModule.TabX().GetV("LavoroDir"), testo);
        it = m_contiNormalizzati.emplace(testo, CodiceConto::ComeScritto(n.Testo())).first;
    }
    return it->second;
}

// A sale is registered on its document date. A purchase uses its own registration date text, and a
// text that does not parse gives no value, which callers treat as a refused or unfound invoice.
std::optional<Date> TContabilizzaFattura::DataRegistrazioneDi(const FatturaDaContabilizzare &f) const {
    if (!f.Acquisto) return f.DataDocumento;
    return parseDate(trim(f.DataRegistrazione));
}

// Limits the date cursor to one day. The primary index sorts by number within the day, so the last
// record holds the day's highest number, e.g. numbers 1, 2 and 10000 give 10000.
long long TContabilizzaFattura::CercaUltimaOper(const Date &data) {
    m_pnotaPerData.setRange({Value{data}}, {Value{data}});
    // No entry on that day makes the next number 1.
    if (m_pnotaPerData.isEmpty()) return 0;
    m_pnotaPerData.last();
    return Intero(m_pnotaPerData.fieldByName("NRegistrazione").asFloat());
}

std::pair<long long, long long> TContabilizzaFattura::NuoviNumeri(const Date &dataRegistrazione) {
    // An empty journal gives number 1 and code 1 (or the generator's) by the same rule as any other day.
    const long long numero = CercaUltimaOper(dataRegistrazione) + 1;
    long long codice = 0;
    // A generator value that does not parse as an integer throws rather than letting an entry be
    // written without a code.
    if (m_impostazioni.CodiceDaGeneratore()) {
        const std::string testo = m_dataModule.CodiceInternoPNotaFirebird();
        const auto valore = parseInteger(testo);
        if (!valore) throw DatabaseError("Il generatore PNOTACODICEINTERNO non ha dato il codice della registrazione");
        codice = *valore;
    } else {
        codice = 1;
        // Otherwise the last record on the CodiceInterno index holds the highest code; an empty
        // table starts at 1.
        if (!m_pnotaPerCodice.isEmpty()) {
            m_pnotaPerCodice.last();
            codice = Intero(m_pnotaPerCodice.fieldByName("CodiceInterno").asFloat()) + 1;
        }
    }
    return {numero, codice};
}

// Passes the PrimaDellaTestata callback the code, date and number of the record still being
// edited, then posts it. If the callback or the post throws, the pending record is cancelled so
// the table does not stay in append mode, and the exception goes on.
void TContabilizzaFattura::RegistraTestata() {
    try {
        if (PrimaDellaTestata)
            PrimaDellaTestata(Intero(m_pnota.fieldByName("CodiceInterno").asFloat()),
                              m_pnota.fieldByName("DataRegistrazione").asDate(),
                              Intero(m_pnota.fieldByName("NRegistrazione").asFloat()));
        m_pnota.post();
    } catch (...) {
        m_pnota.cancel();
        throw;
    }
}

void TContabilizzaFattura::AggiungiRiga(long long codice, const Riga &riga) {
    m_pnotaMov.setRange({Codice(codice)}, {Codice(codice)});
    long long nriga = 1;
    // An entry without lines starts at 1.
    if (!m_pnotaMov.isEmpty()) {
        m_pnotaMov.last();
        nriga = m_pnotaMov.fieldByName("NRiga").asInteger() + 1;
    }
    m_pnotaMov.append();
    try {
        m_pnotaMov.fieldByName("CodiceRegistrazione").setValue(Codice(codice));
        m_pnotaMov.fieldByName("NRiga").setInteger(nriga);
        m_pnotaMov.fieldByName("Conto").setString(riga.conto.Testo());
        m_pnotaMov.fieldByName("DareAvere").setString(riga.lato);
        // Each optional amount is written only when present, so an absent one leaves its field
        // unwritten on the new record.
        if (riga.imponibile) m_pnotaMov.fieldByName("Imponibile").setFloat(*riga.imponibile);
        if (riga.codiceIva) m_pnotaMov.fieldByName("CodiceIva").setInteger(*riga.codiceIva);
        if (riga.imposta) m_pnotaMov.fieldByName("Imposta").setFloat(*riga.imposta);
        if (riga.importoTotale) m_pnotaMov.fieldByName("ImportoTotale").setFloat(*riga.importoTotale);
        m_pnotaMov.fieldByName("DescrizioneSupplementare").setString(riga.descrizione);
        m_pnotaMov.post();
    } catch (...) {
        m_pnotaMov.cancel();
        throw;
    }
}

// Writes an account line with a total only, with no VAT code, taxable amount or tax. An absent
// importo leaves ImportoTotale unwritten.
void TContabilizzaFattura::RigaConto(long long codice, const CodiceConto &conto, const std::string &lato,
                                     std::optional<double> importo, const std::string &descrizione) {
    Riga r;
    r.conto = conto;
    r.lato = lato;
    r.importoTotale = importo;
    r.descrizione = descrizione;
    AggiungiRiga(codice, r);
}

// Posts one invoice: checks first, then the header, then its lines. -1 means refused with a
// message already shown; otherwise the result is the entry's internal code.
long long TContabilizzaFattura::InserisciFattura(const FatturaDaContabilizzare &f) {
    // Clears the pending type-1 amount so one left over from a previous invoice never reaches this
    // invoice's lines.
    m_importoTipo1.reset();
    const std::optional<FatturaVerificata> verificata = VerificaFattura(f);
    if (!verificata) return -1;
    const long long codice = ScriviTestataFattura(f, *verificata);
    ScriviRigheFattura(f, *verificata, codice);
    return codice;
}

// Everything the entry needs, read and checked before anything is written: a refused invoice leaves
// nothing behind.
std::optional<TContabilizzaFattura::FatturaVerificata>
TContabilizzaFattura::VerificaFattura(const FatturaDaContabilizzare &f) {
    // Checks run in order; the first failure shows one message and stops, and none of them writes
    // to the journal.
    if (f.Genere == GenereFattura::Sconosciuto) {
        Errore("Contabilizzazione fallita: non riconosciuta fattura o nota di accredito");
        return std::nullopt;
    }
    const auto causale = LeggiCausale(f.Causale);
    if (!causale) {
        Errore("Contabilizzazione fallita: causale sconosciuta");
        return std::nullopt;
    }
    // In counterpart mode the party must also have a counterpart account, which is checked below.
    const bool contropartita = causale->movimentaCPartita == 1;

    const std::string chi = f.Acquisto ? "fornitore" : "cliente";
    const Persona persona = LeggiPersona(f.CodicePersona, f.Acquisto);
    if (!persona.trovata) {
        Errore("Contabilizzazione fallita: " + chi + " non riconosciuto");
        return std::nullopt;
    }
    if (persona.conto.Vuoto()) {
        Errore("Contabilizzazione fallita: " + chi + " senza conto associato");
        return std::nullopt;
    }
    if (contropartita && persona.contropartita.Vuoto()) {
        Errore("Contabilizzazione fallita: " + chi + " senza contropartita");
        return std::nullopt;
    }

    // The product let a bad protocol or registration date of a purchase fail half way through the header
    // with a bare conversion error; here the invoice is refused by name before anything is written.
    const std::string fattura = DescrizioneFattura(f.NDocumento, f.DataDocumento, f.Acquisto);
    const std::optional<Date> dataRegistrazione = DataRegistrazioneDi(f);
    if (!dataRegistrazione) {
        Errore("Contabilizzazione fallita: data di registrazione \"" + f.DataRegistrazione + "\" non valida per la " +
               fattura);
        return std::nullopt;
    }
    // Whitespace alone counts as no protocol.
    if (trim(f.NProtocollo).empty()) {
        Errore("Contabilizzazione fallita: devi assegnare un numero protocollo alla " + fattura);
        return std::nullopt;
    }
    double protocollo = 0;
    try {
        protocollo = ConvertiNDocumentoInNProtocollo(f.NDocumento, f.NProtocollo);
    } catch (const ConversionError &) {
        Errore("Contabilizzazione fallita: il numero protocollo \"" + f.NProtocollo + "\" della " + fattura +
               " non è un numero");
        return std::nullopt;
    }
    // With the firm's offset enabled, protocol 12 and offset 1000 give 1012. TestProtocollo
    // applies the same shift, so both look at the same stored number.
    if (m_impostazioni.AbilitaDisallProtocol == 1) protocollo += static_cast<double>(m_impostazioni.OffSetDisallProtocol);

    // The row accounts are read last but still before any write. A Firebird error while reading
    // them comes out as an exception, not as a message.
    return FatturaVerificata{*causale, persona, *dataRegistrazione, protocollo, LeggiContiRighe(f)};

}

// The numbers are taken right before the append, so the day's highest number is read just before
// the new one is stored.
long long TContabilizzaFattura::ScriviTestataFattura(const FatturaDaContabilizzare &f, const FatturaVerificata &v) {
    const auto numeri = NuoviNumeri(v.dataRegistrazione);
    const long long numero = numeri.first, codice = numeri.second;
    m_pnota.append();
    try {
        m_pnota.fieldByName("DataRegistrazione").setDate(v.dataRegistrazione);
        m_pnota.fieldByName("NRegistrazione").setFloat(static_cast<double>(numero));
        // Esercizio is written as "C" here and in GiroInCassaEffetti.
        m_pnota.fieldByName("Esercizio").setString("C");
        m_pnota.fieldByName("Causale").setInteger(f.Causale);
        m_pnota.fieldByName("DataDocumento").setDate(f.DataDocumento);
        m_pnota.fieldByName("NDocumento").setString(f.NDocumento);
        m_pnota.fieldByName("Importo").setFloat(f.TotaleDocumento);
        m_pnota.fieldByName("Imponibile").setFloat(f.TotaleImponibile);
        m_pnota.fieldByName("TipoRegistroIva").setValue(v.causale.tipoRegistroIva);
        m_pnota.fieldByName("NRegistroIva").setValue(v.causale.nRegistroIva);
        m_pnota.fieldByName("NProtocollo").setFloat(v.protocollo);
        // A reason code flagged for both customer and supplier writes the same code into both
        // fields.
        if (v.causale.cliente == 1) m_pnota.fieldByName("CodiceCliente").setString(f.CodicePersona);
        if (v.causale.fornitore == 1) m_pnota.fieldByName("CodiceFornitore").setString(f.CodicePersona);
        m_pnota.fieldByName("Pagamento").setInteger(f.Pagamento);
        m_pnota.fieldByName("CodiceInterno").setValue(Codice(codice));
    } catch (...) {
        m_pnota.cancel();
        throw;
    }
    RegistraTestata();

    return codice;
}

// The customer or supplier line, the counterpart or reason-code lines and the row-account lines.
void TContabilizzaFattura::ScriviRigheFattura(const FatturaDaContabilizzare &f, const FatturaVerificata &v,
                                             long long codice) {
    // Both party accounts come from the checked data. A reason code flagged for neither customer
    // nor supplier leaves them empty, so the entry is built from its slots alone.
    const CausaleContabile &c = v.causale;
    const bool contropartita = c.movimentaCPartita == 1;
    const bool haPersona = c.cliente == 1 || c.fornitore == 1;
    const CodiceConto contoPersona = haPersona ? v.persona.conto : CodiceConto();
    const CodiceConto contoContropartita = haPersona ? v.persona.contropartita : CodiceConto();
    const std::string opposto = Opposto(c.daCliFor);
    // The number of decimals depends on the document date, through the settings.
    const int decimali = m_impostazioni.Decimali(f.DataDocumento);
    double netto = f.NettoMerce, imponibile = f.TotaleImponibile, totale = f.TotaleDocumento;
    // Without counterpart mode the net amount becomes the pending type-1 amount, which only the
    // first type-1 slot posts. In counterpart mode it stays unset, and type-1 slots post lines
    // without an amount.
    if (!contropartita) m_importoTipo1 = netto;

    // Posts each slot that has an account and a type of at least 1, in slot order;
    // MovimentoCausale picks the amount by type.
    auto righeCausale = [&] {
        for (const auto &s : c.slot) {
            if (s.conto.Vuoto() || s.tipoImporto < 1) continue;
            MovimentoCausale(s.conto, static_cast<int>(s.tipoImporto), codice, s.lato, totale, imponibile);
        }
    };
    // Called before the loop below reduces totale, so the party line always carries the full
    // document total on the party's side.
    auto rigaPersona = [&] { RigaConto(codice, Normalizzato(contoPersona), c.daCliFor, totale); };

    const auto &righe = v.righe;
    // With row accounts the order is: the party line (or the slot lines when there is no party),
    // then the remainder line, then one line per row account.
    if (!righe.empty()) {
        if (!contoPersona.Vuoto()) rigaPersona();
        else righeCausale();
        // What the row accounts leave of each amount, rounded to the document's decimals at every row; a
        // remainder is posted only when it is an amount of the document.
        auto resto = [decimali](double importo, double somma) { return Importo(importo - somma, decimali).Valore(); };
        // At 2 decimals, a net of 100.00 with rows of 60.00 and 40.00 leaves 40.00 and then 0.00,
        // so no remainder line follows. A single row of 60.00 would leave 40.00 to post.
        for (const auto &[conto, somma] : righe) {
            netto = resto(netto, somma);
            imponibile = resto(imponibile, somma);
            totale = resto(totale, somma);
            if (m_importoTipo1) m_importoTipo1 = resto(*m_importoTipo1, somma);
        }
        // A positive net remainder goes to the counterpart. Otherwise the slots post again when
        // the taxable remainder is positive, now with the reduced total, taxable amount and
        // pending type-1 amount.
        if (contropartita && !contoContropartita.Vuoto()) {
            if (Importo(netto, decimali).Positivo())
                RigaConto(codice, Normalizzato(contoContropartita), opposto, netto);
        } else if (Importo(imponibile, decimali).Positivo()) {
            righeCausale();
        }
        // Row lines carry the grouped sums on the side opposite the party, with the accounts as
        // read from Firebird, not normalized.
        for (const auto &[conto, somma] : righe) RigaConto(codice, conto, opposto, somma);
    } else if (!contoPersona.Vuoto()) {
        rigaPersona();
        if (contropartita && !contoContropartita.Vuoto())
            RigaConto(codice, Normalizzato(contoContropartita), opposto, netto);
        else
            righeCausale();
    } else {
        // No party account and no rows: only the reason code's slots are posted.
        righeCausale();
    }
}

void TContabilizzaFattura::MovimentoCausale(const CodiceConto &conto, int tipoImporto, long long codice,
                                            const std::string &lato, double totaleDocumento,
                                            double totaleImponibile) {
    switch (tipoImporto) {
    case 1: {
        // Only the first type-1 line of an entry carries the pending amount; a later one has none.
        const std::optional<double> importo = m_importoTipo1;
        m_importoTipo1.reset();
        RigaConto(codice, Normalizzato(conto), lato, importo);
        break;
    }
    // Types 3 and 6 take the amounts passed in; in ScriviRigheFattura these are the remainders
    // once row accounts exist.
    case 3: RigaConto(codice, Normalizzato(conto), lato, totaleImponibile); break;
    case 6: RigaConto(codice, Normalizzato(conto), lato, totaleDocumento); break;
    default: break;   // VAT slots (2, 4, 5) and the types that post nothing
    }
}

// Adds a VAT line to an entry already written, with the side and account of the reason code's
// first VAT slot.
void TContabilizzaFattura::GeneraMovimentoIva(int causale, int codiceIva, long long codice, double imponibile,
                                              double imposta) {
    const auto c = LeggiCausale(causale);
    if (!c) {
        Errore("Contabilizzazione errata: causale sconosciuta");
        return;
    }
    const CausaleContabile::Slot *slot = c->SlotIva();
    const CodiceConto conto = slot ? slot->conto : CodiceConto();
    const std::string lato = slot ? slot->lato : std::string();
    // A tax of zero or below needs only a side. A tax above zero also needs the slot's account.
    if (lato.empty() || (imposta > 0 && conto.Vuoto())) {
        Errore("Contabilizzazione errata: causale incompleta nella specifica conto e segno sez. iva");
        return;
    }
    Riga r;
    // A line without positive tax gets no account and keeps only the taxable amount, the VAT code
    // and the tax.
    r.conto = imposta > 0 ? conto : CodiceConto();
    r.lato = lato;
    r.imponibile = imponibile;
    r.codiceIva = codiceIva;
    r.imposta = imposta;
    AggiungiRiga(codice, r);
}

// Writes a VAT line with the firm's exclusion code and the taxable amount only. The reason code is
// read first, so an unknown code is reported even when the firm has no exclusion code.
void TContabilizzaFattura::GeneraMovimentoIvaEsArt15(int causale, long long codice, double importo) {
    const auto c = LeggiCausale(causale);
    if (!c) {
        Errore("Contabilizzazione errata: causale sconosciuta");
        return;
    }
    // No exclusion code in the settings means nothing is posted and nothing is shown.
    if (m_impostazioni.CodEsArt15.empty()) return;
    const CausaleContabile::Slot *slot = c->SlotIva();
    const std::string lato = slot ? slot->lato : std::string();
    if (lato.empty()) {
        Errore("Contabilizzazione errata: causale incompleta nella specifica del segno sez. iva");
        return;
    }
    // A code that is not an integer throws rather than showing a message, unlike the refusals
    // above.
    const auto codiceIva = parseInteger(trim(m_impostazioni.CodEsArt15));
    if (!codiceIva)
        throw ConversionError("Il codice IVA di esclusione Art. 15 \"" + m_impostazioni.CodEsArt15 +
                              "\" della ditta non è un numero");
    Riga r;
    r.lato = lato;
    r.imponibile = importo;
    r.codiceIva = *codiceIva;
    AggiungiRiga(codice, r);
}

void TContabilizzaFattura::MovimentoSpesa(const CodiceConto &conto, const std::string &lato, long long codice,
                                          double importo) {
    // Posts an expense line on the normalized account, on the side given.
    RigaConto(codice, Normalizzato(conto), lato, importo);
}

void TContabilizzaFattura::MovimentiRitAcc(const CodiceConto &conto, const std::string &lato, long long codice,
                                           double importo, const std::string &persona, bool acquisto) {
    // The party's line takes the other side; a side that names none counts as avere, so the party gets dare.
    const std::string secondo = Sigla(Opposta(LeggiSezione(lato).value_or(Sezione::Avere)));
    // The account line is written first; the party lookup below only decides whether the second
    // line follows.
    RigaConto(codice, Normalizzato(conto), lato, importo);
    const Persona p = LeggiPersona(persona, acquisto);
    if (!p.trovata) {
        Errore(std::string("Errore contabilizzazione: ") + (acquisto ? "fornitore" : "cliente") + " non riconosciuto");
        return;
    }
    if (p.conto.Vuoto()) {
        Errore("Errore contabilizzazione: cliente senza conto associato");
        return;
    }
    // The party's account is used as stored, without Normalizzato, unlike the first line.
    RigaConto(codice, p.conto, secondo, importo);
}

long long TContabilizzaFattura::GiroInCassaEffetti(int causale, const std::string &nDocumento, const Date &data,
                                                   double importo, const std::string &persona,
                                                   GenereFattura genere) {
    // The customer remembered for the bills is that of this transfer only.
    m_contoEffetti = CodiceConto();
    m_latoEffetti.clear();
    if (genere == GenereFattura::Sconosciuto) {
        Errore("Giro in cassa effetti fallito: non riconosciuta fattura o nota di accredito");
        return -1;
    }
    const auto c = LeggiCausale(causale);
    if (!c) {
        Errore("Giro in cassa effetti fallito: causale sconosciuta");
        return -1;
    }
    CodiceConto conto;
    // A reason code flagged for both reads the supplier first and then the customer, whose account
    // prevails. A code flagged for neither writes a header with no party line.
    if (c->fornitore == 1) {
        const Persona p = LeggiPersona(persona, true);
        if (!p.trovata) {
            Errore("Giro in cassa effetti fallito: fornitore non riconosciuto");
            return -1;
        }
        conto = p.conto;
    }
    if (c->cliente == 1) {
        const Persona p = LeggiPersona(persona, false);
        if (!p.trovata) {
            Errore("Giro in cassa effetti fallito: cliente non riconosciuto");
            return -1;
        }
        conto = p.conto;
    }

    // The header is written only after the party checks pass, so a refused transfer leaves no
    // header.
    const auto numeri = NuoviNumeri(data);
    const long long numero = numeri.first, codice = numeri.second;
    m_pnota.append();
    try {
        m_pnota.fieldByName("DataRegistrazione").setDate(data);
        m_pnota.fieldByName("NRegistrazione").setFloat(static_cast<double>(numero));
        m_pnota.fieldByName("Esercizio").setString("C");
        m_pnota.fieldByName("Causale").setInteger(causale);
        m_pnota.fieldByName("DataDocumento").setDate(data);
        m_pnota.fieldByName("NDocumento").setString(nDocumento);
        m_pnota.fieldByName("Importo").setFloat(importo);
        if (c->cliente == 1) m_pnota.fieldByName("CodiceCliente").setString(persona);
        else if (c->fornitore == 1) m_pnota.fieldByName("CodiceFornitore").setString(persona);
        m_pnota.fieldByName("CodiceInterno").setValue(Codice(codice));
    } catch (...) {
        m_pnota.cancel();
        throw;
    }
    RegistraTestata();

    // With EffettiCliMultipli above 0, the party's account and side are stored for
    // GeneraMovimentoEffetto to post one party line per bill. Otherwise a single party line takes
    // the whole amount now.
    if (!conto.Vuoto()) {
        conto = Normalizzato(conto);
        if (m_impostazioni.EffettiCliMultipli > 0) {
            m_contoEffetti = conto;
            m_latoEffetti = c->daCliFor;
        } else {
            RigaConto(codice, conto, c->daCliFor, importo);
        }
    }
    return codice;
}

void TContabilizzaFattura::GeneraMovimentoEffetto(int causale, const std::string &descrizione, long long codice,
                                                  double importo) {
    const auto c = LeggiCausale(causale);
    if (!c) {
        Errore("Giro in cassa effetti fallito: causale sconosciuta");
        return;
    }
    // Reads the account and side that GiroInCassaEffetti stored, so with EffettiCliMultipli set it
    // must follow that call for the same entry.
    if (m_impostazioni.EffettiCliMultipli > 0)
        RigaConto(codice, m_contoEffetti, m_latoEffetti, importo,
                  m_impostazioni.EffettiCliConScad > 0 ? descrizione : std::string());
    // The first slot is always posted and the second only when it has an account; slots 3 to 7
    // play no part here.
    RigaConto(codice, c->slot[0].conto, c->slot[0].lato, importo, descrizione);
    if (!c->slot[1].conto.Vuoto()) RigaConto(codice, c->slot[1].conto, c->slot[1].lato, importo, descrizione);
}

long long TContabilizzaFattura::OttieniNRegistrazione(long long codice) {
    // Looks the entry up by internal code; -1 when no header carries it.
    if (!m_pnotaPerCodice.findKey({Codice(codice)})) return -1;
    return Intero(m_pnotaPerCodice.fieldByName("NRegistrazione").asFloat());
}

EsitoProtocollo TContabilizzaFattura::TestProtocollo(int causale, const std::string &nDocumento,
                                                     const Date &dataDocumento, const std::string &protocollo,
                                                     const std::string &dataRegistrazione) {
    // m_ultimoProtocollo is set only once the number is valid, so after an early refusal it stays
    // empty. Messages appear only with MostraMessaggi, but the outcome is returned either way.
    m_ultimoProtocollo.reset();
    const auto c = LeggiCausale(causale);
    if (!c) {
        if (MostraMessaggi) Errore("Contabilizzazione fallita: causale sconosciuta");
        return EsitoProtocollo::CausaleSconosciuta;
    }
    if (trim(protocollo).empty()) {
        if (MostraMessaggi)
            Errore("Contabilizzazione fallita: devi assegnare un numero protocollo alla Ft. Car. N: " + nDocumento +
                   " del " + dataDocumento.toItalian());
        return EsitoProtocollo::Mancante;
    }
    double numero = 0;
    try {
        numero = ConvertiNDocumentoInNProtocollo(nDocumento, protocollo);
    } catch (const ConversionError &) {
        if (MostraMessaggi)
            Errore("Contabilizzazione fallita: il numero protocollo \"" + protocollo + "\" della " +
                   DescrizioneFattura(nDocumento, dataDocumento, true) + " non è un numero");
        return EsitoProtocollo::NonNumerico;
    }
    if (m_impostazioni.AbilitaDisallProtocol == 1) numero += static_cast<double>(m_impostazioni.OffSetDisallProtocol);

    // The year comes from the registration date when it parses, and from the document date
    // otherwise.
    const std::optional<Date> registrazione = parseDate(trim(dataRegistrazione));
    m_ultimoProtocollo = ProtocolloIva{c->tipoRegistroIva, c->nRegistroIva, numero,
                                       registrazione ? registrazione->year() : dataDocumento.year()};

    // Register type, register number and protocol form the protocol index key; the range holds
    // every entry with that protocol in any year.
    const std::vector<Value> chiave = {c->tipoRegistroIva, c->nRegistroIva, Value{numero}};
    m_pnotaPerProtocollo.setRange(chiave, chiave);
    for (; !m_pnotaPerProtocollo.eof(); m_pnotaPerProtocollo.next()) {
        const Date d = m_pnotaPerProtocollo.fieldByName("DataRegistrazione").asDate();
        // Only an entry registered in the same year counts as a clash; an entry with an empty date
        // or another year is passed over.
        if (!d.isEmpty() && d.year() == m_ultimoProtocollo->anno) return EsitoProtocollo::Impegnato;
    }
    return EsitoProtocollo::Libero;
}

// Classifies the caller's current due-date record within its group; importo is nonzero only for
// the group's representative.
EsitoSommeRata TContabilizzaFattura::CheckSommeRata(tables::Table &scadenze, double &importo) {
    importo = 0;
    // An ungrouped instalment gives amount 0 and NonSommata.
    if (scadenze.fieldByName("Raggruppato").asInteger() == 0) return EsitoSommeRata::NonSommata;
    const double gruppo = scadenze.fieldByName("CodiceIntRaggrupp").asFloat();
    const long long questa = Intero(scadenze.fieldByName("CodiceInterno").asFloat());

    struct Membro {
        long long codiceInterno, tipoDoc;
        double importoRata;
    };
    std::vector<Membro> membri;
    {
        // A second cursor on the same file collects the group's members without moving the
        // caller's cursor; it is destroyed at the end of the block.
        tables::Table altre(scadenze.directory(), scadenze.fileName());
        altre.setIndexFieldNames({"CodiceIntRaggrupp"});
        altre.open();
        altre.setRange({Value{gruppo}}, {Value{gruppo}});
        for (; !altre.eof(); altre.next())
            membri.push_back({Intero(altre.fieldByName("CodiceInterno").asFloat()),
                              altre.fieldByName("TipoDoc").asInteger(), altre.fieldByName("ImportoRata").asFloat()});
    }

    tables::Table testa(scadenze.directory(), scadenze.fileName());
    testa.setIndexName("CodiceInterno");
    testa.open();
    // The group's code is also the internal code of its head record; no such record makes the
    // group irregular.
    if (!testa.findKey({Value{gruppo}})) return EsitoSommeRata::Irregolare;
    // The head names, negated in its own CodiceIntRaggrupp, the instalment that stands for the group.
    const long long rappresentante = -Intero(testa.fieldByName("CodiceIntRaggrupp").asFloat());

    bool conNote = false;
    // Any member with TipoDoc above 0 counts as a note and switches to the netted sum.
    for (const Membro &m : membri) conNote = conNote || m.tipoDoc > 0;
    if (conNote) {
        if (rappresentante == questa) {
            // Instalments add and notes subtract, e.g. 500 and 300 less a note of 100 gives 700.
            for (const Membro &m : membri) importo += m.tipoDoc < 1 ? m.importoRata : -m.importoRata;
            return EsitoSommeRata::CapofilaConNote;
        }
        // Any other instalment of a group with notes is a member only when the representative is
        // itself among the members.
        for (const Membro &m : membri)
            if (m.codiceInterno == rappresentante) return EsitoSommeRata::MembroConNote;
        return EsitoSommeRata::Irregolare;
    }
    if (rappresentante == questa) {
        // Without notes, the head's own ImportoRata is the group's amount.
        importo = testa.fieldByName("ImportoRata").asFloat();
        return EsitoSommeRata::Capofila;
    }
    return EsitoSommeRata::Membro;
}

Importo DeterminaSquadratura(tables::Table &righe, long long codice) {
    // Sums an entry's lines with dare positive and avere negative: a line with a VAT code counts
    // its tax, any other line its total.
    righe.setRange({Codice(codice)}, {Codice(codice)});
    double saldo = 0;
    for (; !righe.eof(); righe.next()) {
        const bool iva = righe.fieldByName("CodiceIva").asInteger() != 0;
        const double importo = righe.fieldByName(iva ? "Imposta" : "ImportoTotale").asFloat();
        // A side text that names no side adds nothing to the balance.
        const std::optional<Sezione> lato = LeggiSezione(righe.fieldByName("DareAvere").asString(), true);
        if (lato == Sezione::Dare) saldo += importo;
        else if (lato == Sezione::Avere) saldo -= importo;
    }
    // The lines' floats are summed as stored; the sum is measured to 5 decimals, finer than any document.
    return Importo(saldo, 5);
}

Importo TContabilizzaFattura::DeterminaSquadratura(long long codice) {
    // Uses the engine's own second cursor on the lines table, leaving m_pnotaMov untouched.
    return bpx::DeterminaSquadratura(m_righeSaldo, codice);
}

// Searches the registration day for an entry with the same reason code, document number and
// document date, and returns its internal code or -1.
long long TContabilizzaFattura::CercaRegistrazioneFattura(const FatturaDaContabilizzare &f) {
    const std::optional<Date> dataRegistrazione = DataRegistrazioneDi(f);
    // A purchase whose registration date does not parse cannot be found.
    if (!dataRegistrazione) return -1;
    m_pnotaPerData.setRange({Value{*dataRegistrazione}}, {Value{*dataRegistrazione}});
    for (; !m_pnotaPerData.eof(); m_pnotaPerData.next()) {
        if (m_pnotaPerData.fieldByName("Causale").asInteger() != f.Causale) continue;
        if (m_pnotaPerData.fieldByName("NDocumento").asString() != f.NDocumento) continue;
        if (m_pnotaPerData.fieldByName("DataDocumento").asDate() != f.DataDocumento) continue;
        const std::string cliente = m_pnotaPerData.fieldByName("CodiceCliente").asString();
        const std::string fornitore = m_pnotaPerData.fieldByName("CodiceFornitore").asString();
        const std::string persona = f.Acquisto ? fornitore : cliente;
        // The stored party must match the invoice's customer or supplier code, except on an entry
        // that has neither, which matches any party.
        if (persona != f.CodicePersona && !(cliente.empty() && fornitore.empty())) continue;
        return Intero(m_pnotaPerData.fieldByName("CodiceInterno").asFloat());
    }
    return -1;
}

} // namespace bpx
