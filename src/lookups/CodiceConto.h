// A code of the chart of accounts: group (2 characters), account (3) and sub-account (6), written
// together with no separators, and the level it reaches. Filling what a user typed into this form, and
// asking the chart how much of it exists, is NormConto's (NormConForm.h); this type only holds a code
// already in that form and says what it is made of.
#pragma once
#include <optional>
#include <string>

namespace bpx {

// Widths of the three levels, and of a whole sub-account code.
inline constexpr int LarghezzaMastro = 2;
inline constexpr int LarghezzaConto = 3;
inline constexpr int LarghezzaSottoconto = 6;
inline constexpr int LunghezzaCodiceSottoconto = 11;

// The level of a record of the chart; the values are those of PCONTI's Tipo.
enum class LivelloConto { Mastro = 1, Conto = 2, Sottoconto = 3 };
std::optional<LivelloConto> LivelloDaTipo(long long tipo);

class CodiceConto {
public:
    CodiceConto() = default;
    // Segments already filled to their width; an empty one adds nothing to the text.
    explicit CodiceConto(std::string mastro, std::string conto = {}, std::string sottoconto = {});

    // A code as the chart stores it: 2, 5 or 11 characters, cut by position. nullopt for any other
    // length, and for a text holding a blank, a dot or an asterisk (what NormConto shows for a level
    // the chart does not have is not a code).
    static std::optional<CodiceConto> Leggi(const std::string &testo);

    const std::string &Mastro() const { return m_mastro; }
    const std::string &Conto() const { return m_conto; }
    const std::string &Sottoconto() const { return m_sottoconto; }
    // The deepest level given; nullopt for the empty code.
    std::optional<LivelloConto> Livello() const;
    bool Vuoto() const { return m_mastro.empty() && m_conto.empty() && m_sottoconto.empty(); }
    // The key of the chart: the segments one after the other.
    std::string Testo() const { return m_mastro + m_conto + m_sottoconto; }

    bool operator==(const CodiceConto &) const = default;

private:
    std::string m_mastro, m_conto, m_sottoconto;
};

} // namespace bpx
