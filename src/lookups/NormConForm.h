// Account codes of the chart of accounts: group (2) + account (3) + sub-account (6), 11 characters, no
// separators. NormConto turns what a user typed (1.5.23, 1 5, 01005000023) into that canonical form and
// tells, with asterisks, how much of it exists in PCONTI.DB; this is the only place of that rule.
#pragma once
#include <string>

namespace bpx {

class TDataModuleBrinaPX;

// Fills one segment of an account code to its width: digits only -> zeros on the left, any other
// non-empty text -> underscores on the right, empty stays empty. A longer segment is left as it is.
std::string RiempiSegmento(const std::string &segmento, int larghezza);

// Widths of the three levels.
inline constexpr int LarghezzaMastro = 2;
inline constexpr int LarghezzaConto = 3;
inline constexpr int LarghezzaSottoconto = 6;
inline constexpr int LunghezzaCodiceSottoconto = 11;

// The normalisation worker. It reaches the chart through LavoroDir: with a data module it reads the
// store's "LavoroDir" at each call; otherwise it uses the folder given.
class TNormConForm {
public:
    explicit TNormConForm(TDataModuleBrinaPX &dataModule);
    explicit TNormConForm(std::string lavoroDir);

    // Normalises codice in place. descrizione is the sub-account's description when the code names an
    // existing sub-account, otherwise empty. Throws TableError when PCONTI.DB cannot be opened.
    void NormConto(std::string &codice, std::string &descrizione) const;

    std::string lavoroDir() const;

private:
    TDataModuleBrinaPX *m_dataModule = nullptr;
    std::string m_lavoroDir;
};

// The three segments a typed code splits into (no filling): stops at a space, a dot or the end.
struct SegmentiConto {
    std::string mastro, conto, sottoconto;
};
SegmentiConto DividiCodiceConto(const std::string &codice);

} // namespace bpx
