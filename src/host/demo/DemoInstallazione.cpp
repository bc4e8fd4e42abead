// Builds the demo installation: folders, pictures, the user database with users 1 and 2 and their
// parameters, the company database and the local tables, all from the computed demo model. Firebird texts
// store an apostrophe as "´"; an empty text is stored as NULL. A failed build removes what it created.
#include "host/demo/DemoInstallazione.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "host/demo/DatiDemo.h"
#include "host/demo/GraficaDemo.h"
#include "host/demo/ReportDemo.h"
#include "host/demo/ModelloDemo.h"
#include "host/demo/StruttureTabelle.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "query/StoricoQuery.h"
#include "settings/TabXForm.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace bpx::demo {

using tables::Value;
using namespace modello;

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------------
// Values.

Value testo(const std::string &s) { return s.empty() ? Value{} : Value{s}; }
// Always binds the number, zero included; use interoONull where zero has to mean "no value".
Value intero(long long n) { return Value{n}; }
// Zero becomes NULL, so an unset code stays empty in the table. For example, a person with banca 0
// gets a NULL CODICEBANCA instead of a reference to bank 0.
Value interoONull(long long n) { return n == 0 ? Value{} : Value{n}; }
Value numero(double x) { return Value{x}; }
// Only an absent optional gives NULL; a present 0.0 is still written as 0.
Value numeroOpz(const std::optional<double> &x) { return x ? Value{*x} : Value{}; }
// An empty Date is written as NULL, both as a Firebird parameter and, through riempiTabella, as a
// field left unset.
Value data(const Date &d) { return d.isEmpty() ? Value{} : Value{d}; }

// One column and its value. The name is used three ways: as the column in the INSERT, as the
// ":name" parameter in ScrittoreFirebird, and as the field name in riempiTabella. A monostate
// value means NULL.
struct Campo {
    std::string nome;
    Value valore;
};
using Campi = std::vector<Campo>;

// ---------------------------------------------------------------------------------------------------------
// Firebird.

void eseguiDdl(firebird::Database &db, const std::vector<std::string> &statements) {
    // Every statement runs in one transaction, and the commit happens only after all of them have
    // executed. A statement that throws skips the commit.
    firebird::Transaction tr(db);
    tr.start();
    firebird::Query q(db, tr);
    // Statements run in the order of the vector, so callers that append to it (as
    // CreaDatabaseUtenti does) run after the ones already there.
    for (const std::string &s : statements) {
        q.setSql(s);
        q.execSql();
    }
    tr.commit();
}

// One INSERT with every value bound; descriptive texts get the acute accent in place of the apostrophe.
class ScrittoreFirebird {
public:
    // The transaction starts here, so every insert, update and generator set made through this
    // writer shares it until conferma commits. m_tr is declared before m_query, so it is built
    // first and m_query receives a constructed transaction.
    ScrittoreFirebird(firebird::Database &db, RiepilogoDemo &riepilogo)
        : m_tr(db), m_query(db, m_tr), m_riepilogo(riepilogo) {
        m_tr.start();
    }

    // The column list and the parameter list come from the same Campi in the same order. For
    // example, {{"A", 1}, {"B", "x"}} on table T gives "INSERT INTO T (A, B) VALUES (:A, :B)".
    // Table and column names go into the SQL text; values are only bound. accento false keeps
    // apostrophes as they are.
    void inserisci(const std::string &tabella, const Campi &campi, bool accento = true) {
        std::string colonne, parametri;
        for (const Campo &c : campi) {
            // The separator goes in front of every entry except the first, so the lists never
            // start with a comma.
            if (!colonne.empty()) {
                colonne += ", ";
                parametri += ", ";
            }
            colonne += c.nome;
            parametri += ":" + c.nome;
        }
        m_query.setSql("INSERT INTO " + tabella + " (" + colonne + ") VALUES (" + parametri + ")");
        // Values are bound after setSql, by the same names that were just written into the
        // parameter list.
        for (const Campo &c : campi) lega(c.nome, c.valore, accento);
        m_query.execSql();
        // The count goes up only after execSql returns, so an insert that throws is never counted.
        m_righe[tabella] += 1;
    }

    // A free statement with named parameters. Its texts never get the accent conversion, and it
    // adds nothing to the per-table counts.
    void esegui(const std::string &statement, const Campi &parametri) {
        m_query.setSql(statement);
        for (const Campo &c : parametri) lega(c.nome, c.valore, false);
        m_query.execSql();
    }

    // Generators cannot take parameters; the value is a number computed here.
    void impostaGeneratore(const std::string &nome, long long valore) {
        // Set to the last id written. For example, 12 TABX rows set the generator to 12, so the
        // next value Firebird hands out is 13 and does not collide with the rows inserted here.
        m_query.setSql("SET GENERATOR " + nome + " TO " + std::to_string(valore));
        m_query.execSql();
    }

    // Commits first, then reports a count for each named table in the given order. m_righe[t]
    // inserts zero for a table that never got a row, so names such as STOPOS1 or BRINALOGFUNZ are
    // reported as 0. Tables written but not named are not reported.
    void conferma(const std::vector<std::string> &ordine) {
        m_tr.commit();
        // The counts are added into the summary the caller passed in, which may already hold other
        // tables.
        for (const std::string &t : ordine) m_riepilogo.aggiungi(t, m_righe[t]);
    }

private:
    // Chooses the bind by the variant's alternative: monostate gives NULL, then text (with the
    // optional apostrophe conversion), integer, and double. Anything else is read as Date, and
    // std::get throws bad_variant_access if it is not one.
    void lega(const std::string &nome, const Value &v, bool accento) {
        if (std::holds_alternative<std::monostate>(v))
            m_query.setParamNull(nome);
        else if (const auto *s = std::get_if<std::string>(&v))
            m_query.setParam(nome, accento ? apostrophesToAccent(*s) : *s);
        else if (const auto *n = std::get_if<long long>(&v))
            m_query.setParam(nome, *n);
        else if (const auto *x = std::get_if<double>(&v))
            m_query.setParam(nome, *x);
        else
            m_query.setParam(nome, std::get<Date>(v));
    }

    // Declared before m_query, which the constructor builds on top of this transaction.
    firebird::Transaction m_tr;
    // A single query object reused by every statement; each setSql replaces the one before it.
    firebird::Query m_query;
    // A reference, so the summary must outlive the writer; conferma writes into it.
    RiepilogoDemo &m_riepilogo;
    // Rows inserted per table since construction, keyed by table name. Only inserisci adds to it.
    std::map<std::string, long long> m_righe;
};

// Refuses to touch an existing file, creates the missing parent folders, creates the database and
// then applies the DDL in one transaction. The database stays connected for the caller.
void creaDatabase(firebird::Database &db, const std::string &percorso, const std::vector<std::string> &ddl) {
    // The check comes before any folder or file is created, so a refusal leaves the disk
    // unchanged.
    if (fileExists(percorso)) throw Error("Il database " + percorso + " esiste già");
    makeDirectories(fs::path(percorso).parent_path().string());
    db.setDatabaseName(percorso);
    db.createDatabase();
    eseguiDdl(db, ddl);
}

// The user's parameter text as the parameter store rewrites it: a section per company, one line each.
std::string testoCorvale(const std::string &ditta, const std::vector<std::pair<std::string, std::string>> &parametri) {
    // The "[ditta]" header goes only in front of the first parameter, and every line ends with a
    // newline. For example, ditta "X" with {{"A","1"},{"B","2"}} gives "[X]\nA=1\nB=2\n". With no
    // parameters the text is empty, and testo stores that as NULL.
    std::string testo;
    bool primo = true;
    for (const auto &[nome, valore] : parametri) {
        std::string pezzo;
        if (primo) pezzo = "[" + ditta + "]\n";
        primo = false;
        pezzo += nome + "=" + valore;
        testo += pezzo + "\n";
    }
    return testo;
}

