// The normalisation worker of the windows and exports (TNormConForm): NormConto of a typed code, through
// the rule of the account-code type (CodiceConto::Normalizza, lookups/CodiceConto.h), with the chart found
// through the call's store.
#pragma once
#include "lookups/CodiceConto.h"

#include <optional>
#include <string>

namespace bpx {

class TDataModuleBrinaPX;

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

} // namespace bpx
