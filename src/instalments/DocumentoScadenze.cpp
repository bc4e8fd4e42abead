// Header and stored schedule of a document. The header is one row of the kind's header table by ID (bound),
// joined with its document type and its person; an ID that selects nothing gives an empty header and an
// empty schedule. Stored rows are the range of the schedule table's primary index on the document's date,
// number and person.
#include "instalments/DocumentoScadenze.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "instalments/CalcoloRate.h"
#include "instalments/DataModuleDocF.h"
#include "platform/tables/Table.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <algorithm>
#include <iterator>

namespace bpx {

namespace {

// One row per document kind, in the field order of TabelleGenere: line type, header table, person
// table, person column of the header, schedule table, caption, whether it is an order, whether its
// persons are customers. The first row, the sales invoice, is also the one Tabelle falls back to.
const TabelleGenere kGeneri[] = {
    {GenereDocumento::FatturaVendita, "FT", "FATTURE", "CLIENTI", "CODICECLIENTE", "SCADCLI",
     "Scadenza Pagamenti Fattura - Ditta: ", false, true},
    {GenereDocumento::FatturaAcquisto, "FCAR", "FATTURECAR", "FORNITO", "CODICEFORNITORE", "SCADFOR",
     "Scadenza Pagamenti Fattura - Ditta: ", false, false},
    {GenereDocumento::OrdineCliente, "ORDC", "ORDC", "CLIENTI", "CODICECLIENTE", "SCADCLIO",
     "Scadenza Pagamenti Ordine - Ditta: ", true, true},
    {GenereDocumento::OrdineFornitore, "ORDF", "ORDF", "FORNITO", "CODICECLIENTE", "SCADFORO",
     "Scadenza Pagamenti Ordine - Ditta: ", true, false},
};

// Document types that are invoices; any other value of FATTURANOTACREDITO (none included) is a credit note.
const char *const kTipiFattura[] = {"F",    "TD02", "TD03", "TD05", "TD06", "TD16", "TD17", "TD18", "TD19",
                                    "TD20", "TD21", "TD22", "TD23", "TD24", "TD25", "TD26", "TD27"};

std::string apostrofi(std::string s) {
    const std::string acuto = "\xC2\xB4";   // "´" in UTF-8
    // Each pass searches from the start and swaps one occurrence for a single apostrophe. The
    // replacement never contains the searched sequence, so the loop ends once none is left.
    for (std::size_t p; (p = s.find(acuto)) != std::string::npos;) s.replace(p, acuto.size(), "'");
    return s;
}

// "massimo 20 caratteri", as the column says.
std::string lunghezzaMassima(TDataModuleBrinaPX &dm, const char *tabella, const char *colonna) {
    // When the column's length cannot be read, value_or makes the text say 0.
    return "massimo " + std::to_string(dm.LunghezzaColonna(tabella, colonna).value_or(0)) + " caratteri";
}

} // namespace

// Linear search over the four rows. A value that matches none returns the sales-invoice row, so
// callers always get a usable set of tables.
const TabelleGenere &Tabelle(GenereDocumento genere) {
    for (const TabelleGenere &t : kGeneri)
        if (t.genere == genere) return t;
    return kGeneri[0];
}

// Exact, case-sensitive match against tipoLinea. "FT", an empty text and any unknown type all give
// FatturaVendita.
GenereDocumento GenereDaTipoLinea(const std::string &tipo) {
    for (const TabelleGenere &t : kGeneri)
        if (tipo == t.tipoLinea) return t.genere;
    return GenereDocumento::FatturaVendita;
}

// For a purchase invoice, for example, this gives the SCADFOR folder directly under lavoroDir.
// CaricaRate names the table file inside it after the same entry plus ".DB".
std::string DocumentoScadenze::CartellaScadenze(const std::string &lavoroDir, GenereDocumento genere) {
    return joinPath(lavoroDir, Tabelle(genere).scadenze);
}

DocumentoScadenze::DocumentoScadenze(TDataModuleBrinaPX &dm, const std::string &linea, const std::string &id) {
    // A text longer than its column cannot name a document: the document is unknown, and the engine is
    // never handed a parameter it would refuse.
    if (!dm.EntraNellaColonna("LINEE", "NOME", linea)) {
        // Returning here leaves the kind at its default, the header not found and the schedule
        // empty.
        m_argomentoTroppoLungo = "Linea documento troppo lunga: " + lunghezzaMassima(dm, "LINEE", "NOME");
        return;
    }
    // The auxiliary query is shared with other code, so it is closed before it is reused and
    // closed again once read.
    firebird::Query &q = dm.QueryAux1();
    q.close();
    q.setSql("SELECT TIPO FROM LINEE WHERE NOME = :NOME");
    q.setParam("NOME", linea);
    q.open();
    // A line name with no row in LINEE reads as an empty type, and so as a sales invoice.
    m_genere = GenereDaTipoLinea(q.eof() ? std::string() : q.field(0).asString());
    q.close();

    // The ID is checked only now, against the header table of the kind just found, since each kind
    // keeps its headers in its own table.
    const char *testata = Tabelle(m_genere).testata;
    if (!dm.EntraNellaColonna(testata, "ID", id)) {
        m_argomentoTroppoLungo = "ID documento troppo lungo: " + lunghezzaMassima(dm, testata, "ID");
        return;
    }
    LeggiTestata(dm, id);
    // Stored rows are read only for a header that exists, because their key comes from it.
    if (m_testata.trovata) CaricaRate(dm.TabX().GetV("LavoroDir"));
}

void DocumentoScadenze::LeggiTestata(TDataModuleBrinaPX &dm, const std::string &id) {
    const TabelleGenere &g = Tabelle(m_genere);
    firebird::Query &q = dm.QueryAux1();
    q.close();
    q.clearSql();
    // The person column differs from kind to kind, so it is aliased CODICEPERSONA and read by that
    // one name below.
    q.addLine("SELECT A.DATADOCUMENTO, A.NDOCUMENTO, A." + std::string(g.colonnaPersona) + " AS CODICEPERSONA,");
    // For orders the payment code is aliased to PAGAMENTO, and the taxable base is built from
    // three amounts, each null counting as 0. For example, 100 + null + 5 gives 105.
    if (g.ordine) {
        q.addLine("A.CODICEPAGAMENTO AS PAGAMENTO,");
        q.addLine("(");
        q.addLine("   COALESCE(A.TOTALEIMPONIBILE,0)+");
        q.addLine("   COALESCE(A.SPESETRASPORTO,0)+");
        q.addLine("   COALESCE(A.SPESEIMBALLO,0)");
        q.addLine(") AS TOTALEIMPONIBILE,");
    } else {
        q.addLine("A.PAGAMENTO, A.TOTALEIVA, A.TOTALEDOCUMENTO, A.TOTNETTODAPAGARE, A.RITACC, B.FATTURANOTACREDITO,");
    }
    q.addLine("A.DECORRENZAPAGAMENTO, A.CODICEBANCA, A.BANCA, A.CODICEBANCAABI, A.CODICESPORTELLOCAB, A.LINEA,");
    q.addLine("A.TIPODOCUMENTO, A.NCONTOCORRENTE, D.NSBANCA, D.RAGSOC, D.INFO10 AS CODICEPERSONAALTERNATIVO");
    q.addLine(std::string("FROM ") + g.testata + " A");
    // TIPIDOC is joined only for invoices, the only kind whose FATTURANOTACREDITO is read.
    if (!g.ordine) q.addLine("LEFT JOIN TIPIDOC B ON B.TIPODOCUMENTO = A.TIPODOCUMENTO");
    // This is a LEFT JOIN, so a header whose person is missing is still found, with the person's
    // columns null.
    q.addLine(std::string("LEFT JOIN ") + g.persone + " D ON D.CODICE = A." + g.colonnaPersona);
    q.addLine("WHERE A.ID = :ID");
    q.setParam("ID", id);
    q.open();
    TestataScadenze &t = m_testata;
    double totaleImponibile = 0;
    // Only the first row is read. With no row, trovata stays false and every other field keeps its
    // default.
    if (!q.eof()) {
        t.trovata = true;
        t.dataDocumento = q.fieldByName("DATADOCUMENTO").asDate();
        t.numeroDocumento = q.fieldByName("NDOCUMENTO").asString();
        t.codicePersona = q.fieldByName("CODICEPERSONA").asString();
        t.pagamento = static_cast<int>(q.fieldByName("PAGAMENTO").asInteger());
        t.decorrenzaPagamento = q.fieldByName("DECORRENZAPAGAMENTO").asDate();
        t.codiceBanca = static_cast<int>(q.fieldByName("CODICEBANCA").asInteger());
        t.banca = apostrofi(q.fieldByName("BANCA").asString());
        t.abi = q.fieldByName("CODICEBANCAABI").asString();
        t.cab = q.fieldByName("CODICESPORTELLOCAB").asString();
        t.nContoCorrente = q.fieldByName("NCONTOCORRENTE").asString();
        t.linea = q.fieldByName("LINEA").asString();
        t.tipoDocumento = q.fieldByName("TIPODOCUMENTO").asString();
        t.nsBanca = static_cast<int>(q.fieldByName("NSBANCA").asInteger());
        t.ragSoc = q.fieldByName("RAGSOC").asString();
        t.codicePersonaAlternativo = q.fieldByName("CODICEPERSONAALTERNATIVO").asString();
        // Dates before kInizioEuro mark the document as lire, which makes Decimali() 0.
        t.euro = t.dataDocumento >= kInizioEuro;
        if (g.ordine) {
            totaleImponibile = q.fieldByName("TOTALEIMPONIBILE").asFloat();
        } else {
            // A null withholding takes the document total. Any non-null RITACC, 0 included, takes
            // the net to be paid.
            t.totaleDaPagare = Importo::DelDocumento(q.fieldByName("RITACC").isNull()
                                                         ? q.fieldByName("TOTALEDOCUMENTO").asFloat()
                                                         : q.fieldByName("TOTNETTODAPAGARE").asFloat(),
                                                     t.dataDocumento);
            t.totaleIva = Importo::DelDocumento(q.fieldByName("TOTALEIVA").asFloat(), t.dataDocumento);
            const std::string tipo = q.fieldByName("FATTURANOTACREDITO").asString();
            // The type is compared exactly, without trimming, to the listed codes. Anything else,
            // including an empty value, counts as a credit note (tipoDoc 1); orders keep -1.
            const bool fattura = std::any_of(std::begin(kTipiFattura), std::end(kTipiFattura),
                                             [&](const char *f) { return tipo == f; });
            t.tipoDoc = fattura ? 0 : 1;
        }
    }
    q.close();

    // For orders, the amount to be paid comes from the document module's recalculation, made after
    // the header query is closed.
    if (t.trovata && g.ordine) {
        TDataModuleDocF documenti(dm.TabX());
        const double totale = m_genere == GenereDocumento::OrdineCliente ? documenti.CalcolaTotaleDaPagareOrdC(id)
                                                                         : documenti.CalcolaTotaleDaPagareOrdF(id);
        // For example, a recomputed 122 to pay on a stored taxable 100 gives 22 of VAT in the next
        // step. Both amounts are first put in the document's decimals.
        t.totaleDaPagare = Importo::DelDocumento(totale, t.dataDocumento);
        // An order stores no VAT: it is what the amount to be paid adds to the taxable amount.
        t.totaleIva = t.totaleDaPagare - Importo::DelDocumento(totaleImponibile, t.dataDocumento);
    }
}

void DocumentoScadenze::CaricaRate(const std::string &lavoroDir) {
    const char *nome = Tabelle(m_genere).scadenze;
    // The file is named after the kind's schedule table, with ".DB", and sits in a folder of the
    // same name under LavoroDir.
    tables::Table t(CartellaScadenze(lavoroDir, m_genere), std::string(nome) + ".DB");
    t.open();
    const std::vector<tables::Value> chiave = {m_testata.dataDocumento, m_testata.numeroDocumento,
                                               m_testata.codicePersona};
    // Using the same key as both bounds selects only the rows whose date, number and person equal
    // the header's.
    t.setRange(chiave, chiave);
    int numero = 0;
    for (t.first(); !t.eof(); t.next()) {
        RigaScadenza r;
        // Rows are numbered by their position in the range, starting at 1, so the numbers are
        // consecutive whatever instalment numbers are stored.
        r.NRata = ++numero;
        r.DataScadenza = t.fieldByName("DataScadenza").asDate();
        r.Importo = t.fieldByName("ImportoRata").asFloat();
        r.EmessaRichPagamento = static_cast<int>(t.fieldByName("EmessaRichiestaPagamento").asInteger());
        r.Pagato = static_cast<int>(t.fieldByName("Pagato").asInteger());
        r.Note = t.fieldByName("Note").asString();
        r.Contabilizzato = static_cast<int>(t.fieldByName("Contabilizzato").asInteger());
        const tables::Field banca = t.fieldByName("CodiceNsBanca");
        // A null bank code reads as 0, the same value used for no bank.
        r.CodiceNSBanca = banca.isNull() ? 0 : static_cast<int>(banca.asInteger());
        r.CodiceInterno = t.fieldByName("CodiceInterno").asFloat();
        m_righe.push_back(std::move(r));
    }
}

namespace {
// Returns the first row with that number, or null when there is none. Rows from CaricaRate are
// numbered 1..n, so any rata outside that range gives null.
const RigaScadenza *rataNumero(const std::vector<RigaScadenza> &righe, int rata) {
    for (const RigaScadenza &r : righe)
        if (r.NRata == rata) return &r;
    return nullptr;
}
} // namespace

std::string TestoDataScadenza(const std::vector<RigaScadenza> &righe, int rata) {
    const RigaScadenza *r = rataNumero(righe, rata);
    if (!r) return {};
    // The formatted date is kept only if it parses back as a date. Otherwise the answer is empty,
    // as for a missing instalment.
    const std::string testo = formatDate(r->DataScadenza);
    return parseDate(testo) ? testo : std::string();
}

std::string TestoImportoScadenza(const std::vector<RigaScadenza> &righe, int rata) {
    const RigaScadenza *r = rataNumero(righe, rata);
    if (!r) return {};
    const std::string testo = formatFloat(r->Importo);
    // The amount text is kept only if it reads back as a number; otherwise the answer is empty.
    return parseNumber(testo) ? testo : std::string();
}

std::string TestoImportoTotale(const std::vector<RigaScadenza> &righe) {
    double totale = 0;
    for (const RigaScadenza &r : righe)
        if (const auto importo = parseNumber(formatFloat(r.Importo))) totale += *importo;
    // With no rows the total stays 0 and formats as "0".
    return formatFloat(totale);
}

} // namespace bpx
