// The side of a journal line: dare (debit, "D") or avere (credit, "A"). Reason codes may hold the side in
// lower case ("d", "a"), and posting writes it as stored; what is the opposite side is decided here once.
#pragma once
#include <optional>
#include <string>

namespace bpx {

enum class Sezione { Dare, Avere };

// The one flip: dare <-> avere.
constexpr Sezione Opposta(Sezione s) { return s == Sezione::Dare ? Sezione::Avere : Sezione::Dare; }

constexpr const char *Sigla(Sezione s) { return s == Sezione::Dare ? "D" : "A"; }

// The side a stored text names: "D" or "A", and in lower case too unless only the exact letters count
// (the balance of an entry compares exactly and leaves a "d" or "a" line out). nullopt for anything else.
inline std::optional<Sezione> LeggiSezione(const std::string &testo, bool soloMaiuscole = false) {
    if (testo == "D" || (!soloMaiuscole && testo == "d")) return Sezione::Dare;
    if (testo == "A" || (!soloMaiuscole && testo == "a")) return Sezione::Avere;
    return std::nullopt;
}

} // namespace bpx