std::vector<std::pair<std::string, std::string>> parametriUtente(const PercorsiDemo &p, const dati::Utente &u) {
    // The user's temp folder sits under the working folder and ends with a slash. The same path
    // serves as both the temporary-file and the temporary-table folder.
    const std::string temp = withTrailingSlash(joinPath(p.lavoroDir, u.cartellaTemp));
    // The order of these pairs is both the line order in the CORVALE text and the PROGRESSIVO
    // numbering in TABCORVALE.
    return {
        {"Directory di lavoro", p.lavoroDir},
        {"Directory file temporanei", temp},
        {"Directory tabelle temporanee", temp},
        {"Directory bin", p.home},
        {"Archivio", p.archivio},
        {"MagazzinoCorrente", "1"},
        {"UltimaLineaFT", "FT1"},
        {"UltimaLineaFTCar", "FTCAR"},
        {"UltimaLineaGenScad", "FT1"},
        {"UltimaLineaGenScadCar", "FTCAR"},
    };
}

// The library's functions the host calls, by the identifier of their row in CHIAMATEESTERNE.
struct ChiamataEsterna {
    // The row key in CHIAMATEESTERNE, written as it stands; it is not the position in the array.
    int id;
    // Exported function name that goes into NOMEFUNZIONE.
    const char *funzione;
    // Text for the DESCRIZIONE column, which goes through the apostrophe conversion like every
    // other inserted text.
    const char *descrizione;
};

// The ids run 1 to 10 and then 27 to 29. Each entry becomes one row with STATUS "1" and the same
// library name.
const ChiamataEsterna kChiamateEsterne[] = {
    {1, "RicercaFornitoE", "Ricerca fornitore"},
    {2, "DecodificaCampoFornitoE", "Ragione sociale del fornitore"},
    {3, "RicercaCodIvaE", "Ricerca codice IVA"},
    {4, "DecodificaCampoCodIvaE", "Aliquota e descrizione del codice IVA"},
    {5, "RicercaPagamentE", "Ricerca pagamento"},
    {6, "DecodificaCampoPagamentE", "Descrizione e sconto del pagamento"},
    {7, "RicercaPContiE", "Ricerca sottoconto"},
    {8, "DecodificaCampoPContiE", "Descrizione ed esistenza del conto"},
    {9, "ImpostaPContiE", "Imposta il conto di cliente o fornitore"},
    {10, "NormPContiE", "Normalizza il codice conto"},
    {27, "VerificaDelPContiE", "Verifica eliminazione di cliente o fornitore"},
    {28, "RicercaCausaleE", "Ricerca causale"},
    {29, "DecodificaCampoCausaleE", "Descrizione della causale"},
};

// Shared by clients (fornitore false, table CLIENTI) and suppliers (fornitore true, table
// FORNITO). The common columns are written first, then the ones specific to each kind, all in one
// INSERT.
void scriviAnagrafica(ScrittoreFirebird &w, const std::string &tabella, const dati::Persona &p, bool fornitore) {
    Campi c = {{"CODICE", testo(p.codice)},
               {"RAGSOC", testo(p.ragSoc)},
               {"DESCRIZIONESINTETICA", testo(p.sintetica)},
               {"INDIRIZZO", testo(p.indirizzo)},
               {"CAP", testo(p.cap)},
               {"CITTA", testo(p.citta)},
               {"PROVINCIA", testo(p.provincia)},
               {"NAZIONE", testo(p.nazione)},
               {"CF", testo(p.cf)},
               {"PI", testo(p.pi)},
               {"TELEFONO", testo(p.telefono)},
               {"EMAIL", testo(p.email)},
               {"CONTO", testo(dati::ContoPersona(p))},
               {"CONTROPARTITAABITUALE", testo(p.contropartita)},
               {"CODICEPAGAMENTO", intero(p.pagamento)},
               {"CODICEBANCA", interoONull(p.banca)},
               {"NSBANCA", intero(p.nsBanca)},
               {"CODICEIBAN", testo(p.iban)}};
    // Copied into a std::string so the length test and substr work on it.
    const std::string iban = p.iban;
    // Only a 27-character IBAN gives a current-account number: its last 12 characters, from index
    // 15 onward. Any other length, or an empty IBAN, writes NULL.
    c.push_back({"NCONTOCORRENTE", testo(iban.size() == 27 ? iban.substr(15) : std::string())});
    if (fornitore) {
        // The flag is 1 exactly when a positive withholding cause is set. INFO8 holds that cause,
        // or NULL when it is 0.
        c.push_back({"ESISTERITENUTAACC", intero(p.causaleRitenuta > 0 ? 1 : 0)});
        c.push_back({"INFO8", interoONull(p.causaleRitenuta)});
    } else {
        // Clients carry collection expenses and INFO10 instead of the withholding columns.
        c.push_back({"SPESEINCASSO", intero(p.speseIncasso)});
        c.push_back({"INFO10", testo(p.info10)});
    }
    // Written with the default accent conversion, so apostrophes in names and addresses become
    // "´".
    w.inserisci(tabella, c);
}

// Always produces five groups of columns, suffixed 1 to 5, so d.slot must hold at least five
// entries. An unused slot writes NULL taxable amount and code. Rate and tax follow their own
// optionals, so they can be set even when usato is false.
Campi slotIva(const Doc &d) {
    Campi c;
    for (int n = 0; n < 5; ++n) {
        const SlotIva &s = d.slot[n];
        const std::string k = std::to_string(n + 1);
        c.push_back({"IMPONIBILE" + k, s.usato ? numero(s.imponibile) : Value{}});
        c.push_back({"CODIVA" + k, s.usato ? intero(s.codIva) : Value{}});
        c.push_back({"PERCIVA" + k, numeroOpz(s.perc)});
        c.push_back({"IMPOSTA" + k, numeroOpz(s.imposta)});
        c.push_back({"ESENZIONE" + k, testo(s.esenzione)});
    }
    return c;
}

void scriviRighe(ScrittoreFirebird &w, const Doc &d, const std::string &tabella, const std::string &chiave,
                 long long &idRiga) {
    // idRiga is shared across calls and incremented before use, so the first line written after
    // the caller resets it to 0 gets ID 1. chiave names the column that links each line to its
    // document's id.
    for (const RigaDoc &r : d.righe) {
        w.inserisci(tabella, {{"ID", intero(++idRiga)},
                              {chiave, testo(d.dati->id)},
                              {"NRIGA", intero(r.nriga)},
                              {"CODICEARTICOLO", testo(r.articolo)},
                              {"DESCRIZIONE", testo(r.descrizione)},
                              {"UDM", testo(r.udm)},
                              {"QUANTITA", numero(r.quantita)},
                              {"PREZZO", numero(r.prezzo)},
                              {"PERCSCONTO", numero(r.sconto)},
                              {"IMPORTO", numero(r.importo)},
                              {"CODIVA", intero(r.codIva)},
                              {"CONTO", testo(r.conto)}});
    }
}

