// The normalisation worker of the windows: the rule itself is the account-code type's
// (CodiceConto::Normalizza); the worker finds the chart through the call's store.
#include "lookups/NormConForm.h"

#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

namespace bpx {

TNormConForm::TNormConForm(TDataModuleBrinaPX &dataModule) : m_dataModule(&dataModule) {}

TNormConForm::TNormConForm(std::string lavoroDir) : m_lavoroDir(std::move(lavoroDir)) {}

std::string TNormConForm::lavoroDir() const {
    return m_dataModule ? m_dataModule->TabX().GetV("LavoroDir") : m_lavoroDir;
}

ContoNormalizzato TNormConForm::NormConto(const std::string &digitato) const {
    return CodiceConto::Normalizza(lavoroDir(), digitato);
}

} // namespace bpx
