// Due-date generation. The invoices are read in one statement with their document type and person
// (every value bound); the number range is applied here, by the numbers' value, so that "1" to "23"
// takes 3 to 9 as well. An invoice is found again for its bank charges by date, number, line and person
// and changed by its ID, so that an invoice of another line with the same date and number is never touched.
#include "instalments/GenerazioneScadenze.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "instalments/CalcoloRate.h"
#include "instalments/DataModuleDocF.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableTransaction.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bpx {

using tables::FieldDef;
using tables::FieldType;

namespace {

// File name of the working table, also the name under which RilasciaTabella gives it back.
constexpr const char *kNomeGenScad = "GENSCAD.DB";
// Written in place of the description when the payment code is not in the archive, together with a
// CodicePagamento error.
constexpr const char *kPagamentoSconosciuto = "Errore: pagamento sconosciuto";

// Field sizes of the working table. The number, the bank and the account number take the sizes of the
// schedule rows they are copied into, so that nothing listed is cut or refused on the way.
constexpr int kLunghezzaNumero = 15;
constexpr int kLunghezzaBanca = 60;
constexpr int kLunghezzaConto = 15;
// Payment descriptions are cut to this many characters by taglia.
constexpr int kLunghezzaDescrizione = 30;

// Where the invoices of a GenereFatture live: the LINEE type, the header table and its person
// column.
struct Sorgenti {
    const char *tipoLinea;
    const char *testata;
    const char *colonnaPersona;   // the header's own person column
};

Sorgenti sorgenti(GenereFatture g) {
    return g == GenereFatture::Vendite ? Sorgenti{"FT", "FATTURE", "CODICECLIENTE"}
                                       : Sorgenti{"FCAR", "FATTURECAR", "CODICEFORNITORE"};
}

// A display text cut to its field on a character boundary (UTF-8).
std::string taglia(const std::string &s, int caratteri) {
    // Counts characters, not bytes, by the lead byte of each UTF-8 sequence: below 0x80 one byte,
    // below 0xE0 two, below 0xF0 three, otherwise four.
    std::size_t i = 0;
    int n = 0;
    while (i < s.size() && n < caratteri) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++n;
    }
    // For example, "città" cut to 4 keeps "citt" (4 bytes), and cut to 5 keeps all 6 bytes. min
    // caps the length when the last sequence claims more bytes than remain.
    return s.substr(0, std::min(i, s.size()));
}

// The header row of an invoice with what the analysis needs of its type and person.
struct Testata {
    std::string id;
    Date data;
    std::string numero, persona;
    int pagamento = 0;
    std::string tipoDocumento;
    bool tipoTrovato = false;
    std::string fatturaNotaCredito;
    Date decorrenza;
    double totaleDocumento = 0, totNettoDaPagare = 0, ritAcc = 0, totaleIva = 0;
    int codiceBanca = 0;
    std::string banca, abi, cab, nContoCorrente;
    bool personaTrovata = false;
    int nsBanca = 0;
    // The customer's SPESEINCASSO, read only in customer mode. Values 3 and 4 mark the invoice for
    // bank charges.
    int speseIncasso = 0;
};

} // namespace

// Names of the store parameters. Chiudi writes them when the window closes, and the window reads
// them to preselect the line.
const char *ParametroUltimaLinea(GenereFatture genere) {
    return genere == GenereFatture::Vendite ? "UltimaLineaGenScad" : "UltimaLineaGenScadCar";
}

