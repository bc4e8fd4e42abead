// The lock dialog on a definition table: every transition between no lock, a simple lock and a lock
// with a key, the checks of the key, and the scrambled key itself.
#include "QueryFixture.h"

#include "query/BloccaQForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace bpx {
namespace {

using query::Definizione;
using query::RigaDefinizione;
using query::StatoBlocco;
using query::TBloccaQForm;

class BloccaQFormTest : public test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        motoreCon({{1, "Codice", 1, ""}, {2, "Cliente", 1, ""}});
    }
    struct Dialogo {
        explicit Dialogo(BloccaQFormTest &t) : form(nullptr, bloccata, "PROVA", *t.definizione) {}
        QCheckBox *check(const char *nome) { return form.findChild<QCheckBox *>(nome); }
        void chiave(const std::string &testo) { form.findChild<QLineEdit *>("EditChiave")->setText(QString::fromStdString(testo)); }
        bool bloccata = false;
        TBloccaQForm form;
    };
    Definizione righe() { return query::LeggiDefinizione(*definizione); }
};

TEST(ChiaveCriptata, SeiNumeriDaiCaratteriVicini) {
    const std::string k = query::ChiaveCriptata("abcdef");
    // s(a,b) = ~((a & M1) | (b & M2)): a pair of equal characters gives the complement of the character
    EXPECT_EQ(query::ChiaveCriptata("aa"), std::to_string(0xFF & ~'a') + " " + std::to_string(0xFF & ~'a'));
    int numeri = 0;
    size_t inizio = 0;
    for (;;) {
        const size_t spazio = k.find(' ', inizio);
        const int n = std::stoi(k.substr(inizio, spazio - inizio));
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 255);
        ++numeri;
        if (spazio == std::string::npos) break;
        inizio = spazio + 1;
    }
    EXPECT_EQ(numeri, 6);
    EXPECT_LE(k.size(), 23u);
    EXPECT_NE(k, query::ChiaveCriptata("abcdeg"));
    EXPECT_NE(k, query::ChiaveCriptata("bcdefa"));     // the same characters in another order
    // an accented letter is one character of the host's code page, so one number
    const std::string accentata = query::ChiaveCriptata("perché");
    EXPECT_EQ(std::count(accentata.begin(), accentata.end(), ' '), 5);
}

