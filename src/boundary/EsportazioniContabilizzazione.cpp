// The posting exports. CercaUtltimaOperE tells the host the next registration number of a day: the
// highest NRegistrazione of that day in the journal plus one, "1" for a day without entries. It runs
// with the lookups' parameters and without the company database, as the product's call does.
#include "boundary/BrinaPX.h"
#include "boundary/DimensioniBuffer.h"
#include "boundary/Frame.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "posting/ContabilizzaFattura.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

extern "C" {

BRINAPX_EXPORT int32_t BRINAPX_STDCALL CercaUtltimaOperE(uint32_t utente, const char *data, char *numero) {
    using namespace bpx;
    using namespace bpx::boundary;
    return EseguiChiamata("ultima operazione di prima nota", utente, GruppoParametri::Ricerche, [&](Contesto &c) {
        const std::string testo = TestoDaHost(data);
        const std::optional<Date> giorno = parseDate(testo);
        if (!giorno) throw ConversionError("\"" + testo + "\" non è una data valida");
        ImpostaPercorsiContabili(*c.dataModule, c.store->GetV("LavoroDir"));
        TContabilizzaFattura motore(*c.dataModule);
        const long long prossimo = motore.CercaUltimaOper(*giorno) + 1;
        return ScriviBufferIntero(numero, DimensioneBufferHost("CercaUtltimaOperE"), std::to_string(prossimo));
    });
}

} // extern "C"