// Compares document numbers so that runs of digits compare by their value and everything else byte
// by byte; the result is -1, 0 or 1.
int ConfrontaNumeriDocumento(const std::string &a, const std::string &b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool ca = isAsciiDigit(a[i]), cb = isAsciiDigit(b[j]);
        if (ca && cb) {
            std::size_t fi = i, fj = j;
            while (fi < a.size() && isAsciiDigit(a[fi])) ++fi;
            while (fj < b.size() && isAsciiDigit(b[fj])) ++fj;
            std::size_t zi = i, zj = j;   // leading zeros do not change a value
            while (zi + 1 < fi && a[zi] == '0') ++zi;
            while (zj + 1 < fj && b[zj] == '0') ++zj;
            // The skipping of leading zeros stops one short of the run's end, so "000" keeps one
            // zero and compares as "0". A longer significant run is the larger number, so "23"
            // beats "9".
            const std::size_t li = fi - zi, lj = fj - zj;
            if (li != lj) return li < lj ? -1 : 1;
            // Runs of equal length compare digit by digit; for example, "12" against "13" gives
            // -1.
            if (const int c = a.compare(zi, li, b, zj, lj)) return c < 0 ? -1 : 1;
            i = fi;
            j = fj;
        } else {
            // Other characters, and a digit against a non-digit, compare as unsigned bytes. For
            // example, "A10" against "B2" gives -1 on the first character.
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // When one text ends first it sorts first, for example "12" before "12A".
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Texts equal in value but not in spelling, such as "007" and "7", are ordered by plain
    // comparison, so 0 comes only for identical texts.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Holds the working folder, the working table shown in the grid, the payment archive, the open
// schedule table, and the document module, which generaFattura creates only when it is first
// needed.
struct GenerazioneScadenze::Impl {
    std::string lavoroDir;
    tables::Table genScad;
    std::unique_ptr<ArchivioPagamenti> pagamenti;
    tables::Table scadenze;         // ranges of one invoice, appends
    std::unique_ptr<TDataModuleDocF> documenti;
};

// The person mode is settled first, since it decides the working table's person field and which
// schedule table is opened.
GenerazioneScadenze::GenerazioneScadenze(TDataModuleBrinaPX &dm, GenereFatture genere)
    : m_dm(dm), m_genere(genere), d(std::make_unique<Impl>()) {
    TTabXForm &store = dm.TabX();
    d->lavoroDir = store.GetV("LavoroDir");

    // Person mode: the document type the line type elaborates into says whom the invoices belong to.
    firebird::Query &q = dm.QueryAux1();
    q.close();
    q.clearSql();
    q.addLine("SELECT T.COLLEGATOACLIOFOR FROM LINEE L");
    q.addLine("JOIN TIPIDOC T ON T.TIPODOCUMENTO = L.TIPODOCDEFELAB");
    q.addLine("WHERE L.TIPO = :TIPO");
    q.setParam("TIPO", std::string(sorgenti(genere).tipoLinea));
    q.open();
    // No row, or any type other than "F", means customer mode. When several lines share the type,
    // only the first row is read.
    m_clienti = q.eof() || trim(q.field(0).asString()) != "F";
    q.close();

    // The working table: ours alone while the window lives (a busy one is replaced by a numbered copy).
    d->genScad.setDirectory(joinPath(store.GetV("TempDir"), "ELABORAZ/GENSCAD"));
    d->genScad.setFileName(kNomeGenScad);
    // Anything other than a free existing table, whether missing or busy, gets a new one made
    // here.
    if (VerificaTabellaLibera(d->genScad) != kEsisteLibera) {
        makeDirectories(d->genScad.directory());
        d->genScad.createTable(StrutturaGenScad(m_clienti));
    }
    d->genScad.open(true);
    // A table left by an older layout (the other mode's person field) is made again.
    if (!d->genScad.hasField(campoPersona())) {
        d->genScad.close();
        d->genScad.reserve();
        d->genScad.deleteTable();
        d->genScad.createTable(StrutturaGenScad(m_clienti));
        d->genScad.open(true);
    }
    // The list starts empty every time the window opens.
    d->genScad.emptyTable();

    d->pagamenti = std::make_unique<ArchivioPagamenti>(d->lavoroDir);
    // The schedule table follows the person mode, not the invoice kind: a purchase line linked to
    // customers reads and writes SCADCLI.
    const char *nomeScadenze = m_clienti ? "SCADCLI" : "SCADFOR";
    d->scadenze.setDirectory(joinPath(d->lavoroDir, nomeScadenze));
    d->scadenze.setFileName(std::string(nomeScadenze) + ".DB");
    d->scadenze.open();
}

// The document module is released before the working table.
GenerazioneScadenze::~GenerazioneScadenze() {
    d->documenti.reset();
    RilasciaTabella(d->genScad, kNomeGenScad);
}

const char *GenerazioneScadenze::campoPersona() const { return m_clienti ? "CodiceCliente" : "CodiceFornitore"; }

// The key is the date and number alone, so two invoices of the analysed line with the same date
// and number cannot both be listed (see the post in AnalizzaFatture).
tables::TableDef GenerazioneScadenze::StrutturaGenScad(bool clienti) {
    tables::TableDef def;
    def.fields = {
        FieldDef{"DataDocumento", FieldType::Date},
        FieldDef{"NDocumento", FieldType::String, kLunghezzaNumero},
        FieldDef{"Avvisi", FieldType::String, 10},
        FieldDef{"Status", FieldType::String, 3},
        FieldDef{clienti ? "CodiceCliente" : "CodiceFornitore", FieldType::String, 10},
        FieldDef{"CodicePagamento", FieldType::SmallInt},
        FieldDef{"DescrizionePagamento", FieldType::String, kLunghezzaDescrizione},
        FieldDef{"TipoDocumento", FieldType::String, 10},
        FieldDef{"DecorrenzaPagamento", FieldType::Date},
        FieldDef{"TotaleDaPagare", FieldType::Float},
        FieldDef{"TotaleIva", FieldType::Float},
        FieldDef{"CodiceBanca", FieldType::SmallInt},
        FieldDef{"Banca", FieldType::String, kLunghezzaBanca},
        FieldDef{"CodiceBancaABI", FieldType::String, 5},
        FieldDef{"CodiceSportelloCAB", FieldType::String, 5},
        FieldDef{"CodiceNsBanca", FieldType::SmallInt},
        FieldDef{"NContoCorrente", FieldType::String, kLunghezzaConto},
        FieldDef{"SpeseBancarie", FieldType::SmallInt},
    };
    def.primaryKey = {"DataDocumento", "NDocumento"};
    return def;
}

// Returns every line name of the kind's type, in the order the engine returns them, since there is
// no ORDER BY.
std::vector<std::string> GenerazioneScadenze::Linee() {
    std::vector<std::string> linee;
    firebird::Query &q = m_dm.QueryAux1();
    q.close();
    q.setSql("SELECT NOME FROM LINEE WHERE TIPO = :TIPO");
    q.setParam("TIPO", std::string(sorgenti(m_genere).tipoLinea));
    q.open();
    for (; !q.eof(); q.next()) linee.push_back(q.field(0).asString());
    q.close();
    return linee;
}

tables::Table &GenerazioneScadenze::GenScad() { return d->genScad; }

// Each entry starts with "\r\n", so the memo begins with a line break and holds one line per
// fault.
void GenerazioneScadenze::aggiungiErrore(const Date &data, const std::string &numero, const std::string &persona,
                                         const std::string &parola) {
    m_memo += "\r\nFattura del " + formatDate(data) + " N° " + numero + (m_clienti ? " cliente: " : " fornitore: ") +
              persona + " irregolarità in " + parola;
}

// When the request is refused, returns a message and leaves the list and memo as they were.
// Otherwise it rebuilds the list and returns nothing.
std::optional<std::string> GenerazioneScadenze::AnalizzaFatture(const RichiestaAnalisi &r,
                                                                 const Avanzamento &avanzamento) {
    const std::optional<Date> dal = parseDate(trim(r.dataIniziale)), al = parseDate(trim(r.dataFinale));
    // Both dates are trimmed and must parse. The start may equal the end but may not come after
    // it.
    if (!dal || !al) return std::string("Per proseguire si prega di impostare correttamente le date");
    if (*dal > *al) return std::string(kDateInvertite);
    const Sorgenti s = sorgenti(m_genere);
    const std::string numeroIniziale = trim(r.numeroIniziale), numeroFinale = trim(r.numeroFinale);

    // What others wrote since the window opened (invoices, schedules) is seen by this analysis.
    TTabXForm &store = m_dm.TabX();
    if (store.IBTransaction1().active()) store.IBTransaction1().commitRetaining();
    firebird::Query &q = m_dm.QueryAux1();
    // Exact match on the line, date and number as typed, so each bound must be an existing number
    // of that line on that date.
    auto esiste = [&](const Date &data, const std::string &numero) {
        // A number longer than the column matches no invoice (and the engine would refuse it).
        if (!m_dm.EntraNellaColonna(s.testata, "NDOCUMENTO", numero)) return false;
        q.close();
        q.setSql(std::string("SELECT COUNT(*) FROM ") + s.testata +
                 " WHERE LINEA = :LINEA AND DATADOCUMENTO = :DATA AND NDOCUMENTO = :NUMERO");
        q.setParam("LINEA", r.linea);
        q.setParam("DATA", data);
        q.setParam("NUMERO", numero);
        q.open();
        const bool trovata = !q.eof() && q.field(0).asInteger() > 0;
        q.close();
        return trovata;
    };
    // The final number is checked only when an initial one is given, and each is checked against
    // its own date: the initial number must belong to an invoice of the initial date.
    if (!numeroIniziale.empty()) {
        if (!esiste(*dal, numeroIniziale)) return std::string("Non trovata una fattura con data e numero iniziali");
        if (!numeroFinale.empty() && !esiste(*al, numeroFinale))
            return std::string("Non trovata una fattura con data e numero finali");
    }

    // From here the previous list, memo and count are replaced, so a refused request never clears
    // them.
    tables::Table &g = d->genScad;
    g.emptyTable();
    m_memo.clear();
    m_elaborate = 0;
    m_lineaAnalizzata = r.linea;
    if (m_genere == GenereFatture::Acquisti && m_clienti)
        m_memo += "\r\nLinea di acquisto collegata ai clienti: le spese bancarie non vengono assegnate alle fatture "
                  "di acquisto";

    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT A.ID, A.DATADOCUMENTO, A.NDOCUMENTO, A.") + s.colonnaPersona + " AS CODICEPERSONA,");
    q.addLine("A.PAGAMENTO, A.TIPODOCUMENTO, A.DECORRENZAPAGAMENTO, A.TOTALEDOCUMENTO, A.TOTNETTODAPAGARE,");
    q.addLine("A.RITACC, A.TOTALEIVA, A.CODICEBANCA, A.BANCA, A.CODICEBANCAABI, A.CODICESPORTELLOCAB,");
    q.addLine("A.NCONTOCORRENTE, B.TIPODOCUMENTO AS TIPOTROVATO, B.FATTURANOTACREDITO,");
    // SPESEINCASSO is selected only in customer mode; in supplier mode D is FORNITO.
    q.addLine(std::string("D.CODICE AS PERSONATROVATA, D.NSBANCA") + (m_clienti ? ", D.SPESEINCASSO" : ""));
    q.addLine(std::string("FROM ") + s.testata + " A");
    q.addLine("LEFT JOIN TIPIDOC B ON B.TIPODOCUMENTO = A.TIPODOCUMENTO");
    q.addLine(std::string("LEFT JOIN ") + (m_clienti ? "CLIENTI" : "FORNITO") + " D ON D.CODICE = A." +
              s.colonnaPersona);
    // BETWEEN includes both dates.
    q.addLine("WHERE A.LINEA = :LINEA AND A.DATADOCUMENTO BETWEEN :DAL AND :AL");
    q.addLine("ORDER BY A.DATADOCUMENTO, A.NDOCUMENTO");
    q.setParam("LINEA", r.linea);
    q.setParam("DAL", *dal);
    q.setParam("AL", *al);
    q.open();
    std::vector<Testata> fatture;
    for (; !q.eof(); q.next()) {
        Testata t;
        t.numero = q.fieldByName("NDOCUMENTO").asString();
        // The number range applies to every invoice in the period, not only to those on the first
        // and last dates. With "1" to "23", "3" is kept although it sorts after "23" as text, and
        // "100" is dropped.
        if (!numeroIniziale.empty() && ConfrontaNumeriDocumento(t.numero, numeroIniziale) < 0) continue;
        if (!numeroFinale.empty() && ConfrontaNumeriDocumento(t.numero, numeroFinale) > 0) continue;
        t.id = q.fieldByName("ID").asString();
        t.data = q.fieldByName("DATADOCUMENTO").asDate();
        t.persona = q.fieldByName("CODICEPERSONA").asString();
        t.pagamento = static_cast<int>(q.fieldByName("PAGAMENTO").asInteger());
        t.tipoDocumento = q.fieldByName("TIPODOCUMENTO").asString();
        t.tipoTrovato = !q.fieldByName("TIPOTROVATO").isNull();
        t.fatturaNotaCredito = trim(q.fieldByName("FATTURANOTACREDITO").asString());
        t.decorrenza = q.fieldByName("DECORRENZAPAGAMENTO").asDate();
        t.totaleDocumento = q.fieldByName("TOTALEDOCUMENTO").asFloat();
        t.totNettoDaPagare = q.fieldByName("TOTNETTODAPAGARE").asFloat();
        t.ritAcc = q.fieldByName("RITACC").asFloat();
        t.totaleIva = q.fieldByName("TOTALEIVA").asFloat();
        t.codiceBanca = static_cast<int>(q.fieldByName("CODICEBANCA").asInteger());
        t.banca = accentsToApostrophe(q.fieldByName("BANCA").asString());
        t.abi = q.fieldByName("CODICEBANCAABI").asString();
        t.cab = q.fieldByName("CODICESPORTELLOCAB").asString();
        t.nContoCorrente = q.fieldByName("NCONTOCORRENTE").asString();
        t.personaTrovata = !q.fieldByName("PERSONATROVATA").isNull();
        t.nsBanca = static_cast<int>(q.fieldByName("NSBANCA").asInteger());
        if (m_clienti) t.speseIncasso = static_cast<int>(q.fieldByName("SPESEINCASSO").asInteger());
        fatture.push_back(std::move(t));
    }
    q.close();

    // Start dates before this count as missing and are recomputed.
    const Date primo1900 = Date::fromYmd(1900, 1, 1);
    const int totale = static_cast<int>(fatture.size());
    int fatte = 0;
    for (const Testata &t : fatture) {
        // Progress is reported before each invoice. A false answer stops the analysis and keeps
        // what has been listed so far.
        if (avanzamento && !avanzamento(fatte, totale)) break;
        ++fatte;
        const std::vector<tables::Value> chiave = {t.data, t.numero, t.persona};
        // Invoices that already have stored instalments with their date, number and person are
        // left out of the list.
        d->scadenze.setRange(chiave, chiave);
        const bool haRate = !d->scadenze.isEmpty();
        // The range is lifted right away, so the table is whole again for later lookups and
        // appends.
        d->scadenze.cancelRange();
        if (haRate) continue;

        std::vector<std::string> errori;
        std::string avvisi;
        // The row is built field by field and posted at the end, so an invoice with errors is
        // still listed, marked Err.
        g.append();
        g.fieldByName("DataDocumento").setDate(t.data);
        g.fieldByName("NDocumento").setString(t.numero);
        g.fieldByName(campoPersona()).setString(t.persona);
        g.fieldByName("CodicePagamento").setInteger(t.pagamento);

        const std::optional<Pagamento> pagamento = d->pagamenti->Cerca(t.pagamento);
        if (pagamento) {
            g.fieldByName("DescrizionePagamento").setString(taglia(pagamento->Descrizione, kLunghezzaDescrizione));
            // If the term requires an account number, an invoice whose account is blank is
            // flagged.
            if (pagamento->RichiedeNContoCorrente == 1 && trim(t.nContoCorrente).empty())
                errori.push_back("NContoCorrente");
        } else {
            g.fieldByName("DescrizionePagamento").setString(kPagamentoSconosciuto);
            errori.push_back("CodicePagamento");
        }

        const char *tipo = "ERRORE";
        // FATTURANOTACREDITO is trimmed, so a padded "F" or "N" still matches. A document type
        // missing from TIPIDOC is an error whatever that column holds.
        if (t.tipoTrovato && t.fatturaNotaCredito == "F") tipo = "FATTURA";
        else if (t.tipoTrovato && t.fatturaNotaCredito == "N") tipo = "NOTA CRED.";
        else errori.push_back("Classificazione Documento");
        g.fieldByName("TipoDocumento").setString(tipo);

        if (!t.decorrenza.isEmpty() && t.decorrenza >= primo1900) {
            g.fieldByName("DecorrenzaPagamento").setDate(t.decorrenza);
        } else {
            // "Dec" warns that the start date was computed rather than stored.
            avvisi += "Dec ";
            // A start day the month lacks is the term's fault: the invoice is listed in error, with the
            // calculation's own words, instead of ending the whole analysis.
            const Pagamento termine = pagamento.value_or(Pagamento{});
            try {
                // When no term was found, a default Pagamento is used for the computation. When
                // the computation throws, the field stays empty.
                g.fieldByName("DecorrenzaPagamento")
                    .setDate(CalcoloRate(termine, Chiamante::GenerazioneScadenze).CalcolaDecorrenzaPagamento(t.data));
            } catch (const ErroreDataRata &e) {
                errori.push_back(std::string("DecorrenzaPagamento (") + e.what() + ")");
            }
        }

        // A positive withholding takes the net to be paid, anything else the document total. For
        // example, ritAcc 0 with a total of 122 lists 122.
        g.fieldByName("TotaleDaPagare").setFloat(t.ritAcc > 0 ? t.totNettoDaPagare : t.totaleDocumento);
        g.fieldByName("TotaleIva").setFloat(t.totaleIva);

        g.fieldByName("CodiceBanca").setInteger(t.codiceBanca);
        g.fieldByName("Banca").setString(taglia(t.banca, kLunghezzaBanca));
        g.fieldByName("CodiceBancaABI").setString(taglia(t.abi, 5));
        g.fieldByName("CodiceSportelloCAB").setString(taglia(t.cab, 5));
        g.fieldByName("NContoCorrente").setString(taglia(t.nContoCorrente, kLunghezzaConto));
        // "B" warns of a blank bank name, ABI or CAB; the row still counts as valid.
        if (trim(t.banca).empty() || trim(t.abi).empty() || trim(t.cab).empty()) avvisi += "B ";

        int nsBanca = 0;
        int speseBancarie = 0;
        // A missing person is an error. For suppliers no bank code is taken, so their rows always
        // get the "NsB" warning.
        if (!t.personaTrovata) {
            errori.push_back(m_clienti ? "Codice Cliente" : "Codice Fornitore");
        } else if (m_clienti) {
            // Bank charges go on sales invoices only: the totals recomputation knows no purchase invoice.
            speseBancarie = (t.speseIncasso == 3 || t.speseIncasso == 4) && m_genere == GenereFatture::Vendite ? 1 : 0;
            nsBanca = t.nsBanca;
        }
        g.fieldByName("SpeseBancarie").setInteger(speseBancarie);
        // Zero leaves CodiceNsBanca null and adds "NsB".
        if (nsBanca != 0) g.fieldByName("CodiceNsBanca").setInteger(nsBanca);
        else avvisi += "NsB ";

        g.fieldByName("Avvisi").setString(avvisi);
        // GeneraScadenze skips the rows marked Err.
        g.fieldByName("Status").setString(errori.empty() ? "" : "Err");
        try {
            g.post();
        } catch (const TableError &) {
            // Two invoices of the line with the same date and number: the list holds one of them.
            g.cancel();
            // The duplicate gets one memo line and is not counted.
            aggiungiErrore(t.data, t.numero, t.persona, "NDocumento (data e numero già elencati)");
            continue;
        }
        // The count includes rows marked Err; only rows refused by the post are left out.
        ++m_elaborate;
        for (const std::string &e : errori) aggiungiErrore(t.data, t.numero, t.persona, e);
    }
    // A last call reports where the analysis ended; its answer is ignored.
    if (avanzamento) avanzamento(fatte, totale);
    // The grid is left on the first row.
    g.first();
    return std::nullopt;
}

// True until an analysis lists at least one invoice.
bool GenerazioneScadenze::ListaVuota() { return d->genScad.isEmpty(); }

// Reads every listed row into memory, with the amounts put in each document's decimals. It then
// puts the cursor back where it was, or on the first row when that place is gone.
std::vector<FatturaElencata> GenerazioneScadenze::FattureElencate() {
    tables::Table &g = d->genScad;
    std::vector<FatturaElencata> righe;
    const tables::Bookmark dove = g.bookmark();
    for (g.first(); !g.eof(); g.next()) {
        FatturaElencata f;
        f.dataDocumento = g.fieldByName("DataDocumento").asDate();
        f.nDocumento = g.fieldByName("NDocumento").asString();
        f.avvisi = g.fieldByName("Avvisi").asString();
        f.status = g.fieldByName("Status").asString();
        f.codicePersona = g.fieldByName(campoPersona()).asString();
        f.codicePagamento = static_cast<int>(g.fieldByName("CodicePagamento").asInteger());
        f.descrizionePagamento = g.fieldByName("DescrizionePagamento").asString();
        f.tipoDocumento = g.fieldByName("TipoDocumento").asString();
        f.decorrenzaPagamento = g.fieldByName("DecorrenzaPagamento").asDate();
        f.totaleDaPagare = Importo::DelDocumento(g.fieldByName("TotaleDaPagare").asFloat(), f.dataDocumento);
        f.totaleIva = Importo::DelDocumento(g.fieldByName("TotaleIva").asFloat(), f.dataDocumento);
        f.codiceBanca = static_cast<int>(g.fieldByName("CodiceBanca").asInteger());
        f.banca = g.fieldByName("Banca").asString();
        f.abi = g.fieldByName("CodiceBancaABI").asString();
        f.cab = g.fieldByName("CodiceSportelloCAB").asString();
        f.codiceNsBanca = static_cast<int>(g.fieldByName("CodiceNsBanca").asInteger());
        f.nContoCorrente = g.fieldByName("NContoCorrente").asString();
        f.speseBancarie = static_cast<int>(g.fieldByName("SpeseBancarie").asInteger());
        righe.push_back(std::move(f));
    }
    if (dove.valid() && g.bookmarkValid(dove)) g.gotoBookmark(dove);
    else g.first();
    return righe;
}

EsitoGenerazione GenerazioneScadenze::GeneraScadenze(bool escludiSpese, const Avanzamento &avanzamento) {
    EsitoGenerazione esito;
    // The list is read whole first: the grid may read the working table while the run lets it paint.
    const std::vector<FatturaElencata> righe = FattureElencate();
    TTabXForm &store = m_dm.TabX();
    // As in the analysis, the transaction is committed and kept open, so the bank-charge lookups
    // see the invoices as they now stand.
    if (store.IBTransaction1().active()) store.IBTransaction1().commitRetaining();
    const int totale = static_cast<int>(righe.size());
    for (int i = 0; i < totale; ++i) {
        // A false answer from the progress callback stops the run before the next invoice;
        // invoices already done keep their instalments.
        if (avanzamento && !avanzamento(i, totale)) {
            esito.interrotta = true;
            break;
        }
        // Rows marked Err get no instalments.
        if (righe[i].status == "Err") continue;
        generaFattura(righe[i], escludiSpese, esito);
    }
    // The final call shows the full count, for example "40 / 40"; after a stop it is left out.
    if (avanzamento && !esito.interrotta) avanzamento(totale, totale);
    return esito;
}

// Writes one invoice's instalments from its listed values: the due dates first, then any bank
// charges, then the rows in one table transaction.
void GenerazioneScadenze::generaFattura(const FatturaElencata &f, bool escludiSpese, EsitoGenerazione &esito) {
    Importo totaleDaPagare = f.totaleDaPagare;
    Importo totaleIva = f.totaleIva;
    const std::optional<Pagamento> pagamento = d->pagamenti->Cerca(f.codicePagamento);
    // An unknown term, or an instalment count of zero, leaves the invoice without instalments and
    // adds nothing to esito.
    if (!pagamento) return;
    const CalcoloRate calcolo(*pagamento, Chiamante::GenerazioneScadenze);
    const int n = calcolo.CalcolaNumeroRate(totaleDaPagare);
    if (n <= 0) return;
    // Every due date first: an invoice gets all its instalments or none (nor its bank charges), and one
    // without instalments is listed again by the next analysis.
    std::vector<Date> scadenze;
    try {
        for (int k = 1; k <= n; ++k) scadenze.push_back(calcolo.CalcolaDataRata(k, f.decorrenzaPagamento));
    } catch (const ErroreDataRata &e) {
        // The failure is reported both to the caller, for the end message, and to the memo.
        esito.errori.push_back("Fattura del " + formatDate(f.dataDocumento) + " N° " + f.nDocumento + ": " + e.what());
        aggiungiErrore(f.dataDocumento, f.nDocumento, f.codicePersona, std::string("DataScadenza (") + e.what() + ")");
        return;
    }

    // Charges go only to sales invoices the analysis marked, unless the box excludes them.
    if (f.speseBancarie == 1 && !escludiSpese && m_genere == GenereFatture::Vendite) {
        firebird::Query &q = m_dm.QueryAux1();
        q.close();
        q.clearSql();
        q.addLine("SELECT ID, SPESEBANCARIE, RITACC FROM FATTURE");
        // The line is the one of the last analysis, so an invoice of another line with the same
        // date, number and customer is not picked.
        q.addLine("WHERE DATADOCUMENTO = :DATA AND NDOCUMENTO = :NUMERO AND LINEA = :LINEA AND CODICECLIENTE = :PERSONA");
        q.setParam("DATA", f.dataDocumento);
        q.setParam("NUMERO", f.nDocumento);
        q.setParam("LINEA", m_lineaAnalizzata);
        q.setParam("PERSONA", f.codicePersona);
        q.open();
        std::string id;
        double spese = 0, ritAcc = 0;
        if (!q.eof()) {
            id = q.field(0).asString();
            spese = q.field(1).asFloat();
            ritAcc = q.field(2).asFloat();
        }
        q.close();
        // Only an invoice with no charges yet gets them, so a second run never adds them twice.
        // When no invoice is found, everything stays as listed.
        if (!id.empty() && spese == 0) {
            TTabXForm &store = m_dm.TabX();
            firebird::Query &u = m_dm.QueryAux2();
            u.close();
            u.setSql("UPDATE FATTURE SET SPESEBANCARIE = :SPESE WHERE ID = :ID");
            // The term's charge for each instalment, in the invoice's decimals.
            u.setParam("SPESE", Importo::DelDocumento(pagamento->SpeseBancarie * n, f.dataDocumento).Valore());
            u.setParam("ID", id);
            u.execSql();
            if (!d->documenti) d->documenti = std::make_unique<TDataModuleDocF>(store);
            // The charges and the totals that include them are committed together: when the totals cannot
            // be recomputed (the user is told why) the charges are taken back too, so that the invoice
            // never shows charges its totals leave out, and its instalments follow the totals it keeps.
            if (!d->documenti->CalcolaImportiTotaliFattura(id, true) && store.IBTransaction1().active())
                store.IBTransaction1().rollbackRetaining();
            // The totals are read back whether the recomputation held or was rolled back, so the
            // instalments match what the invoice keeps. The net or the total is chosen by the
            // withholding read before the update.
            q.close();
            q.setSql("SELECT TOTALEDOCUMENTO, TOTNETTODAPAGARE, TOTALEIVA FROM FATTURE WHERE ID = :ID");
            q.setParam("ID", id);
            q.open();
            if (!q.eof()) {
                totaleDaPagare =
                    Importo::DelDocumento(ritAcc > 0 ? q.field(1).asFloat() : q.field(0).asFloat(), f.dataDocumento);
                // The VAT the instalments carry is the invoice's as it now stands, like its total.
                totaleIva = Importo::DelDocumento(q.field(2).asFloat(), f.dataDocumento);
            }
            q.close();
        }
    }

    // The invoice's instalments reach the table in one transaction: a crash leaves all or none of them.
    // The highest code is read once inside it, through the same cursor, since no one else writes now.
    tables::Table &s = d->scadenze;
    tables::TableTransaction transazione(s);
    // The range is lifted so that last() sees the whole table.
    s.cancelRange();
    s.setIndexName("CodiceInterno");
    s.last();
    // This is the highest code so far, or 0 on an empty table. For example, a highest code of 41
    // and 3 instalments write 42, 43 and 44.
    double codiceInterno = s.isEmpty() ? 0 : s.fieldByName("CodiceInterno").asFloat();
    // Back to the primary index for the appends.
    s.setIndexName("");
    for (int k = 1; k <= n; ++k) {
        const Date &scadenza = scadenze[k - 1];
        s.append();
        s.fieldByName("DataDocumento").setDate(f.dataDocumento);
        s.fieldByName("NumeroDocumento").setString(f.nDocumento);
        s.fieldByName("CodicePersona").setString(f.codicePersona);
        s.fieldByName("NumeroRata").setInteger(k);
        // Every row carries the instalment count n.
        s.fieldByName("TotaleRate").setFloat(n);
        s.fieldByName("DataScadenza").setDate(scadenza);
        s.fieldByName("CodiceInterno").setFloat(++codiceInterno);
        s.fieldByName("CodicePagamento").setInteger(f.codicePagamento);
        s.fieldByName("TipoPagamento").setInteger(pagamento->TipoPagamento);
        // Each amount comes from the calculation for instalment k of n, on the totals as they
        // stand after any bank charges.
        s.fieldByName("ImportoRata")
            .setFloat(calcolo.CalcolaImportoRata(k, n, f.dataDocumento, totaleIva, totaleDaPagare).Valore());
        s.fieldByName("ImportoDocumento").setFloat(totaleDaPagare.Valore());
        s.fieldByName("CodiceBancaAppoggio").setInteger(f.codiceBanca);
        s.fieldByName("DescrizioneBanca").setString(f.banca);
        s.fieldByName("CodiceBancaABI").setString(f.abi);
        s.fieldByName("CodiceSportelloCAB").setString(f.cab);
        s.fieldByName("NContoCorrente").setString(f.nContoCorrente);
        s.fieldByName("EmessaRichiestaPagamento").setInteger(0);
        s.fieldByName("Pagato").setInteger(0);
        s.fieldByName("Contabilizzato").setInteger(0);
        if (f.codiceNsBanca != 0) s.fieldByName("CodiceNsBanca").setInteger(f.codiceNsBanca);
        // "0" for a row listed as FATTURA, "1" for anything else.
        s.fieldByName("TipoDoc").setString(f.tipoDocumento == "FATTURA" ? "0" : "1");
        s.post();
    }
    // The counts grow only after the commit, so esito reflects instalments that were actually
    // stored.
    transazione.commit();
    esito.rateScritte += n;
    ++esito.fattureGenerate;
}

// Stores the chosen line as the company's last used one, then releases the document module and
// both tables. The window calls it once, when it closes.
void GenerazioneScadenze::Chiudi(const std::string &linea) {
    TTabXForm &store = m_dm.TabX();
    store.ScriviParametroCorvale(store.GetDitta(), ParametroUltimaLinea(m_genere), linea);
    d->documenti.reset();
    d->scadenze.close();
    RilasciaTabella(d->genScad, kNomeGenScad);
}

} // namespace bpx