void scriviFattura(ScrittoreFirebird &w, const Doc &d, const std::string &tabella, const std::string &tabellaRighe,
                   long long &idRiga) {
    // d.dati must point to the source document; it is dereferenced without a check.
    const dati::Documento &src = *d.dati;
    // Purchases write CODICEFORNITORE where sales write CODICECLIENTE, and they also get the
    // protocol and registration columns.
    const bool acquisto = d.genere == Genere::Acquisto;
    Campi c = {{"ID", testo(src.id)},
               {"LINEA", testo(src.linea)},
               {"DATADOCUMENTO", data(d.data)},
               {"NDOCUMENTO", testo(src.numero)},
               {acquisto ? "CODICEFORNITORE" : "CODICECLIENTE", testo(src.persona)},
               {"TIPODOCUMENTO", testo(src.tipo)},
               {"PAGAMENTO", intero(src.pagamento)},
               {"CODICEBANCA", interoONull(d.codiceBanca)},
               {"BANCA", testo(d.banca)},
               {"CODICEBANCAABI", testo(d.abi)},
               {"CODICESPORTELLOCAB", testo(d.cab)},
               {"NCONTOCORRENTE", testo(d.nContoCorrente)},
               {"PERCSCONTO", numero(d.percSconto)},
               {"SCONTO2", numero(0)},
               {"SPESEBANCARIE", numero(d.speseBancarie)},
               {"SPESETRASPORTO", numero(d.trasporto)},
               {"SPESEIMBALLO", numero(d.imballo)},
               {"ARTICOLO15A", numero(d.art15)},
               {"ARTICOLO15B", numero(0)},
               {"ARROTONDAMENTO", numero(0)},
               {"RITACC", numero(d.ritacc)},
               {"ENASARCO", numero(d.enasarco)},
               {"TOTALEMERCE", numero(d.totaleMerce)},
               {"NETTOMERCE", numero(d.nettoMerce)},
               {"TOTALEIMPONIBILE", numero(d.totaleImponibile)},
               {"TOTALEIVA", numero(d.totaleIva)},
               {"TOTALEDOCUMENTO", numero(d.totaleDocumento)},
               {"TOTNETTODAPAGARE", numero(d.totNettoDaPagare)},
               {"REGISTRATO", testo(d.idPNota ? "1" : "0")},
               {"SCARICATO", testo(src.scaricato ? "1" : "0")},
               {"IDPNOTA", interoONull(d.idPNota)}};
    // The VAT slot columns are appended after the header columns in the same INSERT.
    for (Campo &s : slotIva(d)) c.push_back(std::move(s));
    // The registration date is built in the demo year from the stored month and day.
    // NREGISTRAZIONE is NULL when the model gives 0.
    if (acquisto) {
        c.push_back({"NPROTOCOLLO", testo(src.protocollo)});
        c.push_back(
            {"DATAREGISTRAZIONE", data(Date::fromYmd(kAnnoDemo, src.meseRegistrazione, src.giornoRegistrazione))});
        c.push_back({"NREGISTRAZIONE", interoONull(d.nRegistrazione)});
    }
    w.inserisci(tabella, c);
    // The update runs after the insert because it reads DATADOCUMENTO from the row just written,
    // in the same transaction. 24*60 + 9*60 + 30 = 1440 + 540 + 30 = 2010 minutes, which is 09:30
    // on the day after the document date. The statement names FATTURECAR, the table the purchase
    // loop passes.
    if (acquisto) {
        // Received through the exchange system the morning after the document date.
        w.esegui("UPDATE FATTURECAR SET RECEPTION_TIME = DATEADD(MINUTE, :MINUTI, CAST(DATADOCUMENTO AS TIMESTAMP)) "
                 "WHERE ID = :ID",
                 {{"MINUTI", intero(24 * 60 + 9 * 60 + 30)}, {"ID", testo(src.id)}});
    }
    // The lines follow their header, linked through CODICEFATTURA.
    scriviRighe(w, d, tabellaRighe, "CODICEFATTURA", idRiga);
}

void scriviOrdine(ScrittoreFirebird &w, const Doc &d, const std::string &tabella, const std::string &tabellaRighe,
                  long long &idRiga) {
    const dati::Documento &src = *d.dati;
    // Orders have no VAT slots or totals beyond the taxable amount. Delivery falls 15 days after
    // the document date, and every order starts as not fulfilled ("0").
    w.inserisci(tabella, {{"ID", testo(src.id)},
                          {"LINEA", testo(src.linea)},
                          {"DATADOCUMENTO", data(d.data)},
                          {"NDOCUMENTO", testo(src.numero)},
                          {"CODICECLIENTE", testo(src.persona)},
                          {"TIPODOCUMENTO", testo(src.tipo)},
                          {"CODICEPAGAMENTO", intero(src.pagamento)},
                          {"CODICEBANCA", interoONull(d.codiceBanca)},
                          {"BANCA", testo(d.banca)},
                          {"CODICEBANCAABI", testo(d.abi)},
                          {"CODICESPORTELLOCAB", testo(d.cab)},
                          {"NCONTOCORRENTE", testo(d.nContoCorrente)},
                          {"TOTALEIMPONIBILE", numero(d.totaleImponibile)},
                          {"SPESETRASPORTO", numero(d.trasporto)},
                          {"SPESEIMBALLO", numero(d.imballo)},
                          {"DATACONSEGNA", data(d.data.addDays(15))},
                          {"EVASO", testo("0")}});
    // Order lines are linked through CODICEDOCUMENTO, not CODICEFATTURA.
    scriviRighe(w, d, tabellaRighe, "CODICEDOCUMENTO", idRiga);
}

// Stock of each article: an opening quantity plus what was bought less what was sold in the year.
std::map<std::string, double> esistenze(const Modello &m) {
    // Only articles whose type is not "S" get an entry, each starting at 20. Services never
    // appear, so their lines are skipped below.
    std::map<std::string, double> q;
    for (const dati::Articolo &a : dati::Articoli())
        if (std::string(a.tipo) != "S") q[a.codice] = 20;
    // segno is +1 for purchases and -1 for sales, and a credit note flips it. For example, buying
    // 5 of A adds 5, and a sales credit note for 2 gives -(-1)*2 = +2, so A ends at 20 + 5 + 2 =
    // 27.
    auto muovi = [&](const std::vector<Doc> &docs, double segno) {
        for (const Doc &d : docs)
            for (const RigaDoc &r : d.righe)
                if (q.count(r.articolo)) q[r.articolo] += (d.notaCredito ? -segno : segno) * r.quantita;
    };
    muovi(m.acquisti, 1);
    muovi(m.vendite, -1);
    // A negative result is clamped to zero; for example, 20 less 25 sold is stored as 0.
    for (auto &[codice, quantita] : q) quantita = std::max(0.0, quantita);
    return q;
}

