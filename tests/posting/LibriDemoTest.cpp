// Every invoice of the demo firm through the posting engine, in the order of the batch run, against the
// journal entry the demo's model computes for it line by line: the engine and the books agree, every entry
// balances, and the invoices of persons without account are refused.
#include "PostingFixture.h"

#include "common/Arrotonda.h"
#include "host/demo/DatiDemo.h"
#include "host/demo/ModelloDemo.h"

namespace bpx::test {
namespace {

using namespace demo;

// An absent amount prints "-", and a present one is formatted as RigheDi formats a stored field,
// e.g. 1220 becomes "1.220,00", so the two texts can be compared as strings.
std::string Importo(const std::optional<double> &x) { return x ? formatNumber(*x, ",0.00") : std::string("-"); }

// A line of the model as RigheDi reads a stored one.
std::string Testo(const modello::RigaPN &r) {
    // An empty account prints "-", as RigheDi prints an empty Conto.
    std::string t = r.da + " " + (r.conto.empty() ? std::string("-") : r.conto);
    // A nonzero VAT code or a taxable amount makes this a VAT line (code, taxable, tax); any other
    // line shows only its total.
    if (r.codiceIva != 0 || r.imponibile)
        t += " IVA " + std::to_string(r.codiceIva) + " " + Importo(r.imponibile) + " " + Importo(r.imposta);
    else
        t += " " + Importo(r.importo);
    if (!r.descrizione.empty()) t += " \"" + r.descrizione + "\"";
    return t;
}

// Writes the demo model into the company database, then posts each document through the engine
// with the calls the batch run makes.
class LibriDemoTest : public PostingTest {
protected:
    // Customers, suppliers and invoices of the model in the company database, through one connection.
    void ScriviArchivio(const modello::Modello &m) {
        firebird::Database db;
        db.setDatabaseName(inst.archivio());
        db.connect();
        firebird::Transaction tr(db);
        firebird::Query q(db, tr);
        // The fixture's customer 1 and supplier 101 are deleted, so only the model's people are in
        // the database.
        q.setSql("DELETE FROM CLIENTI");
        q.execSql();
        q.setSql("DELETE FROM FORNITO");
        q.execSql();
        auto persona = [&](const char *tabella, const dati::Persona &p) {
            q.setSql(std::string("INSERT INTO ") + tabella +
                     " (CODICE, CONTO, CONTROPARTITAABITUALE) VALUES (:CODICE, :CONTO, :CONTROPARTITA)");
            q.setParam("CODICE", std::string(p.codice));
            const std::string conto = dati::ContoPersona(p);
            // A person whose ContoPersona is empty is stored with CONTO NULL; these are the
            // documents the test expects the engine to refuse.
            if (conto.empty()) q.setParamNull("CONTO"); else q.setParam("CONTO", conto);
            q.setParam("CONTROPARTITA", std::string(p.contropartita));
            q.execSql();
        };
        for (const auto &p : dati::Clienti()) persona("CLIENTI", p);
        for (const auto &p : dati::Fornitori()) persona("FORNITO", p);
        // Row IDs are counted from 1 across sales and purchases together, so no two rows share
        // one.
        long long idRiga = 0;
        for (const auto *docs : {&m.vendite, &m.acquisti})
            for (const modello::Doc &d : *docs) {
                const bool acquisto = d.genere == modello::Genere::Acquisto;
                // The header gets only id, line, date and number; the person and the totals reach
                // the engine through FatturaDaContabilizzare in Posta.
                q.setSql(std::string("INSERT INTO ") + (acquisto ? "FATTURECAR" : "FATTURE") +
                         " (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (:ID, :LINEA, :DATA, :NUMERO)");
                q.setParam("ID", std::string(d.dati->id));
                q.setParam("LINEA", std::string(d.dati->linea));
                q.setParam("DATA", d.data);
                q.setParam("NUMERO", std::string(d.dati->numero));
                q.execSql();
                for (const modello::RigaDoc &r : d.righe) {
                    q.setSql(std::string("INSERT INTO ") + (acquisto ? "RIGHEFATTURECAR" : "RIGHE") +
                             " (ID, CODICEFATTURA, NRIGA, IMPORTO, CONTO) VALUES (:ID, :FATTURA, :NRIGA, :IMPORTO, "
                             ":CONTO)");
                    q.setParam("ID", ++idRiga);
                    q.setParam("FATTURA", std::string(d.dati->id));
                    q.setParam("NRIGA", static_cast<long long>(r.nriga));
                    q.setParam("IMPORTO", r.importo);
                    if (r.conto.empty()) q.setParamNull("CONTO"); else q.setParam("CONTO", r.conto);
                    q.execSql();
                }
            }
        // A single commit after every insert: nothing written here is visible until this point.
        tr.commit();
        db.disconnect();
    }

