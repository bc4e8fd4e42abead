// Expressions of the layout files, as tables of source, values and expected text.
#include "platform/report/Expression.h"

#include "common/Date.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace bpx::report;

namespace {

// Scope used by every expression test. Names resolve through the map, and an unknown name makes
// lookup return false; evaluation turns that into "Variabile o campo sconosciuto". Page() and the
// current date are fixed, at 3 and 2026-03-09.
class Values : public Scope {
public:
    std::map<std::string, Value> names;
    int pageNumber = 3;
    // A fixed day, so Date$() always gives "09/03/2026".
    int today = bpx::Date::fromYmd(2026, 3, 9).dayNumber();
    bool lookup(const std::string &name, Value &out) const override {
        auto it = names.find(name);
        if (it == names.end()) return false;
        out = it->second;
        return true;
    }
    int page() const override { return pageNumber; }
    int todayDayNumber() const override { return today; }
};

// The names include a dotted one ("Totale.Importo") and an @-prefixed one ("@Sum01"), so each is
// looked up whole as a single name. "Vuoto" is empty text, used by the Cond and Empty cases.
Values sample() {
    Values v;
    v.names["RagSoc"] = Value::ofText("Rossi S.r.l.");
    v.names["Cap"] = Value::ofText("24100");
    v.names["Citta"] = Value::ofText("Bergamo");
    v.names["Vuoto"] = Value::ofText("");
    v.names["Imponibile"] = Value::ofNumber(1234.5);
    v.names["Totale.Importo"] = Value::ofNumber(-987654.321);
    v.names["@Sum01"] = Value::ofNumber(10);
    v.names["TipoRiga"] = Value::ofText("DETTAGLI");
    return v;
}

TEST(Expressions, EvaluateToTheirText) {
    const struct {
        const char *source;
        const char *expected;
    } cases[] = {
        {"RagSoc", "Rossi S.r.l."},
        {"Cap + \" \" + Citta", "24100 Bergamo"},
        {"'Pagina n\xC2\xB0 '+str$(Page(),2,0)", "Pagina n\xC2\xB0  3"},
        {"\"Pagina \"+str$(Page(),0,0)", "Pagina 3"},
        {"Fstr$(Imponibile,\"---,---,---,--&.##\",1)", "1.234,50"},
        {"Fstr$(Totale.Importo,\"---,---,---,--&.##\",1)", "-987.654,32"},
        {"Fstr$(0.5,\"---,---,---,--&.##\",1)", "0,50"},
        {"Fstr$(Imponibile,\"---,---,---,---\",1)", "1.235"},
        {"Fstr$(0,\"---,---,---,---\",1)", ""},
        {"Fstr$(1234567,\"--&\",1)", "1234567"},
        {"str$(Imponibile,0,2)", "1234,50"},
        {"Date$()", "09/03/2026"},
        {"Date$(\"%d.%m.%Y\")", "09.03.2026"},
        {"\"Bergamo, \" + Date$()", "Bergamo, 09/03/2026"},
        {"@Sum01 + 5", "15"},
        {"@Sum01 * 2 - 1", "19"},
        {"10 - 2 - 3", "5"},
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4 / 8", "2,5"},
        {"Page() = 3", "True"},
        {"Page() <> 1", "True"},
        {"TipoRiga='DETTAGLI'", "True"},
        {"TipoRiga='TOTALI'", "False"},
        {"Cond(Vuoto=\"\", \"vuoto\", \"pieno\")", "vuoto"},
        {"Cond(Empty(RagSoc), \"vuoto\", Upper$(RagSoc))", "ROSSI S.R.L."},
        {"not (Page() = 1) and Len(Cap) = 5", "True"},
        {"\"\"", ""},
        {"", ""},
        {"\"a \"\"b\"\"\"", "a \"b\""},
        {"Left$(Citta,3) + Right$(Citta,2)", "Bermo"},
    };
    const Values values = sample();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // Parse, then evaluate against the sample scope, then compare the value's text form.
        EXPECT_EQ(Expression::parse(c.source).evaluate(values).toText(), c.expected);
    }
}

// Positions count from 1. "\"aperto" has 7 characters, so the unclosed quote is reported at 8,
// just past the end. "RagSoc +" has 8 characters, so the missing value is at 9. In "RagSoc Cap"
// the unexpected text starts at 8.
TEST(Expressions, RefuseWhatTheyCannotRead) {
    const struct {
        const char *source;
        const char *message;
    } parseErrors[] = {
        {"\"aperto", "testo tra virgolette non chiuso alla posizione 8"},
        {"RagSoc +", "manca un valore alla posizione 9"},
        {"(Page()", "manca \")\" alla posizione 8"},
        {"RagSoc Cap", "testo inatteso alla posizione 8"},
        {"Fstr$(1,\"--\"", "manca \")\" dopo gli argomenti di Fstr$ alla posizione 13"},
        {"1.2.3 + 1", "numero non valido \"1.2.3\" alla posizione 1"},
    };
    for (const auto &c : parseErrors) {
        SCOPED_TRACE(c.source);
        const std::string message = bpx::test::messageOf([&] { Expression::parse(c.source); });
        // Parse errors come wrapped as Espressione "source": followed by the detail.
        EXPECT_EQ(message, std::string("Espressione \"") + c.source + "\": " + c.message);
    }
    // Evaluation errors carry no Espressione prefix. Unknown function names are reported in lower
    // case ("Nessuna" becomes "nessuna()"), a wrong argument count is refused, and a Str$ width of
    // 1000 is out of range.
    const struct {
        const char *source;
        const char *message;
    } evalErrors[] = {
        {"Sconosciuto", "Variabile o campo sconosciuto: Sconosciuto"},
        {"Nessuna(1)", "Funzione sconosciuta: nessuna()"},
        {"Page(1)", "Numero di argomenti errato per page()"},
        {"1/0", "Divisione per zero"},
        {"str$(1,1000,0)", "Str$: larghezza o decimali fuori dai limiti"},
    };
    const Values values = sample();
    for (const auto &c : evalErrors) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(bpx::test::messageOf([&] { Expression::parse(c.source).evaluate(values); }), c.message);
    }
}

// Text read as a number the Italian way: "." groups thousands and "," marks decimals. Empty or
// non-numeric text gives 0 rather than an error.
TEST(Expressions, NumbersGivenAsTextReadTheItalianWay) {
    const struct {
        const char *text;
        double number;
    } cases[] = {{"1.234,50", 1234.5}, {"1234,5", 1234.5}, {"", 0}, {"abc", 0}, {"-0,01", -0.01}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Value::ofText(c.text).toNumber(), c.number);
    }
}

} // namespace
