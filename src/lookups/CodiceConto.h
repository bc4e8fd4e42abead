// A code of the chart of accounts: group (2 characters), account (3) and sub-account (6), written
// together with no separators, and the level it reaches; and the one rule that turns what a user typed
// (1.5.23, 1 5, 01005000023) into that form and tells, with asterisks, how much of it exists in PCONTI.DB
// (Normalizza; the windows reach it through TNormConForm::NormConto).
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

struct ContoNormalizzato;

class CodiceConto {
public:
    // Normalises a typed code against the chart under lavoroDir. Throws TableError when PCONTI.DB cannot
    // be opened.
    static ContoNormalizzato Normalizza(const std::string &lavoroDir, const std::string &digitato);

    CodiceConto() = default;
    // Segments already filled to their width; an empty one adds nothing to the text.
    explicit CodiceConto(std::string mastro, std::string conto = {}, std::string sottoconto = {});

    // A code as the chart stores it: 2, 5 or 11 characters, cut by position. nullopt for any other
    // length, and for a text holding a blank, a dot or an asterisk (what NormConto shows for a level
    // the chart does not have is not a code).
    static std::optional<CodiceConto> Leggi(const std::string &testo);
    // A code as a table or a user wrote it, not yet brought into the chart's form ("1.5.23", "01005000023",
    // an empty field): cut by position (group 2, account 3, the rest), so that Testo() gives it back
    // unchanged and Normalizza reads it as it was typed. This is how account fields enter posting.
    static CodiceConto ComeScritto(const std::string &testo);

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


// Fills one segment of an account code to its width: digits only -> zeros on the left, any other
// non-empty text -> underscores on the right, empty stays empty. A longer segment is left as it is.
std::string RiempiSegmento(const std::string &segmento, int larghezza);

// What the chart makes of a typed code.
struct ContoNormalizzato {
    CodiceConto codice;                     // the filled segments the chart has (all three for a sub-account)
    std::optional<LivelloConto> mancante;   // the first level the chart does not have
    std::string descrizione;                // the sub-account's, when codice names one; otherwise empty

    // The code as the user and the host see it, the missing level shown by asterisks:
    // "01005000023", "01005******", "01***", "**".
    std::string Testo() const;
};

// The three segments a typed code splits into (no filling): stops at a space, a dot or the end.
struct SegmentiConto {
    std::string mastro, conto, sottoconto;
};
SegmentiConto DividiCodiceConto(const std::string &codice);

} // namespace bpx
