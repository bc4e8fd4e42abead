// The query store: tables created when missing, a definition saved, loaded, compared and deleted under
// its key without touching the others, and the window's flags read from the loaded rows.
#include "QueryFixture.h"

#include "query/StoricoQuery.h"

namespace bpx {
namespace {

using query::ChiaveQuery;
using query::Definizione;
using query::StoricoQuery;
using tables::Table;

class StoricoQueryTest : public test::QueryFixture {
protected:
    // Runs the engine on the righeVendite fields and returns the definition table it filled. The
    // tests load stored definitions into this table and compare against it.
    Table &intTmp() {
        motoreCon(righeVendite());
        return *definizione;
    }
};

TEST_F(StoricoQueryTest, TabelleCreateQuandoMancano) {
    EXPECT_FALSE(Table::exists(joinPath(lavoroDir, "ARAQSTO/STOINT"), "STOINT.DB"));
    { StoricoQuery storico(lavoroDir); }
    EXPECT_TRUE(Table::exists(joinPath(lavoroDir, "ARAQSTO/STOINT"), "STOINT.DB"));
    EXPECT_TRUE(Table::exists(joinPath(lavoroDir, "ARAQSTO/STOASP"), "STOASP.DB"));
    EXPECT_FALSE(Table::exists(joinPath(lavoroDir, "ARAQSTO/STOQUER"), "STOQUER.DB"));
    // A second opening finds them.
    StoricoQuery storico(lavoroDir);
    EXPECT_TRUE(storico.Righe(query::kChiaveSchedaRecord).empty());
}

TEST_F(StoricoQueryTest, SalvaCaricaConfrontaElimina) {
    StoricoQuery storico(lavoroDir);
    Table &t = intTmp();
    // The second key is saved alongside the first so that every save and delete can be shown to
    // touch only its own key.
    const ChiaveQuery chiave = query::kChiaveSchedaRecord, altra = query::ChiaveSuccessiva(1);

    // Nothing stored: loading leaves the definition built from the fields; it counts as changed.
    EXPECT_FALSE(storico.Carica(chiave, t).caricata);
    EXPECT_EQ(query::LeggiDefinizione(t), righeVendite());
    // Confronta returns true when the definition differs from what is stored under the key. With
    // nothing stored, it counts as changed.
    EXPECT_TRUE(storico.Confronta(chiave, t));

    Definizione d = righeVendite();
    d[1].condizione = "ROSSI";
    storico.Salva(chiave, d);
    storico.Salva(altra, righeVendite());
    EXPECT_TRUE(storico.Carica(chiave, t).caricata);
    EXPECT_EQ(query::LeggiDefinizione(t), d);
    EXPECT_FALSE(storico.Confronta(chiave, t));

    const struct {
        const char *caso;
        std::function<void(Definizione &)> cambia;
        bool cambiata;
    } casi[] = {
        {"uguale", [](Definizione &) {}, false},
        {"condizione", [](Definizione &r) { r[1].condizione = "BIANCHI"; }, true},
        {"mostra", [](Definizione &r) { r[0].mostra = 1; }, true},
        {"nome", [](Definizione &r) { r[2].nome = "Area"; }, true},
        {"una riga in meno", [](Definizione &r) { r.pop_back(); }, true},
        {"una riga in piu", [](Definizione &r) { r.push_back({7, "B.Citta", 1, ""}); }, true},
    };
    // Each case edits a copy of d, the definition saved under the key. Any change to a condition,
    // the mostra value or a name counts as a change, and so does one row more or less.
    for (const auto &c : casi) {
        Definizione copia = d;
        c.cambia(copia);
        EXPECT_EQ(storico.Confronta(chiave, copia), c.cambiata) << c.caso;
    }

    // Saving fewer rows leaves no stale rows under the key, and the other key as it was.
    Definizione corta(d.begin(), d.begin() + 3);
    storico.Salva(chiave, corta);
    EXPECT_EQ(storico.Righe(chiave), corta);
    EXPECT_EQ(storico.Righe(altra), righeVendite());

    storico.SalvaAspetto(altra, {{0, "Codice", 6, 1, 0, 0}});
    storico.SalvaAspetto(chiave, {{0, "Codice", 6, 1, 0, 0}});
    // With the second argument true, Elimina also removes the key's aspect rows. With false, the
    // one aspect row saved for chiave survives.
    storico.Elimina(altra, true);
    EXPECT_TRUE(storico.Righe(altra).empty());
    EXPECT_TRUE(storico.Aspetto(altra).empty());
    EXPECT_EQ(storico.Righe(chiave), corta);
    storico.Elimina(chiave, false);
    EXPECT_TRUE(storico.Righe(chiave).empty());
    EXPECT_EQ(storico.Aspetto(chiave).size(), 1u);
}

// StatoDaRighe sets the window flags from marker rows. A "QUERY SUCCESSIVA" row sets both
// concatenata and successivaDisponibile. A "QUERY PRECEDENTE" row sets concatenata and
// precedenteDisponibile. A table row (CLIENTI.DB) followed by "QUERY BLOCCATA" with APPENDI marks
// the query affiancata without concatenating it.
TEST(StatoDaRighe, IFlagDellaFinestra) {
    using query::StatoCaricamento;
    const struct {
        const char *caso;
        Definizione righe;
        bool precedente, bloccata, affiancata, concatenata, successiva;
    } casi[] = {
        {"campi", {{1, "Codice", 1, ""}}, false, false, false, false, false},
        {"bloccata", {{1, "Codice", 1, ""}, {2, "QUERY BLOCCATA", 7, ""}}, false, true, false, false, false},
        {"bloccata con successiva",
         {{1, "Codice", 1, ""}, {2, "QUERY BLOCCATA", 7, ""}, {3, "QUERY SUCCESSIVA", 4, "1"}},
         false, true, false, true, true},
        {"affiancata",
         {{1, "Codice", 1, ""}, {2, "QUERY BLOCCATA", 7, ""}, {3, "CLIENTI.DB", 9, "CLIENTI"}, {4, "Codice", 6, ""},
          {5, "QUERY BLOCCATA", 7, "APPENDI"}},
         false, true, true, false, false},
        {"precedente", {{1, "QUERY PRECEDENTE", 4, "1"}, {2, "Codice", 1, ""}}, true, false, false, true, false},
    };
    for (const auto &c : casi) {
        const StatoCaricamento s = query::StatoDaRighe(c.righe);
        EXPECT_EQ(s.precedenteDisponibile, c.precedente) << c.caso;
        EXPECT_EQ(s.bloccata, c.bloccata) << c.caso;
        EXPECT_EQ(s.affiancata, c.affiancata) << c.caso;
        EXPECT_EQ(s.concatenata, c.concatenata) << c.caso;
        EXPECT_EQ(s.successivaDisponibile, c.successiva) << c.caso;
    }
}

} // namespace
} // namespace bpx
