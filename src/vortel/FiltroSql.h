// The filter query a search request may carry is text from outside the library: before it is run it must
// read as one SELECT that names no table but the one searched, calls no function that could change
// anything (generators, stored procedures and functions, context variables) and takes no parameters.
// The check works on Firebird's tokens (strings, quoted names and comments are read as such), so a word
// inside a string or a comment is never taken for a keyword, and a keyword hidden by quoting or
// comments is never missed.
#pragma once
#include <string>
#include <vector>

namespace bpx::vortel {

enum class TipoToken { Nome, NomeQuotato, Testo, Numero, Parametro, Simbolo };

struct TokenSql {
    TipoToken tipo;
    std::string testo;   // Nome: upper case; NomeQuotato: the name without quotes, as written
};

// Firebird's tokens, comments and blanks left out. Throws vortel::ErroreRichiesta for an unterminated
// string, quoted name or comment.
std::vector<TokenSql> TokenizzaSql(const std::string &sql);

// A name of the request as Firebird would read it unquoted in a statement: a plain identifier (letters,
// digits, '_', '$') in upper case; any other name exactly as written.
std::string NomeComeFirebird(const std::string &nome);

// Throws ErroreRichiesta naming what is not allowed. tabella is the searched table's name as the
// catalogue holds it.
void VerificaFiltro(const std::string &sql, const std::string &tabella);

} // namespace bpx::vortel