void scriviArchivio(firebird::Database &db, const Modello &m, RiepilogoDemo &riepilogo) {
    // One writer, hence one transaction for the whole archive. If any insert throws, conferma is
    // never reached, so nothing is committed and no counts reach the summary.
    ScrittoreFirebird w(db, riepilogo);
    const auto &tabx = dati::ValoriTabX();
    // CODICE is the 1-based position in ValoriTabX, and the generator below is set to the count,
    // which equals the last code.
    for (size_t i = 0; i < tabx.size(); ++i)
        w.inserisci("TABX", {{"CODICE", intero(long(i) + 1)},
                             {"NOME", testo(tabx[i].nome)},
                             {"TESTO", testo(tabx[i].testo)},
                             {"UTENTE", testo(tabx[i].utente)}});
    w.impostaGeneratore("CODICETABXCOUNTER", long(tabx.size()));

    // Every external call gets the same library name and status "1"; only the id, function and
    // description change.
    for (const ChiamataEsterna &c : kChiamateEsterne)
        w.inserisci("CHIAMATEESTERNE", {{"ID", intero(c.id)},
                                        {"STATUS", testo("1")},
                                        {"NOMEDLL", testo("libBrinaPX.so")},
                                        {"NOMEFUNZIONE", testo(c.funzione)},
                                        {"DESCRIZIONE", testo(c.descrizione)}});

    for (const auto &l : dati::Linee())
        w.inserisci("LINEE", {{"NOME", testo(l.nome)},
                              {"DESCRIZIONE", testo(l.descrizione)},
                              {"TIPO", testo(l.tipo)},
                              {"OBBLIGOMOVMAG", testo(l.obbligoMovMag)},
                              {"TIPODOCDEF", testo(l.tipoDocDef)},
                              {"TIPODOCDEFELAB", testo(l.tipoDocDef)}});
    for (const auto &t : dati::TipiDocumento())
        w.inserisci("TIPIDOC", {{"TIPODOCUMENTO", testo(t.codice)},
                                {"DESCRIZIONE", testo(t.descrizione)},
                                {"CAUSALECONTABILE", interoONull(t.causale)},
                                {"FATTURANOTACREDITO", testo(t.fatturaNotaCredito)},
                                {"CAUSALEGIROCASSAEFFETTI", interoONull(t.causaleGiroEffetti)},
                                {"COLLEGATOACLIOFOR", testo(t.cliFor)},
                                {"SPESEBANCARIECONTO", testo(t.speseBancarieConto)},
                                {"SPESEBANCARIEDA", testo(t.speseBancarieDa)},
                                {"SPESETRASPORTOCONTO", testo(t.trasportoConto)},
                                {"SPESETRASPORTODA", testo(t.trasportoDa)},
                                {"SPESEIMBALLOCONTO", testo(t.imballoConto)},
                                {"SPESEIMBALLODA", testo(t.imballoDa)},
                                {"ARTICOLO15ACONTO", testo(t.art15AConto)},
                                {"ARTICOLO15ADA", testo(t.art15ADa)},
                                {"ARTICOLO15BCONTO", testo(t.art15BConto)},
                                {"ARTICOLO15BDA", testo(t.art15BDa)},
                                {"RITENUTADACCCONTO", testo(t.ritenutaConto)},
                                {"RITENUTADACCDA", testo(t.ritenutaDa)},
                                {"SCSUTOTMERCECONTO", testo(t.scontoConto)},
                                {"SCSUTOTMERCEDA", testo(t.scontoDa)}});
    for (const auto &e : dati::EccezioniEffetti())
        w.inserisci("ECCCAUEFFETTI", {{"TIPODOCUMENTO", testo(e.tipoDocumento)},
                                      {"TIPOPAGAMENTO", intero(e.tipoPagamento)},
                                      {"CODICENSBANCA", interoONull(e.nsBanca)},
                                      {"CAUSALEGIROEFFETTI", intero(e.causale)}});
    for (const auto &c : dati::CodiciIva())
        w.inserisci("CODIVA", {{"CODICE", intero(c.codice)},
                               {"ALIQUOTA", numero(c.aliquota)},
                               {"DESCRIZIONERIDOTTA", testo(c.ridotta)},
                               {"DESCRIZIONEESTESA", testo(c.estesa)},
                               {"NATURAESENZIONE", testo(c.naturaEsenzione)}});
    // The IBAN is copied so its length can be tested before substr.
    for (const auto &b : dati::Banche()) {
        const std::string iban = b.iban;
        w.inserisci("BANCHE", {{"CODICE", intero(b.codice)},
                               {"DESCRIZIONE", testo(b.descrizione)},
                               {"DESCRIZIONEESTESA", testo(b.descrizioneEstesa)},
                               {"CONTO", testo(b.conto)},
                               {"CODICEBANCAABI", testo(b.abi)},
                               {"CODICESPORTELLOCAB", testo(b.cab)},
                               {"NCONTOCORRENTE", testo(b.nContoCorrente)},
                               {"CIN", testo(iban.size() == 27 ? iban.substr(4, 1) : std::string())},
                               {"CODICEIBAN", testo(iban)},
                               {"NSBANCA", intero(b.nsBanca)}});
    }
    // Clients and suppliers go through the same writer, so their rows share the archive
    // transaction.
    for (const auto &p : dati::Clienti()) scriviAnagrafica(w, "CLIENTI", p, false);
    for (const auto &p : dati::Fornitori()) scriviAnagrafica(w, "FORNITO", p, true);
    // The birth date is built from its year, month and day; data() writes NULL only for an empty
    // Date.
    for (const auto &f : dati::DatiFiscaliFornitori())
        w.inserisci("FORNRA", {{"CODICE", testo(f.codice)},
                               {"DATADINASCITA", data(Date::fromYmd(f.anno, f.mese, f.giorno))},
                               {"CITTADINASCITA", testo(f.cittaNascita)},
                               {"PROVINCIADINASCITA", testo(f.provinciaNascita)},
                               {"INDIRIZZODOMFISC", testo(f.indirizzo)},
                               {"CAPDOMFISC", testo(f.cap)},
                               {"CITTADOMFISC", testo(f.citta)},
                               {"PROVINCIADOMFISC", testo(f.provincia)}});

    // Reset before each line table so the IDs in RIGHE, RIGHEFATTURECAR, RIGHEORDC and RIGHEORDF
    // each start at 1.
    long long idRiga = 0;
    for (const Doc &d : m.vendite) scriviFattura(w, d, "FATTURE", "RIGHE", idRiga);
    idRiga = 0;
    for (const Doc &d : m.acquisti) scriviFattura(w, d, "FATTURECAR", "RIGHEFATTURECAR", idRiga);
    idRiga = 0;
    for (const Doc &d : m.ordiniClienti) scriviOrdine(w, d, "ORDC", "RIGHEORDC", idRiga);
    idRiga = 0;
    for (const Doc &d : m.ordiniFornitori) scriviOrdine(w, d, "ORDF", "RIGHEORDF", idRiga);

    // Computed once, before the article loop, from the purchases and sales of the model.
    const auto quantita = esistenze(m);
    // One counter feeds both ANAMAG and PROGMAG, so an article has the same ID in both. Both
    // generators are then set to the last value.
    long id = 0;
    for (const auto &a : dati::Articoli()) {
        ++id;
        w.inserisci("ANAMAG", {{"ID", intero(id)},
                               {"CODICE", testo(a.codice)},
                               {"TIPOARTICOLO", testo(a.tipo)},
                               {"DESCRIZIONE1", testo(a.descrizione)},
                               {"CLASSIFICAZIONE1", testo(a.categoria)},
                               {"CLASSIFICAZIONE2", testo(a.marca)},
                               {"UDM", testo(a.udm)},
                               {"CODIVA", intero(a.codIva)},
                               {"FORNITORE", testo(a.fornitore)},
                               {"PREZZOLISTINOFORNITORE", numero(a.listinoFornitore)},
                               {"SCONTO1", numero(a.sconto1)},
                               {"PREZZOACQUISTONETTO", numero(PrezzoAcquisto(a))},
                               {"NETTOPIUONERI", numero(PrezzoAcquisto(a))},
                               {"PERCRICARICOVENDITA", numero(a.ricarico)},
                               {"PREZZOVENDITA", numero(PrezzoVendita(a))},
                               {"DATACREAZIONE", data(a.mese ? Date::fromYmd(kAnnoDemo - 1, a.mese, a.giorno) : Date())},
                               {"DATAULTIMAMODIFICA", data(Date::fromYmd(kAnnoDemo, 1, 2))},
                               {"PESO", numero(a.peso)}});
        // Articles missing from the stock map, such as services, get stock 0.
        auto q = quantita.find(a.codice);
        w.inserisci("PROGMAG", {{"ID", intero(id)},
                                {"MAGAZZINO", intero(1)},
                                {"CODICE", testo(a.codice)},
                                {"UBICAZIONE", testo(a.ubicazione)},
                                {"ESISTENZA", numero(q == quantita.end() ? 0.0 : q->second)}});
    }
    // Set to the number of articles written, which is also the last ID used.
    w.impostaGeneratore("IDANAMAGCOUNTER", id);
    w.impostaGeneratore("IDPROGMAGCOUNTER", id);
    for (const auto &c : dati::Classificazioni())
        w.inserisci("CLASSIFICAZIONE1", {{"DESCRIZIONE", testo(c.descrizione)},
                                         {"DESCRIZIONE2", testo(c.contoVendite)},
                                         {"DESCRIZIONE3", testo(c.contoAcquisti)}});
    // Takes the internal code of the last movement in m.pnota, or 0 when there are none.
    w.impostaGeneratore("PNOTACODICEINTERNO", m.pnota.empty() ? 0 : m.pnota.back().codiceInterno);

    // This order is the order of the archive's lines in the summary. STOPOS1 is never written here
    // and is reported with 0 rows.
    w.conferma({"TABX", "CHIAMATEESTERNE", "LINEE", "TIPIDOC", "ECCCAUEFFETTI", "CODIVA", "BANCHE", "CLIENTI",
                "FORNITO", "FORNRA", "FATTURE", "RIGHE", "FATTURECAR", "RIGHEFATTURECAR", "ORDC", "RIGHEORDC", "ORDF",
                "RIGHEORDF", "ANAMAG", "PROGMAG", "CLASSIFICAZIONE1", "STOPOS1"});
}

// ---------------------------------------------------------------------------------------------------------
// Local tables.

