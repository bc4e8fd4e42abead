// The posting exports. CercaUtltimaOperE tells the host the next registration number of a day: the
// highest NRegistrazione of that day in the journal plus one, "1" for a day without entries. It runs
// with the lookups' parameters and without the company database, as the product's call does. The batch
// posting window opens modeless for a range of invoices (sales or purchases), modal for one invoice.
#include "boundary/BrinaPX.h"
#include "boundary/DimensioniBuffer.h"
#include "boundary/FinestraNonModale.h"
#include "boundary/Frame.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/ContabilizzaFattureForm.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <memory>
#include <optional>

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

namespace {

void ApriContabilizzaFatture(const char *soggetto, uint32_t utente, uint32_t idFinestra, bool acquisti) {
    using namespace bpx;
    using namespace bpx::boundary;
    EseguiChiamata(soggetto, utente, GruppoParametri::FinestrePosting, [&](Contesto &c) {
        auto finestra = std::make_unique<TContabilizzaFattureForm>(*c.dataModule, acquisti, std::nullopt);
        ApriFinestraNonModale(c, idFinestra, finestra.release());
        return 1;
    });
}

} // namespace

BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFattureFormX(uint32_t utente, uint32_t idFinestra) {
    ApriContabilizzaFatture("contabilizzazione fatture", utente, idFinestra, false);
}

BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFTCarFormX(uint32_t utente, uint32_t idFinestra) {
    ApriContabilizzaFatture("contabilizzazione fatture di carico", utente, idFinestra, true);
}

BRINAPX_EXPORT void BRINAPX_STDCALL ShowContabilizzaFatturaFormX(uint32_t utente, uint8_t modo, const char *id) {
    using namespace bpx;
    using namespace bpx::boundary;
    EseguiChiamata("contabilizzazione fattura", utente, GruppoParametri::FinestrePosting, [&](Contesto &c) {
        TContabilizzaFattureForm finestra(*c.dataModule, modo == 1, TestoDaHost(id));
        finestra.exec();
        return 1;
    });
}

} // extern "C"
