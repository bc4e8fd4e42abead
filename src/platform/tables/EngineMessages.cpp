// SQLite's own texts in Italian, for the users of the local SQL and of the tables: the statement they
// wrote reaches the engine's limits (a compound SELECT of too many terms, too many tables in a join, an
// expression nested too deep) or names what is not there. What is kept of the English text is only the
// names and numbers it quotes; a text not known here keeps its English words after an Italian lead.
#include "platform/tables/TableSupport.h"

#include <regex>
#include <utility>

namespace bpx::tables::detail {

namespace {

// One translation: a pattern for SQLite's English message and the Italian text that replaces it.
struct Rule {
    std::regex english;
    std::string italian;   // std::regex_replace format: $1, $2 ...
};

// Built on the first call and kept for the process; as a function-local static, it is built once
// even across threads.
const std::vector<Rule> &rules() {
    static const std::vector<Rule> list = [] {
        // Order matters, because the first matching entry wins. "too many columns in result set"
        // comes before "too many columns (on|in) (.*)", which would otherwise give "troppe colonne
        // in result set". Ordinal suffixes sit in non-capturing groups so $1 stays the number:
        // "2nd ORDER BY term out of range - should be between 1 and 3" becomes "il termine 2 di
        // ORDER BY indica una colonna che non c'è (da 1 a 3)".
        std::vector<std::pair<const char *, const char *>> texts = {
            {"too many terms in compound SELECT", "troppe SELECT unite in un'unica istruzione"},
            {"too many FROM clause terms, max: (\\d+)", "troppe tabelle nella FROM (al massimo $1)"},
            {"at most (\\d+) tables in a join", "troppe tabelle collegate (al massimo $1)"},
            {"too many columns in result set", "troppe colonne nel risultato"},
            {"too many columns (on|in) (.*)", "troppe colonne in $2"},
            {"too many arguments on function (.*)", "troppi argomenti per la funzione $1"},
            {"too many SQL variables", "troppi valori nell'istruzione"},
            {"too many attached databases - max (\\d+)", "troppe tabelle nell'istruzione (al massimo $1)"},
            {"Expression tree is too large \\(maximum depth (\\d+)\\)",
             "espressione troppo complessa (al massimo $1 livelli)"},
            {"parser stack overflow", "istruzione troppo annidata"},
            {"LIKE or GLOB pattern too complex", "modello di LIKE troppo complesso"},
            {"string or blob too big", "testo troppo lungo"},
            {"integer overflow", "numero troppo grande"},
            {"hex literal too big: (.*)", "numero esadecimale troppo grande: $1"},
            {"out of memory", "memoria insufficiente"},
            {"interrupted", "istruzione interrotta"},
            {"ambiguous column name: (.*)", "nome di colonna ambiguo: $1"},
            {"no such column: (.*)", "campo sconosciuto: $1"},
            {"no such table: (.*)", "tabella sconosciuta: $1"},
            {"no such function: (.*)", "funzione sconosciuta: $1"},
            {"no such collation sequence: (.*)", "ordinamento sconosciuto: $1"},
            {"wrong number of arguments to function (.*)", "numero di argomenti errato per la funzione $1"},
            {"misuse of aggregate function (.*)", "uso non ammesso della funzione di totale $1"},
            {"misuse of aggregate: (.*)", "uso non ammesso della funzione di totale $1"},
            {"misuse of window function (.*)", "uso non ammesso della funzione $1"},
            {"aggregate functions are not allowed in the GROUP BY clause",
             "le funzioni di totale non sono ammesse nel GROUP BY"},
            {"a GROUP BY clause is required before HAVING", "HAVING senza GROUP BY"},
            {"recursive aggregate queries not supported", "totali ricorsivi non ammessi"},
            {"SELECTs to the left and right of (.*) do not have the same number of result columns",
             "le SELECT unite da $1 non hanno lo stesso numero di colonne"},
            {"(\\d+)(?:st|nd|rd|th) ORDER BY term out of range - should be between 1 and (\\d+)",
             "il termine $1 di ORDER BY indica una colonna che non c'è (da 1 a $2)"},
            {"(\\d+)(?:st|nd|rd|th) ORDER BY term does not match any column in the result set",
             "il termine $1 di ORDER BY non corrisponde a nessuna colonna del risultato"},
            {"(\\d+)(?:st|nd|rd|th) GROUP BY term out of range - should be between 1 and (\\d+)",
             "il termine $1 di GROUP BY indica una colonna che non c'è (da 1 a $2)"},
            {"sub-select returns (\\d+) columns - expected (\\d+)",
             "la SELECT interna dà $1 colonne invece di $2"},
            {"row value misused", "elenco di valori usato dove non è ammesso"},
            {"near \"(.*)\": syntax error", "errore di sintassi vicino a \"$1\""},
            {"unrecognized token: \"(.*)\"", "simbolo non riconosciuto: \"$1\""},
            {"incomplete input", "istruzione incompleta"},
            {"attempt to write a readonly database", "scrittura non ammessa"},
            {"datatype mismatch", "tipo di dato non corrispondente"},
        };
        std::vector<Rule> out;
        for (const auto &[english, italian] : texts)
            out.push_back({std::regex(std::string("^") + english + "$"), italian});
        return out;
    }();
    return list;
}

} // namespace

// Tries the rules in order and rewrites the message with the first one that matches all of it,
// putting back the names and numbers it captured: "no such table: clienti" gives "tabella
// sconosciuta: clienti".
std::string italianEngineMessage(const std::string &message) {
    for (const Rule &rule : rules())
        if (std::regex_match(message, rule.english)) return std::regex_replace(message, rule.english, rule.italian);
    // A message no rule matches keeps its English inside the Italian lead: "disk I/O error" gives
    // "errore del motore dei dati (disk I/O error)", and an empty message gives "errore del motore
    // dei dati ()".
    return "errore del motore dei dati (" + message + ")";
}

} // namespace bpx::tables::detail