std::vector<Campi> righePConti(const Modello &m) {
    // One chart-of-accounts entry before its balances are attached.
    struct Voce {
        std::string codice, descrizione, natura;
    };
    // A person's sub-account is described by the name, or by the short name when the name is longer than
    // the 30 characters of a description the host reads.
    auto descrizione = [](const dati::Persona &p) {
        // For example, a 35-character company name is replaced by the short name, while a
        // 30-character one is kept.
        const std::string nome = p.ragSoc;
        return nome.size() <= 30 ? nome : std::string(p.sintetica);
    };
    std::vector<Voce> voci;
    // Fixed accounts come first, then each client (natura "PA") and supplier (natura "PP") whose
    // sub-account is not empty. The sort below mixes them.
    for (const auto &c : dati::Conti()) voci.push_back({c.codice, c.descrizione, c.natura});
    for (const auto &p : dati::Clienti())
        if (!dati::ContoPersona(p).empty()) voci.push_back({dati::ContoPersona(p), descrizione(p), "PA"});
    for (const auto &p : dati::Fornitori())
        if (!dati::ContoPersona(p).empty()) voci.push_back({dati::ContoPersona(p), descrizione(p), "PP"});
    // Sorted by comparing the code strings. std::sort is not stable, so entries with equal codes
    // can end up in any order.
    std::sort(voci.begin(), voci.end(), [](const Voce &a, const Voce &b) { return a.codice < b.codice; });

    std::vector<Campi> righe;
    for (const Voce &v : voci) {
        // The code's length sets the level. 2 characters is a mastro (Tipo 1), 5 a conto (Tipo 2),
        // and any other length Tipo 3. Only 11 fills SottoConto: "01002000123" gives Mastro "01",
        // Conto "002", SottoConto "000123".
        const size_t n = v.codice.size();
        Progressivi p;
        // Accounts with no balances in the model keep a default-built Progressivi.
        if (auto it = m.progressivi.find(v.codice); it != m.progressivi.end()) p = it->second;
        righe.push_back({{"Codice", testo(v.codice)},
                         {"Mastro", testo(v.codice.substr(0, 2))},
                         {"Conto", testo(n >= 5 ? v.codice.substr(2, 3) : std::string())},
                         {"SottoConto", testo(n == 11 ? v.codice.substr(5, 6) : std::string())},
                         {"Tipo", intero(n == 2 ? 1 : n == 5 ? 2 : 3)},
                         {"Descrizione", testo(v.descrizione)},
                         {"Natura", testo(v.natura)},
                         {"DataUltimoAggiornamento",
                          data(p.ultimoAggiornamento.isEmpty() ? Date::fromYmd(kAnnoDemo, 1, 1) : p.ultimoAggiornamento)},
                         {"ProgrDare", numero(p.dare)},
                         {"ProgrAvere", numero(p.avere)},
                         {"TotaleAPDare", numero(0)},
                         {"TotaleAPAvere", numero(0)},
                         {"SaldoAperturaDare", numero(p.aperturaDare)},
                         {"SaldoAperturaAvere", numero(p.aperturaAvere)}});
    }
    return righe;
}

// One row per accounting nature; the model is not used.
std::vector<Campi> righeNatCont(const Modello &) {
    std::vector<Campi> r;
    for (const auto &n : dati::Nature()) r.push_back({{"Codice", testo(n.codice)}, {"Descrizione", testo(n.descrizione)}});
    return r;
}

std::vector<Campi> righeCausali(const Modello &) {
    std::vector<Campi> righe;
    for (const auto &c : dati::Causali()) {
        // An empty register type means a non-VAT cause. The flag then sets NumeroProtocollo,
        // IvaAutomazioni and Imponibile together. tipoRegistroIva is dereferenced, so it must not
        // be null.
        const bool iva = *c.tipoRegistroIva != '\0';
        Campi r = {{"Codice", intero(c.codice)},
                   {"Descrizione", testo(c.descrizione)},
                   {"TipoMovimento", intero(c.tipoMovimento)},
                   {"TipoRegistroIva", testo(c.tipoRegistroIva)},
                   {"NRegistroIva", interoONull(c.nRegistroIva)},
                   {"NumeroProtocollo", intero(iva ? 1 : 0)},
                   {"Divisa", intero(0)},
                   {"CodicePagamento", intero(c.documento)},
                   {"DataDocumento", intero(c.documento)},
                   {"NumeroDocumento", intero(c.documento)},
                   {"NumeroFattura", intero(c.documento)},
                   {"Cliente", intero(c.cliente)},
                   {"Fornitore", intero(c.fornitore)},
                   {"IvaAutomazioni", intero(iva ? 1 : 0)},
                   {"DACliFor", testo(c.daCliFor)},
                   {"DescrizioneAggiuntiva", intero(0)},
                   {"ControlloImporti", intero(1)},
                   {"Imponibile", intero(iva ? 1 : 0)}};
        // Seven account slots, suffixed 1 to 7, each with its account, side and amount type. An
        // amount type of 0 is stored as NULL.
        for (int n = 0; n < 7; ++n) {
            const std::string k = std::to_string(n + 1);
            r.push_back({"Conto" + k, testo(c.slot[n].conto)});
            r.push_back({"DA" + k, testo(c.slot[n].da)});
            r.push_back({"TipoImporto" + k, interoONull(c.slot[n].tipoImporto)});
        }
        r.push_back({"MovimentaCPartita", intero(c.movimentaCPartita)});
        righe.push_back(std::move(r));
    }
    return righe;
}

std::vector<Campi> righeCodIva(const Modello &) {
    std::vector<Campi> r;
    for (const auto &c : dati::CodiciIva())
        r.push_back({{"Codice", intero(c.codice)},
                     {"Aliquota", numero(c.aliquota)},
                     {"DescrizioneRidotta", testo(c.ridotta)},
                     {"DescrizioneEstesa", testo(c.estesa)},
                     {"PercIndetraibilita", numero(0)},
                     {"NaturaEsenzione", testo(c.naturaEsenzione)}});
    return r;
}

std::vector<Campi> righePagament(const Modello &) {
    std::vector<Campi> righe;
    for (const auto &p : dati::Pagamenti()) {
        // The fixed columns come first; the three exclusion groups and the trailing settings are
        // appended after them.
        Campi r = {{"Codice", intero(p.codice)},
                   {"Descrizione", testo(p.descrizione)},
                   {"TipoPagamento", intero(p.tipoPagamento)},
                   {"Decorrenza", intero(p.decorrenza)},
                   {"GiornoDecorrenza", intero(p.giornoDecorrenza)},
                   {"NumeroRate", intero(p.numeroRate)},
                   {"ValoreMinimoRata", numero(p.valoreMinimoRata)},
                   {"DiffGGRata1DaDecorr", intero(p.diffGGRata1)},
                   {"IntervalloMesiTraRate", intero(p.intervalloMesi)}};
        // Exactly three exclusion groups, so p.esclusioni needs at least three entries; zeros are
        // written as 0, not NULL.
        for (int n = 0; n < 3; ++n) {
            const std::string k = std::to_string(n + 1);
            r.push_back({"MeseEscluso" + k, intero(p.esclusioni[n].mese)});
            r.push_back({"TipoEsclusione" + k, intero(p.esclusioni[n].tipo)});
            r.push_back({"GiornoPosticipo" + k, intero(p.esclusioni[n].giorno)});
        }
        r.push_back({"IvaSuPrimaRata", intero(p.ivaSuPrimaRata)});
        r.push_back({"PrimaRataSoloIva", intero(p.primaRataSoloIva)});
        r.push_back({"ArrotondamentoRateALire", numero(0)});
        r.push_back({"RottiSuPrimaRata", intero(0)});
        r.push_back({"SpeseBancarie", numero(p.speseBancarie)});
        r.push_back({"RichiedeNContoCorrente", intero(p.richiedeNContoCorrente)});
        r.push_back({"PercScontoSulPagamento", numero(p.percSconto)});
        righe.push_back(std::move(r));
    }
    return righe;
}

std::vector<Campi> righeTipiPag(const Modello &) {
    std::vector<Campi> r;
    for (const auto &t : dati::TipiPagamento())
        r.push_back({{"Codice", intero(t.codice)}, {"Descrizione", testo(t.descrizione)}, {"Regole", testo(t.regole)}});
    return r;
}

