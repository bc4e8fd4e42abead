// What the letters hand to the report engine: named values with the engine's type of each, built by
// the plain classes of the three letter windows and passed on unchanged by the print procedure.
// Numbers travel as the library writes them ("1234,5": decimal comma, no thousands separators).
#pragma once
#include <string>
#include <vector>

namespace bpx {

enum class TipoDefinizione { Testo, Numerico, Booleano };

struct Definizione {
    std::string nome;
    std::string valore;
    TipoDefinizione tipo = TipoDefinizione::Testo;
    bool operator==(const Definizione &) const = default;
};

using Definizioni = std::vector<Definizione>;

// The value defined under nome, or the empty text when there is none (for tests and layouts' checks).
std::string ValoreDi(const Definizioni &definizioni, const std::string &nome);

} // namespace bpx
