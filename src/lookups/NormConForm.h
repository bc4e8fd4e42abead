// Account codes of the chart of accounts: group (2) + account (3) + sub-account (6), 11 characters, no
// separators. NormConto turns what a user typed (1.5.23, 1 5, 01005000023) into that canonical form and
// tells, with asterisks, how much of it exists in PCONTI.DB; this is the only place of that rule.
#pragma once
#include "lookups/CodiceConto.h"

#include <optional>
#include <string>

namespace bpx {

class TDataModuleBrinaPX;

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

// The normalisation worker. It reaches the chart through LavoroDir: with a data module it reads the
// store's "LavoroDir" at each call; otherwise it uses the folder given.
class TNormConForm {
public:
    explicit TNormConForm(TDataModuleBrinaPX &dataModule);
    explicit TNormConForm(std::string lavoroDir);

    // Normalises a typed code. Throws TableError when PCONTI.DB cannot be opened.
    ContoNormalizzato NormConto(const std::string &digitato) const;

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