std::vector<Campi> righeDitte(const Modello &) {
    const dati::Ditta &d = dati::DatiDitta();
    // The single company row, always with code "1".
    Campi r = {{"CodiceDitta", testo("1")},   {"RagSoc1", testo(d.ragSoc1)},  {"RagSoc2", testo(d.ragSoc2)},
               {"Indirizzo", testo(d.indirizzo)}, {"Cap", testo(d.cap)},     {"Citta", testo(d.citta)},
               {"Provincia", testo(d.provincia)}, {"CF", testo(d.cf)},       {"PI", testo(d.pi)},
               {"Telefono", testo(d.telefono)},   {"Email", testo(d.email)}};
    // Five client mastri and five supplier mastri, suffixed 1 to 5. Empty ones become NULL, which
    // riempiTabella leaves unset.
    for (int n = 0; n < 5; ++n) r.push_back({"MastroClienti" + std::to_string(n + 1), testo(d.mastroClienti[n])});
    for (int n = 0; n < 5; ++n) r.push_back({"MastroFornitori" + std::to_string(n + 1), testo(d.mastroFornitori[n])});
    r.push_back({"CodEsArt15", testo(d.codEsArt15)});
    // A one-row table.
    return {r};
}

std::vector<Campi> righeDitCust(const Modello &) {
    // One customisation row. TipoContabilizzazioneFt is NULL, so riempiTabella skips it and the
    // field keeps whatever the new record holds.
    return {{{"TipoContabilizzazioneFt", Value{}},
             {"EffettiNoCheckCont", intero(0)},
             {"AbilitaDisallProtocol", intero(0)},
             {"OffSetDisallProtocol", intero(0)},
             {"EffettiCliMultipli", intero(0)},
             {"EffettiCliConScad", intero(0)},
             {"EffettiSommaUniti", intero(0)},
             {"PNotaCodFirebird", testo("0")},
             {"CodicePersonaAlternativo", testo("0")}}};
}

std::vector<Campi> righeCauRitA(const Modello &) {
    std::vector<Campi> r;
    for (const auto &c : dati::CausaliRitenuta())
        r.push_back({{"Codice", intero(c.codice)},
                     {"Descrizione", testo(c.descrizione)},
                     {"CodiceTributo", testo(c.codiceTributo)},
                     {"PercRitenuta", numero(c.percRitenuta)},
                     {"PercDaAssARitenuta", numero(c.percImponibile)},
                     {"Enasarco", intero(c.enasarco)},
                     {"PercEnasarco", numero(c.percEnasarco)}});
    return r;
}

// Instalments already due by the end of September count as paid (and, for bills, as presented).
std::vector<Campi> righeScadenze(const std::vector<Doc> &docs, bool ordini) {
    // Instalments due on or before September 30 of the demo year count as paid.
    const Date pagatoFino = Date::fromYmd(kAnnoDemo, 9, 30);
    std::vector<Campi> righe;
    // The numbering restarts on every call, so each of the four instalment tables starts its
    // CodiceInterno at 1. It is stored as a floating-point number.
    long long codiceInterno = 0;
    for (const Doc &d : docs) {
        // Every instalment of a document repeats the document's total count of instalments.
        const int n = int(d.rate.size());
        for (const Rata &r : d.rate) {
            const bool pagata = r.scadenza <= pagatoFino;
            righe.push_back({{"DataDocumento", data(d.data)},
                             {"NumeroDocumento", testo(d.dati->numero)},
                             {"NumeroRata", intero(r.numero)},
                             {"CodicePersona", testo(d.persona)},
                             {"TotaleRate", numero(n)},
                             {"DataScadenza", data(r.scadenza)},
                             {"CodiceInterno", numero(double(++codiceInterno))},
                             {"CodicePagamento", intero(d.dati->pagamento)},
                             {"TipoPagamento", intero(d.tipoPagamento)},
                             {"ImportoRata", numero(r.importo)},
                             {"ImportoDocumento", numero(d.totaleDaPagare)},
                             {"CodiceBancaAppoggio", interoONull(d.codiceBanca)},
                             {"DescrizioneBanca", testo(d.banca)},
                             {"CodiceBancaABI", testo(d.abi)},
                             {"CodiceSportelloCAB", testo(d.cab)},
                             {"NContoCorrente", testo(d.nContoCorrente)},
                             {"EmessaRichiestaPagamento", intero(pagata && d.tipoPagamento == 2 ? 1 : 0)},
                             {"Pagato", intero(pagata ? 1 : 0)},
                             {"CodiceNsBanca", intero(d.nsBanca)},
                             {"Contabilizzato", intero(0)},
                             {"TipoDoc", testo(ordini ? "-1" : d.notaCredito ? "1" : "0")},
                             {"Raggruppato", intero(0)},
                             {"CodiceIntRaggrupp", numero(0)}});
        }
    }
    return righe;
}

// Sales invoices become client instalments.
std::vector<Campi> righeScadCli(const Modello &m) { return righeScadenze(m.vendite, false); }
// Purchase invoices become supplier instalments.
std::vector<Campi> righeScadFor(const Modello &m) { return righeScadenze(m.acquisti, false); }
// Client orders become order instalments, with TipoDoc "-1".
std::vector<Campi> righeScadCliO(const Modello &m) { return righeScadenze(m.ordiniClienti, true); }
// Supplier orders become order instalments, with TipoDoc "-1".
std::vector<Campi> righeScadForO(const Modello &m) { return righeScadenze(m.ordiniFornitori, true); }

std::vector<Campi> righeFattRa(const Modello &m) {
    std::vector<Campi> r;
    // One row per withholding invoice the model computed. Reimbursements and other non-taxed
    // amounts are always 0.
    for (const FatturaRitenuta &f : m.fattureRitenuta)
        r.push_back({{"Fornitore", testo(f.fornitore)},
                     {"DataPagamento", data(f.dataPagamento)},
                     {"DataFattura", data(f.dataFattura)},
                     {"NumeroFattura", testo(f.numero)},
                     {"Compensi", numero(f.compensi)},
                     {"Rimborsi", numero(0)},
                     {"Iva", numero(f.iva)},
                     {"TotaleFattura", numero(f.totale)},
                     {"AltreSommeNonSogg", numero(0)},
                     {"PercDaAssARitenuta", numero(f.percDaAss)},
                     {"ImponibileIrpef", numero(f.imponibileIrpef)},
                     {"PercRitenuta", numero(f.percRitenuta)},
                     {"ImportoRitenuta", numero(f.ritenuta)},
                     {"CompensoNetto", numero(f.compensoNetto)},
                     {"ImportoDaPagare", numero(f.daPagare)},
                     {"DataScadenzaVers", data(f.dataScadenzaVers)},
                     {"PercEnasarco", numero(f.percEnasarco)},
                     {"ImportoEnasarco", numero(f.enasarco)},
                     {"ScadenzaEnasarco", data(f.scadenzaEnasarco)}});
    return r;
}

std::vector<Campi> righeFornito(const Modello &) {
    std::vector<Campi> r;
    // A short local copy of the suppliers: codes, account, name, address and tax numbers.
    for (const auto &p : dati::Fornitori())
        r.push_back({{"Codice", testo(p.codice)},
                     {"Conto", testo(dati::ContoPersona(p))},
                     {"RagSoc", testo(p.ragSoc)},
                     {"Indirizzo", testo(p.indirizzo)},
                     {"Cap", testo(p.cap)},
                     {"Citta", testo(p.citta)},
                     {"Provincia", testo(p.provincia)},
                     {"PI", testo(p.pi)},
                     {"CF", testo(p.cf)}});
    return r;
}

