// TDataModuleMagF: a concurrency/no-wait transaction of its own on the company database, started at once;
// the warehouse settings from the user's parameters and TABX, with their defaults when empty.
#include "webexport/DataModuleMagF.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "settings/TabXForm.h"

#include <cctype>

namespace bpx {

using firebird::TransactionParam;

// Holds the module's own transaction and the four queries the accessors hand out: QueryAux2 and
// StoredProc run on transazione2, QueryAux1 on the store's first transaction, QueryListino on its
// second database and transaction.
struct TDataModuleMagF::Impl {
    // transazione2 must be declared before queryAux2 and storedProc, since members are built in
    // declaration order and those two are built on it.
    explicit Impl(TTabXForm &s)
        : transazione2(s.IBDatabase1(), {TransactionParam::Concurrency, TransactionParam::NoWait}),
          queryAux1(s.IBDatabase1(), s.IBTransaction1()), queryAux2(s.IBDatabase1(), transazione2),
          queryListino(s.IBDatabase(2), s.IBTransaction(2)), storedProc(s.IBDatabase1(), transazione2) {}
    firebird::Transaction transazione2;
    firebird::Query queryAux1;
    firebird::Query queryAux2;
    firebird::Query queryListino;
    firebird::Query storedProc;
};

namespace {

std::string minuscolo(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trims whitespace from both ends; an all-blank text gives an empty string, e.g. "  7 " gives "7".
std::string senzaSpazi(const std::string &s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

} // namespace

// A blank setting takes predefinito; any other text must be read by parseInteger as an integer, or
// a ConversionError names the setting and quotes its untrimmed text. Example: " 3 " gives 3.
int TDataModuleMagF::LeggiIntero(const std::string &nome, const std::string &testo, int predefinito) {
    const std::string t = senzaSpazi(testo);
    if (t.empty()) return predefinito;
    const auto n = parseInteger(t);
    if (!n) throw ConversionError("Impostazione \"" + nome + "\" di magazzino: \"" + testo + "\" non è un numero intero");
    return static_cast<int>(*n);
}

// Blank is false; an integer counts as true when not zero ("2" true, "0" false); otherwise only
// true or false in any letter case, such as "TRUE", is accepted, and any other text raises a
// ConversionError naming the setting.
bool TDataModuleMagF::LeggiBooleano(const std::string &nome, const std::string &testo) {
    const std::string t = senzaSpazi(testo);
    if (t.empty()) return false;
    if (const auto n = parseInteger(t)) return *n != 0;
    const std::string m = minuscolo(t);
    if (m == "true") return true;
    if (m == "false") return false;
    throw ConversionError("Impostazione \"" + nome + "\" di magazzino: \"" + testo + "\" non è un valore vero o falso");
}

// Matches the trimmed text case-sensitively; empty or unknown text falls back to Codice instead of
// raising.
TDataModuleMagF::ImmaginiCollegate TDataModuleMagF::LeggiImmaginiCollegate(const std::string &testo) {
    const std::string t = senzaSpazi(testo);
    if (t == "CODICE2") return ImmaginiCollegate::Codice2;
    if (t == "CODICE3") return ImmaginiCollegate::Codice3;
    // Maps by arithmetic on the enum's values: "CLASSIFICAZIONE4" gives 3 + ('4' - '1') = 6,
    // Classificazione4; a final digit of 0 or 7 fails the test and falls through to Codice.
    if (t.size() == 16 && t.compare(0, 15, "CLASSIFICAZIONE") == 0 && t[15] >= '1' && t[15] <= '6')
        return static_cast<ImmaginiCollegate>(3 + (t[15] - '1'));
    if (t == "IMMAGINELIBERA") return ImmaginiCollegate::ImmagineLibera;
    return ImmaginiCollegate::Codice;
}

TDataModuleMagF::TDataModuleMagF(TTabXForm &store) : d(std::make_unique<Impl>(store)) {
    // The module's transaction starts at once only when the company database is connected;
    // otherwise it is left unstarted.
    if (store.IBDatabase1().connected()) d->transazione2.start();

    // Without a connection every TABX read gives an empty text, so each setting below takes its
    // default.
    auto tabx = [&](const char *nome) { return store.IBDatabase1().connected() ? store.ValoreTabX(nome, false) : ""; };
    auto oppure = [](const std::string &valore, const char *predefinito) {
        return valore.empty() ? std::string(predefinito) : valore;
    };
    // Read from the user's parameters rather than TABX, so it is loaded even with no database
    // connection.
    MagazzinoCorrente = oppure(store.CaricaParametro("MagazzinoCorrente"), "0");
    IDAperturaCorrente = oppure(tabx("IDAperturaCorrente"), "0");
    // A blank value keeps 2; a value that is not an integer makes the constructor throw, and no
    // module is created.
    Decimali = LeggiIntero("Decimali", tabx("Decimali"), 2);
    DecimaliImportiTot = LeggiIntero("DecimaliImportiTot", tabx("DecimaliImportiTot"), 2);
    // Kept as raw text, with no default and no check.
    DataIniArrotondTestoDoc = tabx("DataIniArrotondTestoDoc");
    ModelloPersonalizzazioni = oppure(tabx("ModelloPersonalizzazioni"), "BASE");
    SommaPrecarichi = LeggiBooleano("SommaPrecarichi", tabx("SommaPrecarichi"));
    SommaOrdF = LeggiBooleano("SommaOrdF", tabx("SommaOrdF"));
    SottraiPrescarichi = LeggiBooleano("SottraiPrescarichi", tabx("SottraiPrescarichi"));
    SottraiOrdC = LeggiBooleano("SottraiOrdC", tabx("SottraiOrdC"));
    SottraiDifettosi = LeggiBooleano("SottraiDifettosi", tabx("SottraiDifettosi"));
    ImmaginiCollegateA = LeggiImmaginiCollegate(tabx("ImmaginiCollegateA"));

    // A negative Decimali counts as zero for the formats only; the field keeps its value. Example:
    // Decimali 3 gives ",0.000" and "0.###"; Decimali -1 gives ",0." and "0.".
    const int decimali = Decimali < 0 ? 0 : Decimali;
    FormatoVisualizzazione = ",0." + std::string(decimali, '0');
    FormatoModifica = "0." + std::string(decimali, '#');
}

TDataModuleMagF::~TDataModuleMagF() = default;

// Each accessor returns a reference into Impl, valid only as long as this module lives.
firebird::Transaction &TDataModuleMagF::IBTransaction2() { return d->transazione2; }
firebird::Query &TDataModuleMagF::QueryAux1() { return d->queryAux1; }
firebird::Query &TDataModuleMagF::QueryAux2() { return d->queryAux2; }
firebird::Query &TDataModuleMagF::QueryListino() { return d->queryListino; }
firebird::Query &TDataModuleMagF::StoredProc() { return d->storedProc; }

} // namespace bpx
