// Firebird's lexical rules: '...' strings with '' inside, q'{...}' strings with a chosen delimiter,
// "..." names with "" inside, -- and /* */ comments, :NAME and ? parameters. The check then walks the
// tokens with the nesting of parentheses, so that it knows which FROM opens a table list (a query or a
// subquery) and which belongs to a function such as SUBSTRING(x FROM 2) or EXTRACT(YEAR FROM d).
#include "vortel/FiltroSql.h"

#include "vortel/ErroreRichiesta.h"

#include <cctype>
#include <set>

namespace bpx::vortel {

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 name stays one token instead of breaking
// into symbols.
bool inizioNome(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool seguitoNome(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::string maiuscolo(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// For a q-string, a bracket opener closes with its mirror and any other character closes with
// itself; in q'!ab!' the text ends at the "!'" pair.
char chiusuraQ(char apertura) {
    switch (apertura) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return apertura;
    }
}

// Words that may stand before an opening parenthesis without being a function call.
const std::set<std::string> &paroleAmmesseDavantiParentesi() {
    // Each set is built once, on first use, and shared by every later check.
    static const std::set<std::string> parole{
        "SELECT", "WHERE", "AND", "OR", "NOT", "ON", "IN", "EXISTS", "SINGULAR", "ANY", "SOME", "ALL", "AS",
        "BY", "HAVING", "WHEN", "THEN", "ELSE", "CASE", "BETWEEN", "LIKE", "CONTAINING", "STARTING", "WITH",
        "FROM", "JOIN", "DISTINCT", "OVER", "PARTITION", "UNION", "IS", "FIRST", "SKIP", "ROWS", "TO", "ESCAPE",
        "SIMILAR", "END",
        // type sizes inside CAST
        "CHAR", "VARCHAR", "CHARACTER", "VARYING", "NCHAR", "NUMERIC", "DECIMAL"};
    return parole;
}

// Built-in functions that only read their arguments.
const std::set<std::string> &funzioniAmmesse() {
    static const std::set<std::string> funzioni{
        "COALESCE", "NULLIF", "IIF", "DECODE", "UPPER", "LOWER", "TRIM", "SUBSTRING", "CHAR_LENGTH",
        "CHARACTER_LENGTH", "OCTET_LENGTH", "BIT_LENGTH", "POSITION", "REPLACE", "LEFT", "RIGHT", "LPAD", "RPAD",
        "REVERSE", "OVERLAY", "CAST", "EXTRACT", "ABS", "ROUND", "TRUNC", "CEIL", "CEILING", "FLOOR", "MOD",
        "SIGN", "SQRT", "POWER", "EXP", "LN", "LOG", "LOG10", "DATEADD", "DATEDIFF", "MIN", "MAX", "SUM", "AVG",
        "COUNT", "LIST", "MAXVALUE", "MINVALUE", "ASCII_CHAR", "ASCII_VAL", "HASH", "ROW_NUMBER", "RANK",
        "DENSE_RANK"};
    return funzioni;
}

// The functions whose own syntax has a FROM inside their parentheses.
const std::set<std::string> &funzioniConFrom() {
    // A FROM inside the parentheses of one of these words is part of the function's syntax, not a
    // table list.
    static const std::set<std::string> funzioni{"SUBSTRING", "EXTRACT", "TRIM", "POSITION", "OVERLAY"};
    return funzioni;
}

// Words that write, call code, touch generators or transactions, or lock rows.
const std::set<std::string> &paroleVietate() {
    // Any unquoted name in this set rejects the whole filter, wherever it stands, including inside
    // a subquery.
    static const std::set<std::string> parole{
        "INSERT", "UPDATE", "DELETE", "MERGE", "UPSERT", "EXECUTE", "PROCEDURE", "BLOCK", "GRANT", "REVOKE",
        "CREATE", "ALTER", "DROP", "RECREATE", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "SET", "INTO",
        "RETURNING", "GEN_ID", "NEXT", "GENERATOR", "SEQUENCE", "LOCK", "DECLARE", "TRANSACTION", "CONNECT",
        "DISCONNECT", "EXTERNAL", "POST_EVENT"};
    return parole;
}

// Words that end the table list of a FROM at its own level.
const std::set<std::string> &fineListaTabelle() {
    // One of these at the level of an open FROM list closes that list. Without that, a later
    // comma, as in ORDER BY A, B, would be read as another table.
    static const std::set<std::string> parole{"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "PLAN", "ROWS",
                                               "FETCH", "OFFSET", "WINDOW"};
    return parole;
}

bool simbolo(const TokenSql &t, const char *s) { return t.tipo == TipoToken::Simbolo && t.testo == s; }
// Nome tokens are already upper case, so the argument must be upper case too. A quoted "SELECT" is
// a NomeQuotato and never matches a keyword.
bool parola(const TokenSql &t, const char *s) { return t.tipo == TipoToken::Nome && t.testo == s; }

// Only the outer quotes are put back for the message; quotes doubled inside the name are shown
// single.
std::string mostra(const TokenSql &t) {
    if (t.tipo == TipoToken::NomeQuotato) return "\"" + t.testo + "\"";
    return t.testo;
}

} // namespace

// A plain ASCII identifier is upper-cased, as Firebird folds unquoted names: "clienti" gives
// "CLIENTI". A name with a space, a symbol or a byte from 0x80 up comes back unchanged, as a
// quoted name. The loop rejects a non-ASCII first byte that inizioNome would accept.
std::string NomeComeFirebird(const std::string &nome) {
    if (nome.empty() || !inizioNome(static_cast<unsigned char>(nome[0]))) return nome;
    for (char c : nome)
        if (!seguitoNome(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) return nome;
    return maiuscolo(nome);
}

std::vector<TokenSql> TokenizzaSql(const std::string &sql) {
    std::vector<TokenSql> out;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    // Reading past the end gives '\0', so the one- and two-character lookaheads below need no
    // bounds checks of their own.
    auto at = [&](std::size_t k) -> char { return k < n ? sql[k] : '\0'; };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && at(i + 1) == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && at(i + 1) == '*') {
            const std::size_t fine = sql.find("*/", i + 2);
            if (fine == std::string::npos) throw ErroreRichiesta("Commento non chiuso nella query del filtro");
            i = fine + 2;
        } else if ((c == 'q' || c == 'Q') && at(i + 1) == '\'' && i + 2 < n) {
            // The character after q' opens the text, and the content starts after it. For q'{ab}'
            // the closer is '}', k stops on the '}' that a quote follows, the token is "ab", and i
            // moves past that quote.
            const char chiusura = chiusuraQ(sql[i + 2]);
            std::size_t k = i + 3;
            while (k + 1 < n && !(sql[k] == chiusura && sql[k + 1] == '\'')) ++k;
            if (k + 1 >= n) throw ErroreRichiesta("Testo non chiuso nella query del filtro");
            out.push_back({TipoToken::Testo, sql.substr(i + 3, k - i - 3)});
            i = k + 2;
        } else if (c == '\'' || c == '"') {
            std::string testo;
            std::size_t k = i + 1;
            for (;;) {
                if (k >= n)
                    throw ErroreRichiesta(c == '\'' ? "Testo non chiuso nella query del filtro"
                                                    : "Nome non chiuso nella query del filtro");
                // A doubled quote stands for one quote in the value, so 'it''s' yields it's and
                // the scan goes on past both.
                if (sql[k] == static_cast<char>(c)) {
                    if (at(k + 1) == static_cast<char>(c)) {
                        testo += sql[k];
                        k += 2;
                        continue;
                    }
                    break;
                }
                testo += sql[k++];
            }
            // Single quotes make a text value. Double quotes make a name that keeps its case, so
            // it never matches an upper-case keyword set.
            out.push_back({c == '\'' ? TipoToken::Testo : TipoToken::NomeQuotato, testo});
            i = k + 1;
        } else if (inizioNome(c)) {
            std::size_t k = i + 1;
            while (k < n && seguitoNome(static_cast<unsigned char>(sql[k]))) ++k;
            // Unquoted names are stored upper-cased. This lets every keyword lookup below compare
            // against the upper-case sets directly.
            out.push_back({TipoToken::Nome, maiuscolo(sql.substr(i, k - i))});
            i = k;
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(at(i + 1))))) {
            // The first character is a digit or '.', so the sign test, which looks one character
            // back, only runs from the second character on. "1.5e-3" is read as one Numero token.
            std::size_t k = i;
            while (k < n && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '.' ||
                             ((sql[k] == '+' || sql[k] == '-') && (sql[k - 1] == 'e' || sql[k - 1] == 'E'))))
                ++k;
            out.push_back({TipoToken::Numero, sql.substr(i, k - i)});
            i = k;
        } else if (c == '?') {
            out.push_back({TipoToken::Parametro, "?"});
            ++i;
        } else if (c == ':' && inizioNome(static_cast<unsigned char>(at(i + 1)))) {
            // A named parameter keeps its colon. The check only needs to know a parameter is
            // present, since any parameter is refused.
            std::size_t k = i + 1;
            while (k < n && seguitoNome(static_cast<unsigned char>(sql[k]))) ++k;
            out.push_back({TipoToken::Parametro, sql.substr(i, k - i)});
            i = k;
        } else {
            // Every pair here is two characters long. Near the end of the text, compare sees a
            // shorter piece and matches none, so the single character stands alone.
            static const char *doppi[] = {"<=", ">=", "<>", "!=", "^=", "~=", "||", "^<", "^>", "!<", "!>", "~<", "~>"};
            std::string s(1, static_cast<char>(c));
            for (const char *d : doppi)
                if (sql.compare(i, 2, d) == 0) s = d;
            out.push_back({TipoToken::Simbolo, s});
            i += s.size();
        }
    }
    return out;
}