std::vector<Campi> righeAnaMag(const Modello &) {
    std::vector<Campi> r;
    for (const auto &a : dati::Articoli()) {
        // Only services get the price note; for other articles the empty text becomes NULL and the
        // field is left unset.
        const bool servizio = std::string(a.tipo) == "S";
        r.push_back({{"Codice", testo(a.codice)},
                     {"TipoArticolo", testo(a.tipo)},
                     {"Descrizione", testo(a.descrizione)},
                     {"Classificazione1", testo(a.categoria)},
                     {"Classificazione2", testo(a.marca)},
                     {"UDM", testo(a.udm)},
                     {"CodiceIva", intero(a.codIva)},
                     {"FornitorePrincipale", testo(a.fornitore)},
                     {"PrezzoListinoFornitore", numero(a.listinoFornitore)},
                     {"PercSconto1", numero(a.sconto1)},
                     {"PercSconto2", numero(0)},
                     {"PercSconto3", numero(0)},
                     {"PrezzoAcquistoNetto", numero(PrezzoAcquisto(a))},
                     {"PercOneri", numero(0)},
                     {"NettoPiuOneri", numero(PrezzoAcquisto(a))},
                     {"PercRicaricoVendita", numero(a.ricarico)},
                     {"PrezzoVendita", numero(PrezzoVendita(a))},
                     {"Note", testo(servizio ? "Prezzo per unità di misura, IVA esclusa." : "")},
                     {"DataCreazione", data(a.mese ? Date::fromYmd(kAnnoDemo - 1, a.mese, a.giorno) : Date())},
                     {"DataUltimoAggiornamento", data(Date::fromYmd(kAnnoDemo, 1, 2))},
                     {"Peso", numero(a.peso)},
                     {"Ubicazione", testo(a.ubicazione)}});
    }
    return r;
}

std::vector<Campi> righePNota(const Modello &m) {
    std::vector<Campi> r;
    // Every movement belongs to the current year ("C"). Optional register, protocol, amounts and
    // payment become NULL when absent.
    for (const MovPN &p : m.pnota)
        r.push_back({{"DataRegistrazione", data(p.data)},
                     {"NRegistrazione", numero(p.nRegistrazione)},
                     {"Esercizio", testo("C")},
                     {"Causale", intero(p.causale)},
                     {"NDocumento", testo(p.nDocumento)},
                     {"DataDocumento", data(p.dataDocumento)},
                     {"TipoRegistroIva", testo(p.tipoRegistroIva)},
                     {"NRegistroIva", p.nRegistroIva ? intero(*p.nRegistroIva) : Value{}},
                     {"NProtocollo", numeroOpz(p.nProtocollo)},
                     {"CodiceCliente", testo(p.cliente)},
                     {"CodiceFornitore", testo(p.fornitore)},
                     {"Importo", numeroOpz(p.importo)},
                     {"Imponibile", numeroOpz(p.imponibile)},
                     {"Pagamento", p.pagamento ? intero(*p.pagamento) : Value{}},
                     {"CodiceInterno", numero(double(p.codiceInterno))}});
    return r;
}

std::vector<Campi> righePNotaMov(const Modello &m) {
    std::vector<Campi> r;
    for (const MovPN &p : m.pnota) {
        // Line numbers restart at 1 for each movement. CodiceRegistrazione links each line to its
        // movement's CodiceInterno.
        int nriga = 0;
        for (const RigaPN &l : p.righe)
            r.push_back({{"CodiceRegistrazione", numero(double(p.codiceInterno))},
                         {"NRiga", intero(++nriga)},
                         {"Conto", testo(l.conto)},
                         {"DareAvere", testo(l.da)},
                         {"Imponibile", numeroOpz(l.imponibile)},
                         {"CodiceIva", interoONull(l.codiceIva)},
                         {"Imposta", numeroOpz(l.imposta)},
                         {"ImportoTotale", numeroOpz(l.importo)},
                         {"DescrizioneSupplementare", testo(l.descrizione)}});
    }
    return r;
}

using Righe = std::vector<Campi> (*)(const Modello &);

// Maps a local table's name to the function that builds its rows. The map is built once, on first
// call. Any name missing here throws, so every entry of TabelleLocali needs a builder whenever
// data are requested.
Righe righeDi(const std::string &nome) {
    static const std::map<std::string, Righe> righe = {
        {"PNOTA", &righePNota},       {"PNOTAMOV", &righePNotaMov}, {"PCONTI", &righePConti},
        {"NATCONT", &righeNatCont},   {"CAUSALI", &righeCausali},   {"CODIVA", &righeCodIva},
        {"PAGAMENT", &righePagament}, {"TIPIPAG", &righeTipiPag},   {"DITTE", &righeDitte},
        {"DITCUST", &righeDitCust},   {"CAURITA", &righeCauRitA},   {"SCADCLI", &righeScadCli},
        {"SCADFOR", &righeScadFor},   {"SCADCLIO", &righeScadCliO}, {"SCADFORO", &righeScadForO},
        {"FATTRA", &righeFattRa},     {"FORNITO", &righeFornito},   {"ANAMAG", &righeAnaMag},
    };
    auto it = righe.find(nome);
    if (it == righe.end()) throw Error("Tabella locale senza dati dimostrativi: " + nome);
    return it->second;
}

// Opens the table in the working folder's subfolder and appends each row. NULL values are skipped,
// so those fields keep what a fresh record holds. post stores each record before the next append.
void riempiTabella(const std::string &lavoroDir, const TabellaLocale &t, const std::vector<Campi> &righe) {
    tables::Table tabella(joinPath(lavoroDir, t.cartella), t.file);
    tabella.open(true);
    for (const Campi &r : righe) {
        tabella.append();
        for (const Campo &c : r)
            if (!std::holds_alternative<std::monostate>(c.valore)) tabella.fieldByName(c.nome).setValue(c.valore);
        tabella.post();
    }
    tabella.close();
}