TEST_F(BloccaQFormTest, DaNessunoASempliceEPoiConChiave) {
    {
        Dialogo d(*this);
        EXPECT_FALSE(d.check("CheckBoxBloccata")->isChecked());
        EXPECT_TRUE(d.check("CheckBoxChiave")->isHidden());
        d.check("CheckBoxBloccata")->setChecked(true);
        EXPECT_FALSE(d.check("CheckBoxChiave")->isHidden());
        d.form.OKClick();
        EXPECT_TRUE(d.bloccata);
    }
    EXPECT_EQ(righe().back(), (RigaDefinizione{3, "QUERY BLOCCATA", 7, ""}));
    {
        // Reopened on the simple lock: OK without changes writes nothing.
        Dialogo d(*this);
        EXPECT_TRUE(d.check("CheckBoxBloccata")->isChecked());
        d.form.OKClick();
        EXPECT_EQ(righe().size(), 3u);
    }
    {
        Dialogo d(*this);
        d.check("CheckBoxChiave")->setChecked(true);
        EXPECT_FALSE(d.check("CheckBoxBloccata")->isEnabled());
        d.chiave("abcdef");
        copione("answer OK Nuova chiave corretta\n");
        d.form.ButtonAccettaClick();
        d.form.OKClick();
        EXPECT_TRUE(d.bloccata);
    }
    EXPECT_EQ(righe().back(), (RigaDefinizione{3, "QUERY BLOCCATA", 7, query::ChiaveCriptata("abcdef")}));
    EXPECT_EQ(query::LeggiStatoBlocco(righe()), StatoBlocco::ConChiave);
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(BloccaQFormTest, ChiaveDaAccettarePrimaDiSbloccare) {
    query::ScriviDefinizione(*definizione, {{1, "Codice", 1, ""}, {2, "QUERY BLOCCATA", 7, query::ChiaveCriptata("x1y2z3")},
                                            {3, "QUERY SUCCESSIVA", 4, "4"}});
    const Definizione bloccate = righe();
    {
        Dialogo d(*this);
        EXPECT_FALSE(d.check("CheckBoxBloccata")->isEnabled());
        EXPECT_FALSE(d.check("CheckBoxChiave")->isEnabled());
        // OK before the key was accepted: the boxes cannot change, and a change made anyway is refused
        d.form.OKClick();
        EXPECT_EQ(righe(), bloccate);
    }
    {
        Dialogo d(*this);
        d.check("CheckBoxChiave")->setChecked(false);
        copione("answer OK Chiave non valida\n");
        d.form.OKClick();
        EXPECT_TRUE(haRiga("[warning] Impossibile proseguire: Chiave non valida")) << tutteLeRighe();
        EXPECT_EQ(righe(), bloccate);
    }
    {
        Dialogo d(*this);
        const std::pair<const char *, const char *> sbagliate[] = {
            {"", "Inserire una chiave"},
            {"x1y2z", "La chiave inserita deve essere composta da sei caratteri!"},
            {"zzzzzz", "Impossibile inserire una chiave con tutti i caratteri uguali!"},
            {"x1y2z4", "Chiave Errata"},
        };
        for (const auto &[chiave, messaggio] : sbagliate) {
            d.chiave(chiave);
            copione("answer OK\n");
            d.form.ButtonAccettaClick();
            EXPECT_TRUE(haRiga(std::string("[warning] ") + messaggio)) << chiave << tutteLeRighe();
            EXPECT_FALSE(d.check("CheckBoxChiave")->isEnabled());
        }
        d.chiave("x1y2z3");
        d.form.ButtonAccettaClick();
        EXPECT_TRUE(d.check("CheckBoxChiave")->isEnabled());
        EXPECT_TRUE(d.form.findChild<QLineEdit *>("EditChiave")->isReadOnly());
        EXPECT_FALSE(d.form.findChild<QPushButton *>("ButtonAccetta")->isEnabled());
        // to a simple lock: the lock row keeps its place before the chain row, its key emptied
        d.check("CheckBoxChiave")->setChecked(false);
        d.form.OKClick();
        EXPECT_TRUE(d.bloccata);
    }
    EXPECT_EQ(righe(), (Definizione{{1, "Codice", 1, ""}, {2, "QUERY BLOCCATA", 7, ""}, {3, "QUERY SUCCESSIVA", 4, "4"}}));
    {
        Dialogo d(*this);
        d.bloccata = true;
        d.check("CheckBoxBloccata")->setChecked(false);
        d.form.OKClick();
        EXPECT_FALSE(d.bloccata);
    }
    EXPECT_EQ(righe(), (Definizione{{1, "Codice", 1, ""}, {3, "QUERY SUCCESSIVA", 4, "4"}}));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

TEST_F(BloccaQFormTest, ChiaveNonValidaNonBlocca) {
    const std::pair<const char *, bool> casi[] = {{"qqqqqq", false}, {"abc", false}, {"", false}, {"abcabc", true}};
    for (const auto &[chiave, accettata] : casi) {
        query::ScriviDefinizione(*definizione, {{1, "Codice", 1, ""}});
        Dialogo d(*this);
        d.check("CheckBoxBloccata")->setChecked(true);
        d.check("CheckBoxChiave")->setChecked(true);
        d.chiave(chiave);
        if (!accettata) copione("answer OK Chiave non valida\n");
        d.form.OKClick();
        EXPECT_EQ(d.bloccata, accettata) << chiave;
        EXPECT_EQ(righe().size(), accettata ? 2u : 1u) << chiave;
        // with the key removed again: ConChiave to none needs the key accepted first
    }
    Dialogo d(*this);
    d.chiave("abcabc");
    d.form.ButtonAccettaClick();
    d.check("CheckBoxChiave")->setChecked(false);
    d.check("CheckBoxBloccata")->setChecked(false);
    d.form.OKClick();
    EXPECT_EQ(righe(), (Definizione{{1, "Codice", 1, ""}}));
    EXPECT_TRUE(failures.empty()) << tutteLeRighe();
}

} // namespace
} // namespace bpx
