// TDataModuleDocF: the invoice's lines grouped by VAT code become the five slots and the totals (arithmetic in
// TotaliDocumento), written back in one UPDATE; a failed update leaves its statement in "errore.sql" in the
// current folder and, when it was to be committed, rolls the transaction back (retaining it).
#include "instalments/DataModuleDocF.h"

#include "common/Arrotonda.h"
#include "common/Errors.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabXForm.h"
#include "webexport/DataModuleMagF.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace bpx {

using firebird::Query;
using firebird::TransactionParam;

// Holds everything the module needs: the settings store, a second transaction of its own, two
// queries on the main transaction IBTransaction1 and the warehouse module it owns.
struct TDataModuleDocF::Impl {
    // Both queries run in the main transaction, so the invoice UPDATE is committed or rolled back
    // there; transazione2 uses concurrency with no wait, and its queries are not made here.
    explicit Impl(TTabXForm &s)
        : store(s), transazione2(s.IBDatabase1(), {TransactionParam::Concurrency, TransactionParam::NoWait}),
          queryAux1(s.IBDatabase1(), s.IBTransaction1()), queryAux2(s.IBDatabase1(), s.IBTransaction1()) {}
    TTabXForm &store;
    firebird::Transaction transazione2;
    Query queryAux1;
    Query queryAux2;
    std::unique_ptr<TDataModuleMagF> magazzino;
};