// A stored query of the catalogue, ready for the query tool and bpx query: the chart of accounts, its
// codes, descriptions and natures.
void creaCatalogoQuery(const std::string &lavoroDir) {
    // Creates the catalogue table in its own folder and stores one entry, Codice 1, for PCONTI.DB.
    // It then saves a query definition over PCONTI's fields under key {0, 1}.
    tables::Table catalogo(joinPath(lavoroDir, query::kCartellaStoQuer), "STOQUER.DB");
    makeDirectories(catalogo.directory());
    catalogo.createTable(query::DefinizioneStoQuer());
    catalogo.open(true);
    catalogo.append();
    catalogo.fieldByName("Codice").setValue(Value{1.0});
    catalogo.fieldByName("Titolo").setValue(Value{std::string("Piano dei conti")});
    catalogo.fieldByName("Tabella").setValue(Value{std::string("PCONTI.DB")});
    catalogo.fieldByName("Percorso").setValue(Value{std::string("PCONTI")});
    catalogo.post();
    catalogo.close();

    // The definition lists every field of PCONTI's structure; the loop below then marks only three
    // as shown.
    query::Definizione righe = query::DefinizioneDaCampi(TabellaLocaleDi("PCONTI").struttura().fields);
    for (query::RigaDefinizione &r : righe)
        r.mostra = r.nome == "Codice" || r.nome == "Descrizione" || r.nome == "Natura" ? 1 : 0;
    query::StoricoQuery storico(lavoroDir);
    storico.Salva(query::ChiaveQuery{0, 1}, righe);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

PercorsiDemo Percorsi(const std::string &home) {
    // The home path is normalised, made absolute and cleaned of "." and ".." parts. With a
    // trailing slash, the paths below can be built by simple concatenation.
    const fs::path base = fs::absolute(fs::path(normalizePath(home))).lexically_normal();
    const std::string h = withTrailingSlash(base.string());
    PercorsiDemo p;
    p.home = h;
    p.userDb = h + "user/user.fdb";
    p.grafica = h + "Grafica/";
    p.report = h + "Report/";
    // Everything that belongs to the company sits under a folder named after kDitta: the archive
    // and both temp folders.
    p.lavoroDir = h + kDitta + "/";
    p.tempDir = p.lavoroDir + "Temp/";
    p.tempDir2 = p.lavoroDir + "Temp2/";
    p.archivio = p.lavoroDir + "archivio.fdb";
    return p;
}

// Any one of the user database, the company folder or the archive is enough. A home folder that
// already exists but is empty does not count.
bool InstallazioneEsiste(const std::string &home) {
    const PercorsiDemo p = Percorsi(home);
    return fileExists(p.userDb) || directoryExists(p.lavoroDir) || fileExists(p.archivio);
}

// Linear search in insertion order; -1 tells an unknown table apart from one with 0 rows.
long long RiepilogoDemo::righeDi(const std::string &tabella) const {
    for (const auto &[nome, n] : righe)
        if (nome == tabella) return n;
    return -1;
}

// A repeated table adds to its count instead of getting a second line, and the first insertion
// keeps its place in the order.
void RiepilogoDemo::aggiungi(const std::string &tabella, long long n) {
    for (auto &[nome, conta] : righe)
        if (nome == tabella) {
            conta += n;
            return;
        }
    righe.emplace_back(tabella, n);
}

// Keeps its own home when already set and takes the other's only when empty. Counts are merged
// through aggiungi.
void RiepilogoDemo::unisci(const RiepilogoDemo &altro) {
    if (home.empty()) home = altro.home;
    for (const auto &[nome, n] : altro.righe) aggiungi(nome, n);
}

// Labels are padded with spaces to 20 characters so the counts line up; longer names are printed
// as they are.
std::string RiepilogoDemo::testo() const {
    std::ostringstream out;
    const dati::Ditta &d = dati::DatiDitta();
    out << "Installazione dimostrativa creata in " << home << "\n";
    out << "Ditta " << kDitta << ": " << d.ragSoc1 << ", " << d.citta << " - anno " << kAnnoDemo << "\n";
    out << "Utenti:";
    for (const auto &u : dati::Utenti()) out << " " << u.codice << " \"" << u.nome << "\"";
    out << " (password vuota)\n";
    out << "Righe scritte per tabella:\n";
    for (const auto &[nome, n] : righe) {
        std::string etichetta = nome;
        if (etichetta.size() < 20) etichetta.append(20 - etichetta.size(), ' ');
        out << "  " << etichetta << " " << n << "\n";
    }
    return out.str();
}

// The schema, the user tables and the script store are created in one DDL transaction. With
// Contenuto::Dati, each user is added with a parameter text and one TABCORVALE row per parameter,
// all committed together by conferma.
RiepilogoDemo CreaDatabaseUtenti(const std::string &home, Contenuto contenuto) {
    const PercorsiDemo p = Percorsi(home);
    RiepilogoDemo r;
    r.home = p.home;
    firebird::Database db;
    // The host's tables and the library's script store, in one transaction: the installation is
    // complete before any call sees it.
    std::vector<std::string> ddl = DdlDatabaseUtenti();
    ddl.insert(ddl.end(), DdlTabScript().begin(), DdlTabScript().end());
    creaDatabase(db, p.userDb, ddl);
    if (contenuto == Contenuto::Dati) {
        ScrittoreFirebird w(db, r);
        for (const dati::Utente &u : dati::Utenti()) {
            const auto parametri = parametriUtente(p, u);
            // Users and their parameters are written with accento false, so folder paths keep any
            // apostrophe. The password is NULL, which the summary reports as empty.
            w.inserisci("UTENTI",
                        {{"CODICE", intero(u.codice)},
                         {"NOMEUTENTE", testo(u.nome)},
                         {"PWDUTENTE", Value{}},
                         {"DITTA", testo(kDitta)},
                         {"CORVALE", testo(testoCorvale(kDitta, parametri))}},
                        false);
            // PROGRESSIVO numbers each user's parameters from 1 in the order parametriUtente
            // gives.
            for (size_t i = 0; i < parametri.size(); ++i)
                w.inserisci("TABCORVALE",
                            {{"UTENTE", testo(std::to_string(u.codice))},
                             {"INTESTAZIONE", testo(kDitta)},
                             {"PARAMETRO", testo(parametri[i].first)},
                             {"VALORE", testo(parametri[i].second)},
                             {"PROGRESSIVO", intero(long(i) + 1)}},
                            false);
        }
        // BRINALOGFUNZ gets no rows here and is reported with 0.
        w.conferma({"UTENTI", "TABCORVALE", "BRINALOGFUNZ"});
    }
    db.disconnect();
    return r;
}

RiepilogoDemo CreaArchivioDitta(const std::string &percorso, Contenuto contenuto) {
    RiepilogoDemo r;
    firebird::Database db;
    // The path is normalised the same way as in Percorsi. creaDatabase refuses an existing file.
    creaDatabase(db, fs::absolute(fs::path(normalizePath(percorso))).lexically_normal().string(), DdlArchivioDitta());
    // The model is built only when data are requested; an empty archive still has its full schema.
    if (contenuto == Contenuto::Dati) scriviArchivio(db, CostruisciModello(), r);
    db.disconnect();
    return r;
}

RiepilogoDemo CreaTabelleLocali(const std::string &lavoroDir, Contenuto contenuto) {
    RiepilogoDemo r;
    // Every local table is created, even empty ones; rows and counts come only with a model.
    // Counts are keyed by file name, not table name.
    makeDirectories(lavoroDir);
    std::optional<Modello> m;
    if (contenuto == Contenuto::Dati) m = CostruisciModello();
    for (const TabellaLocale &t : TabelleLocali()) {
        CreaTabellaVuota(lavoroDir, t.nome);
        if (!m) continue;
        const std::vector<Campi> righe = righeDi(t.nome)(*m);
        riempiTabella(lavoroDir, t, righe);
        r.aggiungi(t.file, long(righe.size()));
    }
    // The query catalogue needs PCONTI's data, so it is written only with a model.
    if (m) creaCatalogoQuery(lavoroDir);
    return r;
}

RiepilogoDemo CreaInstallazioneDemo(const std::string &home) {
    // A blank or whitespace-only folder is refused before any path is computed.
    if (trim(home).empty()) throw Error("Cartella dell'installazione dimostrativa non indicata");
    const PercorsiDemo p = Percorsi(home);
    // Refuses before creating anything, so an existing installation is never partly overwritten.
    if (InstallazioneEsiste(home))
        throw Error("In " + p.home + " esiste già un'installazione: nessuna modifica effettuata");
    // A home that exists as a file is refused.
    if (fileExists(p.home) && !directoryExists(p.home)) throw Error(p.home + " non è una cartella");

    // What did not exist before is removed again when the build fails.
    std::vector<std::string> creati;
    // Records only paths that do not exist yet, checked before anything is created, so cleanup
    // never removes what was already there.
    auto prepara = [&](const std::string &percorso) {
        if (!fileExists(percorso) && !directoryExists(percorso)) creati.push_back(percorso);
    };
    // Grafica is recorded here but missing from the folder loop below; CreaGrafica receives that
    // path.
    for (const std::string &cartella : {p.home, p.home + "user/", p.grafica, p.report, p.lavoroDir}) prepara(cartella);
    // Because InstallazioneEsiste refuses an existing company folder, lavoroDir is always
    // recorded. The archive and local tables inside it are removed with it.
    prepara(p.userDb);

    RiepilogoDemo riepilogo;
    riepilogo.home = p.home;
    try {
        // The temp folders are not recorded on their own; they live under lavoroDir, which is.
        for (const std::string &cartella : {p.home, p.home + "user/", p.report, p.lavoroDir, p.tempDir, p.tempDir2})
            makeDirectories(cartella);
        CreaGrafica(p.grafica);
        CreaReport(p.report);
        // Each step returns its own summary, merged so that the user database, the archive and the
        // local tables appear in that order.
        riepilogo.unisci(CreaDatabaseUtenti(p.home));
        riepilogo.unisci(CreaArchivioDitta(p.archivio));
        riepilogo.unisci(CreaTabelleLocali(p.lavoroDir));
    } catch (const std::exception &e) {
        std::error_code ec;
        // Walks the list in reverse so the newest paths go first. The error_code overload keeps a
        // failed removal from throwing over the original error.
        for (auto it = creati.rbegin(); it != creati.rend(); ++it) fs::remove_all(*it, ec);
        // The original message is kept after a fixed prefix.
        throw Error(std::string("Creazione dell'installazione dimostrativa non riuscita: ") + e.what());
    }
    return riepilogo;
}

} // namespace bpx::demo