void VerificaFiltro(const std::string &sql, const std::string &tabella) {
    std::vector<TokenSql> t = TokenizzaSql(sql);
    // A single trailing semicolon is dropped. Any other semicolon is still refused inside the
    // loop.
    if (!t.empty() && simbolo(t.back(), ";")) t.pop_back();
    if (t.empty()) throw ErroreRichiesta("La query del filtro è vuota");
    if (!parola(t.front(), "SELECT"))
        throw ErroreRichiesta("La query del filtro non è una SELECT: " + sql);

    auto nominaTabella = [&](const TokenSql &x) {
        // An unquoted reference folds to upper case, so it can only name a table whose name is all
        // upper case. With tabella "CLIENTI", both clienti and "CLIENTI" match. With "Clienti",
        // only the quoted "Clienti" matches.
        return (x.tipo == TipoToken::Nome && x.testo == maiuscolo(tabella) && tabella == maiuscolo(tabella)) ||
               (x.tipo == TipoToken::NomeQuotato && x.testo == tabella);
    };
    auto riferimentoTabella = [&](std::size_t i) {
        // A FROM, JOIN or list comma that is the last token leaves no table to check.
        if (i >= t.size()) throw ErroreRichiesta("Query del filtro incompleta: " + sql);
        if (simbolo(t[i], "(")) return;   // a derived table: its own FROM is checked when reached
        if (!nominaTabella(t[i]))
            throw ErroreRichiesta("La query del filtro legge una tabella diversa da " + tabella + ": " + mostra(t[i]));
    };

    enum class Parentesi { Gruppo, Funzione, FunzioneConFrom };
    std::vector<Parentesi> aperte;
    // Each entry is a parenthesis depth at which a FROM list is still open. At most one entry is
    // kept per depth, and they increase from bottom to top.
    std::vector<std::size_t> listeTabelle;   // nesting levels at which a FROM list is open

    for (std::size_t i = 0; i < t.size(); ++i) {
        const TokenSql &x = t[i];
        // This is the depth before the current token, so the '(' and ')' handled below change it
        // only for the following tokens.
        const std::size_t livello = aperte.size();
        switch (x.tipo) {
        case TipoToken::Parametro:
            throw ErroreRichiesta("La query del filtro non può avere parametri: " + x.testo);
        case TipoToken::Simbolo:
            if (x.testo == ";") throw ErroreRichiesta("Il filtro deve essere una sola istruzione: " + sql);
            if (x.testo == "(") {
                Parentesi tipo = Parentesi::Gruppo;
                // A parenthesis after a name is a call, unless the name is a keyword allowed
                // before a group. A parenthesis after anything else is a plain group.
                if (i > 0 && (t[i - 1].tipo == TipoToken::Nome || t[i - 1].tipo == TipoToken::NomeQuotato)) {
                    const TokenSql &prima = t[i - 1];
                    if (prima.tipo == TipoToken::Nome && funzioniConFrom().count(prima.testo)) {
                        tipo = Parentesi::FunzioneConFrom;
                    } else if (prima.tipo == TipoToken::Nome && funzioniAmmesse().count(prima.testo)) {
                        tipo = Parentesi::Funzione;
                    } else if (prima.tipo != TipoToken::Nome || !paroleAmmesseDavantiParentesi().count(prima.testo)) {
                        throw ErroreRichiesta("Funzione o procedura non ammessa nella query del filtro: " + mostra(prima));
                    }
                }
                aperte.push_back(tipo);
            } else if (x.testo == ")") {
                if (aperte.empty()) throw ErroreRichiesta("Parentesi non aperta nella query del filtro: " + sql);
                aperte.pop_back();
                while (!listeTabelle.empty() && listeTabelle.back() > aperte.size()) listeTabelle.pop_back();
            } else if (x.testo == "," && !listeTabelle.empty() && listeTabelle.back() == livello) {
                riferimentoTabella(i + 1);
            }
            break;
        case TipoToken::Nome:
            if (paroleVietate().count(x.testo))
                throw ErroreRichiesta("Parola non ammessa nella query del filtro: " + x.testo);
            if (x.testo == "FROM") {
                const bool diFunzione = !aperte.empty() && aperte.back() == Parentesi::FunzioneConFrom;
                const bool distinto = i > 0 && parola(t[i - 1], "DISTINCT");
                // SUBSTRING(X FROM 2) and IS DISTINCT FROM are left alone; every other FROM must
                // name the table or a derived table.
                if (diFunzione || distinto) break;
                riferimentoTabella(i + 1);
                // A second FROM at the same depth, as after UNION, reuses the entry already there
                // instead of stacking a duplicate.
                if (listeTabelle.empty() || listeTabelle.back() != livello) listeTabelle.push_back(livello);
            } else if (x.testo == "JOIN") {
                // A JOIN checks its table at any depth, without opening or closing a list.
                riferimentoTabella(i + 1);
            } else if (fineListaTabelle().count(x.testo)) {
                if (!listeTabelle.empty() && listeTabelle.back() == livello) listeTabelle.pop_back();
            }
            break;
        default:
            break;
        }
    }
    // Every ')' has already been matched; an '(' still open at the end means the text stopped
    // inside a group or a call.
    if (!aperte.empty()) throw ErroreRichiesta("Parentesi non chiusa nella query del filtro: " + sql);
}

} // namespace bpx::vortel