    // The invoice as the run posts it: entry, expenses, withholding, VAT, Art. 15 exclusion.
    long long Posta(TContabilizzaFattura &motore, const modello::Doc &d) {
        const dati::Documento &src = *d.dati;
        const dati::TipoDocumento &tipo = dati::TipoDocumentoDi(src.tipo);
        const bool acquisto = d.genere == modello::Genere::Acquisto;
        FatturaDaContabilizzare f;
        f.Causale = tipo.causale;
        f.NDocumento = src.numero;
        f.DataDocumento = d.data;
        f.TotaleDocumento = d.totaleDocumento;
        f.TotaleImponibile = d.totaleImponibile;
        // Net goods is the taxable amount less bank charges, transport and packing, rounded to 2
        // decimals; e.g. 1000 with 5 of bank charges and 10 of transport gives 985.00.
        f.NettoMerce = Arrotonda(2, d.totaleImponibile - d.speseBancarie - d.trasporto - d.imballo);
        f.CodicePersona = d.persona;
        f.Pagamento = src.pagamento;
        f.Genere = GenereDaTipoDocumento(tipo.fatturaNotaCredito);
        f.Acquisto = acquisto;
        f.IdFattura = src.id;
        if (acquisto) {
            f.NProtocollo = src.protocollo;
            // A purchase's registration date is built from the demo year and the model's month and
            // day, and is passed as Italian text.
            f.DataRegistrazione = Date::fromYmd(kAnnoDemo, src.meseRegistrazione, src.giornoRegistrazione).toItalian();
        }
        const long long codice = motore.InserisciFattura(f);
        // When the engine refuses an invoice, no movement is added and its code is handed back.
        if (codice < 0) return codice;
        // Expenses of zero add no line.
        auto spesa = [&](const char *conto, const char *lato, double importo) {
            if (importo > 0) motore.MovimentoSpesa(CodiceConto::ComeScritto(conto), lato, codice, importo);
        };
        spesa(tipo.speseBancarieConto, tipo.speseBancarieDa, d.speseBancarie);
        spesa(tipo.trasportoConto, tipo.trasportoDa, d.trasporto);
        spesa(tipo.imballoConto, tipo.imballoDa, d.imballo);
        spesa(tipo.art15AConto, tipo.art15ADa, d.art15);
        // The withholding line needs a positive amount and both an account and a side in the
        // document type.
        if (d.ritacc > 0 && *tipo.ritenutaConto && *tipo.ritenutaDa)
            motore.MovimentiRitAcc(CodiceConto::ComeScritto(tipo.ritenutaConto), tipo.ritenutaDa, codice, d.ritacc, d.persona, acquisto);
        // RigheDi reads lines in NRiga order and the test compares them in the model's order, so
        // the order of these calls must match that list; a slot with no tax posts 0.
        for (const modello::SlotIva &s : d.slot)
            if (s.usato && s.imponibile > 0)
                motore.GeneraMovimentoIva(tipo.causale, s.codIva, codice, s.imponibile, s.imposta.value_or(0));
        // The Art. 15 amount already added as an expense above also gets its own VAT line.
        if (d.art15 > 0) motore.GeneraMovimentoIvaEsArt15(tipo.causale, codice, d.art15);
        return codice;
    }
};

TEST_F(LibriDemoTest, OgniFatturaComeNeiLibriDelModello) {
    const modello::Modello m = modello::CostruisciModello();
    ScriviArchivio(m);
    // Refusal is foreseen from the model's data: an empty ContoPersona for the document's customer
    // or supplier.
    auto senzaConto = [](const modello::Doc &d) {
        const bool acquisto = d.genere == modello::Genere::Acquisto;
        return dati::ContoPersona(acquisto ? dati::Fornitore(d.persona) : dati::Cliente(d.persona)).empty();
    };
    std::string copione;
    int daRifiutare = 0;
    for (const auto *docs : {&m.vendite, &m.acquisti})
        for (const modello::Doc &d : *docs)
            if (senzaConto(d)) {
                // One scripted answer per document to refuse, each answering OK to the message
                // that names a customer or supplier without an associated account.
                copione += std::string("answer OK Contabilizzazione fallita: ") +
                           (d.genere == modello::Genere::Acquisto ? "fornitore" : "cliente") + " senza conto associato\n";
                ++daRifiutare;
            }
    Box(copione);
    TContabilizzaFattura motore(*dataModule, LeggiImpostazioniDitta(lavoroDir));
    int registrate = 0, rifiutate = 0;
    for (const auto *docs : {&m.vendite, &m.acquisti})
        for (const modello::Doc &d : *docs) {
            SCOPED_TRACE(std::string("documento ") + d.dati->id);
            const long long codice = Posta(motore, d);
            if (senzaConto(d)) {
                // A refusal must return exactly -1.
                EXPECT_EQ(codice, -1);
                ++rifiutate;
                continue;
            }
            // Stops at the first invoice that fails to post, since its lines and header cannot be
            // read back.
            ASSERT_GT(codice, 0);
            ++registrate;
            const modello::MovPN atteso = modello::RegistrazioneFattura(d);
            std::vector<std::string> righe;
            for (const auto &r : atteso.righe) righe.push_back(Testo(r));
            EXPECT_EQ(RigheDi(codice), righe);
            // A null imbalance means the entry balances as stored.
            EXPECT_TRUE(motore.DeterminaSquadratura(codice).Nullo());
            const TestataPNota h = Testata(codice);
            EXPECT_EQ(h.dataRegistrazione, atteso.data);
            EXPECT_EQ(h.causale, atteso.causale);
            EXPECT_EQ(h.nProtocollo, atteso.nProtocollo);
            EXPECT_EQ(h.importo, atteso.importo);
            EXPECT_EQ(h.imponibile, atteso.imponibile);
            EXPECT_EQ(h.codiceCliente, atteso.cliente);
            EXPECT_EQ(h.codiceFornitore, atteso.fornitore);
        }
    // Every document is either posted or refused, the refusals are exactly those foreseen, and at
    // least 40 posted ones keep the comparison from passing on an almost empty model.
    EXPECT_EQ(registrate + rifiutate, int(m.vendite.size() + m.acquisti.size()));
    EXPECT_EQ(rifiutate, daRifiutare);
    EXPECT_GE(registrate, 40);
}

} // namespace
} // namespace bpx::test