namespace {

// Parameter names read with CaricaParametro; each becomes a key of UltimeLinee and, when its line
// has a row in LINEE, of TipoDocDefault.
const char *const kUltimeLinee[] = {"UltimaLineaDDT", "UltimaLineaDDTCar", "UltimaLineaFT", "UltimaLineaFTCar",
                                    "UltimaLineaORDF", "UltimaLineaORDC", "UltimaLineaCorrisp"};
// TabX settings copied into Impostazioni, only when the database is connected.
const char *const kImpostazioni[] = {"ModelloPersonalizzazioni", "AbilitaSegnEcc", "AbilitaTagSpecialiDistinte",
                                     "DescrStdArticoliComposti", "CodCompNulloInDistinta", "EstCompNulloInDistinta"};

// Prefixes numbered 1..kSlotIva: with five slots they give IMPONIBILE1 through ESENZIONE5.
const char *const kColonneSlot[] = {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"};
// The order must match the totali array in CalcolaImportiTotaliFattura, since columns and values
// are paired by index.
const char *const kColonneTotali[] = {"TOTALEMERCE", "NETTOMERCE", "TOTALEIMPONIBILE", "TOTALEIVA", "TOTALEDOCUMENTO",
                                      "TOTNETTODAPAGARE"};

// The UPDATE of every slot column and total of one invoice, all values as parameters named after their column.
void preparaAggiornamento(Query &q) {
    // The query may still be open from an earlier use; closing first lets its text be replaced.
    q.close();
    q.clearSql();
    q.addLine("UPDATE FATTURE SET");
    for (int n = 1; n <= kSlotIva; ++n)
        for (const char *c : kColonneSlot) {
            const std::string colonna = c + std::to_string(n);
            // Every slot line ends with a comma, because the totals always follow.
            q.addLine("  " + colonna + " = :" + colonna + ",");
        }
    for (std::size_t i = 0; i < std::size(kColonneTotali); ++i) {
        const std::string c = kColonneTotali[i];
        // Only the last total has no comma, since the WHERE line comes next.
        q.addLine("  " + c + " = :" + c + (i + 1 < std::size(kColonneTotali) ? "," : ""));
    }
    q.addLine("WHERE ID = :ID");
}

void impostaOpzionale(Query &q, const std::string &nome, const std::optional<double> &valore) {
    // An empty value is written as SQL NULL, not as zero.
    if (valore) q.setParam(nome, *valore);
    else q.setParamNull(nome);
}

// Statement and values of the update that failed, for whoever looks into it.
void salvaErroreSql(Query &q, const std::vector<std::pair<std::string, std::string>> &valori) {
    // Each failure overwrites the file from the previous one; it goes in the current folder, and
    // if it cannot be opened nothing is saved and nothing is reported.
    std::ofstream f("errore.sql", std::ios::trunc);
    if (!f) return;
    for (const std::string &riga : q.sql()) f << riga << "\r\n";
    // Values follow the statement as SQL comments, for example "-- :ID = '42'", so the file can
    // still be read as SQL.
    for (const auto &[nome, valore] : valori) f << "-- :" << nome << " = " << valore << "\r\n";
}

} // namespace

TDataModuleDocF::TDataModuleDocF(TTabXForm &store) : d(std::make_unique<Impl>(store)) {
    const bool connesso = store.IBDatabase1().connected();
    // The second transaction is started only on a connected database; the warehouse module is
    // created in either case.
    if (connesso) d->transazione2.start();
    d->magazzino = std::make_unique<TDataModuleMagF>(store);

    // Last lines are loaded even without a connection; the default types and settings below need
    // one.
    for (const char *nome : kUltimeLinee) UltimeLinee[nome] = store.CaricaParametro(nome);
    if (!connesso) return;
    Query &q = d->queryAux1;
    for (const auto &[nome, linea] : UltimeLinee) {
        if (linea.empty()) continue;
        q.close();
        q.setSql("SELECT TIPODOCDEF FROM LINEE WHERE NOME = :NOME");
        q.setParam("NOME", linea);
        q.open();
        // A line with no LINEE row leaves no key for it in TipoDocDefault.
        if (!q.eof()) TipoDocDefault[nome] = q.field(0).asString();
        q.close();
    }
    for (const char *nome : kImpostazioni) Impostazioni[nome] = store.ValoreTabX(nome, false);
}

TDataModuleDocF::~TDataModuleDocF() = default;

TDataModuleMagF &TDataModuleDocF::DataModuleMagF() { return *d->magazzino; }
firebird::Transaction &TDataModuleDocF::IBTransaction2() { return d->transazione2; }

bool TDataModuleDocF::CalcolaImportiTotaliFattura(const std::string &id, bool commit) {
    Query &q = d->queryAux1;

    TestataTotali t;
    q.close();
    q.setSql("SELECT PERCSCONTO, SCONTO2, SPESEBANCARIE, SPESETRASPORTO, SPESEIMBALLO, RITACC, ENASARCO, "
             "ARTICOLO15A, ARTICOLO15B, ARROTONDAMENTO FROM FATTURE WHERE ID = :ID");
    q.setParam("ID", id);
    q.open();
    // A missing invoice leaves the header at its TestataTotali defaults; the UPDATE below then
    // finds no row and fails.
    if (!q.eof()) {
        t.percSconto = q.fieldByName("PERCSCONTO").asFloat();
        t.sconto2 = q.fieldByName("SCONTO2").asFloat();
        t.speseBancarie = q.fieldByName("SPESEBANCARIE").asFloat();
        t.speseTrasporto = q.fieldByName("SPESETRASPORTO").asFloat();
        t.speseImballo = q.fieldByName("SPESEIMBALLO").asFloat();
        t.ritAcc = q.fieldByName("RITACC").asFloat();
        t.enasarco = q.fieldByName("ENASARCO").asFloat();
        t.articolo15A = q.fieldByName("ARTICOLO15A").asFloat();
        t.articolo15B = q.fieldByName("ARTICOLO15B").asFloat();
        t.arrotondamento = q.fieldByName("ARROTONDAMENTO").asFloat();
    }
    q.close();

    // Lines grouped by VAT code, with the code's rate and short description (an unknown code has neither).
    std::vector<VoceIva> voci;
    q.clearSql();
    q.addLine("SELECT R.CODIVA, MAX(C.ALIQUOTA) AS ALIQUOTA, MAX(C.DESCRIZIONERIDOTTA) AS DESCRIZIONERIDOTTA,");
    q.addLine("  SUM(R.IMPORTO) AS SOMMA");
    q.addLine("FROM RIGHE R LEFT JOIN CODIVA C ON C.CODICE = R.CODIVA");
    q.addLine("WHERE R.CODICEFATTURA = :ID AND R.CODIVA IS NOT NULL");
    q.addLine("GROUP BY R.CODIVA ORDER BY R.CODIVA");
    q.setParam("ID", id);
    q.open();
    for (; !q.eof(); q.next())
        voci.push_back({static_cast<int>(q.field(0).asInteger()), Arrotonda(2, q.field(1).asFloat()),
                        q.field(2).asString().substr(0, 18), Importo(q.field(3).asFloat(), kDecimaliTotali)});
    q.close();
    OrdinaVociIva(voci);

    // Too many codes: nothing is written and the transaction is not touched, with or without
    // commit.
    if (voci.size() > static_cast<std::size_t>(kSlotIva)) {
        ui::showError("Superato il numero massimo di codici IVA gestibili");
        return false;
    }
    // Only the exact text "1" turns on the per-rate criterion; an empty or other value leaves it
    // off.
    const bool perAliquota = d->store.ValoreTabX("CriterioCodIVASpese", false) == "1";
    const TotaliFattura tot = CalcolaTotaliFattura(t, voci, perAliquota);

    Query &u = d->queryAux2;
    // Text of every bound value, kept in step with the parameters so that errore.sql shows what
    // was sent.
    std::vector<std::pair<std::string, std::string>> valori;
    try {
        preparaAggiornamento(u);
        auto numero = [&](const std::string &nome, const std::optional<double> &v) {
            impostaOpzionale(u, nome, v);
            // std::to_string writes six decimals, so 12.5 is saved as "12.500000".
            valori.push_back({nome, v ? std::to_string(*v) : "NULL"});
        };
        auto importo = [&](const std::string &nome, const std::optional<Importo> &v) {
            numero(nome, v ? std::optional<double>(v->Valore()) : std::nullopt);
        };
        for (int n = 0; n < kSlotIva; ++n) {
            const SlotIvaFattura &s = tot.slot[n];
            const std::string k = std::to_string(n + 1);
            // An unused slot stores NULL for its taxable amount and code; rate, tax and exemption
            // are NULL whenever their optional is empty.
            importo("IMPONIBILE" + k, s.usato ? std::optional<Importo>(s.imponibile) : std::nullopt);
            if (s.usato) u.setParam("CODIVA" + k, static_cast<long long>(s.codIva));
            else u.setParamNull("CODIVA" + k);
            valori.push_back({"CODIVA" + k, s.usato ? std::to_string(s.codIva) : "NULL"});
            numero("PERCIVA" + k, s.percIva);
            importo("IMPOSTA" + k, s.imposta);
            if (s.esenzione) u.setParam("ESENZIONE" + k, *s.esenzione);
            else u.setParamNull("ESENZIONE" + k);
            valori.push_back({"ESENZIONE" + k, s.esenzione ? "'" + *s.esenzione + "'" : "NULL"});
        }
        const Importo totali[] = {tot.totaleMerce,      tot.nettoMerce,      tot.totaleImponibile,
                                  tot.totaleIva,        tot.totaleDocumento, tot.totNettoDaPagare};
        for (std::size_t i = 0; i < std::size(kColonneTotali); ++i) importo(kColonneTotali[i], totali[i]);
        u.setParam("ID", id);
        valori.push_back({"ID", "'" + id + "'"});
        u.execSql();
        // A missing ID updates nothing, so it is thrown here and handled like a failed statement.
        if (u.rowsAffected() == 0) throw DatabaseError("Fattura " + id + " non trovata");
        // The retaining commit keeps the transaction open for the queries that follow on it.
        if (commit) d->store.IBTransaction1().commitRetaining();
        return true;
    } catch (const Error &) {
        salvaErroreSql(u, valori);
        if (commit) {
            try {
                d->store.IBTransaction1().rollbackRetaining();
            } catch (const Error &) {
                // The transaction the rollback should reach is already gone: nothing of it stays to undo.
            }
        }
        ui::showError("Errore interno durante il calcolo degli imponibili e delle imposte");
        return false;
    }
}

// testata and righe are spliced into the SQL as table names; the callers below pass only fixed
// ones.
double TDataModuleDocF::totaleDaPagareOrdine(const char *testata, const char *righe, const std::string &id) {
    Query &q = d->queryAux1;
    std::vector<GruppoAliquota> gruppi;
    q.close();
    q.clearSql();
    // A code missing from CODIVA counts at rate 0, so its lines join the zero-rate group; groups
    // come from the highest rate down.
    q.addLine("SELECT COALESCE(C.ALIQUOTA, 0) AS ALIQUOTA, SUM(R.IMPORTO) AS SOMMA");
    q.addLine(std::string("FROM ") + righe + " R LEFT JOIN CODIVA C ON C.CODICE = R.CODIVA");
    q.addLine("WHERE R.CODICEDOCUMENTO = :ID");
    q.addLine("GROUP BY 1 ORDER BY 1 DESC");
    q.setParam("ID", id);
    q.open();
    for (; !q.eof(); q.next()) gruppi.push_back({q.field(0).asFloat(), q.field(1).asFloat()});
    q.close();

    double trasporto = 0, imballo = 0;
    q.setSql(std::string("SELECT SPESETRASPORTO, SPESEIMBALLO FROM ") + testata + " WHERE ID = :ID");
    q.setParam("ID", id);
    q.open();
    // A missing header row leaves transport and packing charges at 0.
    if (!q.eof()) {
        trasporto = q.field(0).asFloat();
        imballo = q.field(1).asFloat();
    }
    q.close();
    return CalcolaTotaleDaPagareOrdine(gruppi, trasporto, imballo).Valore();
}

double TDataModuleDocF::CalcolaTotaleDaPagareOrdC(const std::string &id) {
    // Customer orders: header ORDC, lines RIGHEORDC; the supplier version differs only in these
    // names.
    return totaleDaPagareOrdine("ORDC", "RIGHEORDC", id);
}

double TDataModuleDocF::CalcolaTotaleDaPagareOrdF(const std::string &id) {
    return totaleDaPagareOrdine("ORDF", "RIGHEORDF", id);
}

} // namespace bpx
