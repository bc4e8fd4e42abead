// Reading of BANCHE. The code is bound as a number: a text that is no code never reaches the engine.
#include "instalments/BancheDitta.h"

#include "common/Cp1252.h"
#include "common/ItalianFormat.h"
#include "common/Text.h"
#include "settings/DataModuleBrinaPX.h"

#include <climits>

namespace bpx {

std::optional<std::string> DescrizioneBanca(TDataModuleBrinaPX &dataModule, const std::string &codice) {
    const auto numero = parseInteger(trim(codice));
    if (!numero || *numero < INT_MIN || *numero > INT_MAX) return std::nullopt;
    firebird::Query &q = dataModule.QueryAux1();
    q.close();
    q.clearSql();
    q.addLine("SELECT DESCRIZIONE FROM BANCHE");
    q.addLine("WHERE CODICE = :CODICE");
    q.setParam("CODICE", *numero);
    q.open();
    std::optional<std::string> descrizione;
    if (!q.eof()) descrizione = accentsToApostrophe(q.fieldByName("DESCRIZIONE").asString());
    q.close();
    return descrizione;
}

} // namespace bpx
