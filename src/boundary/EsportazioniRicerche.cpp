// The thirteen exports of master-data lookups, decodes and account operations. Each runs in the call
// frame with its parameter group, creates its window or worker, and copies the answer into the host's
// buffer within the host's size for that call.
#include "boundary/BrinaPX.h"
#include "boundary/DimensioniBuffer.h"
#include "boundary/Frame.h"

#include "common/TipoPersona.h"
#include "lookups/ArchivioRicerca.h"
#include "lookups/ContoForm.h"
#include "lookups/NormConForm.h"
#include "lookups/RicercaBaseForm.h"
#include "lookups/RisultatoModale.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <QDialog>

namespace {

using namespace bpx;
using namespace bpx::boundary;

// A lookup window: opened on the record whose Codice is the input, shown modally; "&Ritorna" hands back
// the current record's code, anything else the input. Account codes come back normalised.
int ricerca(const char *esportazione, const char *soggetto, MembroRicerca membro, std::uint32_t utente,
            char *codice) {
    return EseguiChiamata(soggetto, utente, GruppoParametri::Ricerche, [&](Contesto &c) {
        const std::string ingresso = TestoDaHost(codice);
        std::string risposta = ingresso;
        {
            auto finestra = CreaFinestraRicerca(membro, *c.dataModule);
            finestra->Posiziona(ingresso);
            // A window without records (its table failed to open, or is empty) has nothing to hand back.
            if (finestra->exec() == comeIntero(RisultatoModale::Ok) && !finestra->CodiceCorrente().empty())
                risposta = finestra->CodiceCorrente();
        }
        if (membro == MembroRicerca::PConti && !risposta.empty())
            risposta = TNormConForm(*c.dataModule).NormConto(risposta).Testo();
        return ScriviBuffer(codice, DimensioneBufferHost(esportazione), risposta);
    });
}

// A decode: the buffer names a field of the master table and receives its value for the code given.
int decodifica(const char *esportazione, const char *soggetto, MembroRicerca membro, std::uint32_t utente,
               const char *codice, char *campo) {
    return EseguiChiamata(soggetto, utente, GruppoParametri::Ricerche, [&](Contesto &c) {
        const std::string nomeCampo = TestoDaHost(campo);
        ArchivioRicerca archivio(Famiglia(membro), c.store->GetV("LavoroDir"));
        // The field name is checked even when there is no code, so a wrong name always reaches the host.
        const tables::FieldType tipo = archivio.tabella().fieldByName(nomeCampo).type();
        std::string valore;
        if (codice) valore = archivio.Decodifica(TestoDaHost(codice), nomeCampo);
        const std::size_t dimensione = DimensioneBufferHost(esportazione, nomeCampo);
        // A cut text is still the start of the text; a cut number or date would be another value.
        if (tipo == tables::FieldType::String || tipo == tables::FieldType::Memo)
            return ScriviBuffer(campo, dimensione, valore);
        return ScriviBufferIntero(campo, dimensione, valore);
    });
}

} // namespace

extern "C" {

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaFornitoE(uint32_t utente, char *codice) {
    return ricerca("RicercaFornitoE", "ricerca fornitore", MembroRicerca::Fornitori, utente, codice);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoFornitoE(uint32_t utente, const char *codice, char *campo) {
    return decodifica("DecodificaCampoFornitoE", "decodifica fornitore", MembroRicerca::Fornitori, utente, codice,
                      campo);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaCodIvaE(uint32_t utente, char *codice) {
    return ricerca("RicercaCodIvaE", "ricerca codice IVA", MembroRicerca::CodIva, utente, codice);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoCodIvaE(uint32_t utente, const char *codice, char *campo) {
    return decodifica("DecodificaCampoCodIvaE", "decodifica codice IVA", MembroRicerca::CodIva, utente, codice,
                      campo);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaPagamentE(uint32_t utente, char *codice) {
    return ricerca("RicercaPagamentE", "ricerca pagamento", MembroRicerca::Pagamenti, utente, codice);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoPagamentE(uint32_t utente, const char *codice, char *campo) {
    return decodifica("DecodificaCampoPagamentE", "decodifica pagamento", MembroRicerca::Pagamenti, utente,
                      codice, campo);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaPContiE(uint32_t utente, char *codice) {
    return ricerca("RicercaPContiE", "ricerca sottoconto", MembroRicerca::PConti, utente, codice);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoPContiE(uint32_t utente, const char *codice, char *campo) {
    return decodifica("DecodificaCampoPContiE", "decodifica sottoconto", MembroRicerca::PConti, utente, codice,
                      campo);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL NormPContiE(uint32_t utente, char *codice) {
    return EseguiChiamata("normalizzazione conto", utente, GruppoParametri::SoloLavoro, [&](Contesto &c) {
        std::string conto = TestoDaHost(codice);
        if (!conto.empty()) conto = TNormConForm(*c.dataModule).NormConto(conto).Testo();
        return ScriviBuffer(codice, DimensioneBufferHost("NormPContiE"), conto);
    });
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL ImpostaPContiE(uint32_t utente, char *codice, const char *codiceCliFor,
                                                       const char *tipo) {
    return EseguiChiamata("impostazione conto", utente, GruppoParametri::Conti, [&](Contesto &c) {
        const std::string ingresso = TestoDaHost(codice);
        std::string risposta = ingresso;
        {
            TContoForm finestra(nullptr, TestoDaHost(codiceCliFor), TipoPersonaDaTesto(TestoDaHost(tipo)), ingresso,
                                *c.dataModule, c.clock);
            if (finestra.exec() == comeIntero(RisultatoModale::Ok)) risposta = finestra.CodiceConto();
        }
        return ScriviBuffer(codice, DimensioneBufferHost("ImpostaPContiE"), risposta);
    });
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL VerificaDelPContiE(uint32_t utente, const char *codiceCliFor,
                                                           const char *tipo) {
    return EseguiChiamata("verifica cancellazione conto", utente, GruppoParametri::Conti, [&](Contesto &c) {
        const std::string persona = TestoDaHost(codiceCliFor);
        const bool puo = TipoPersonaDaTesto(TestoDaHost(tipo)) == TipoPersona::Cliente
                             ? c.dataModule->VerificaDelPContiCli(persona)
                             : c.dataModule->VerificaDelPContiFor(persona);
        return puo ? 1 : 0;
    });
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL RicercaCausaleE(uint32_t utente, char *codice) {
    return ricerca("RicercaCausaleE", "ricerca causale", MembroRicerca::Causali, utente, codice);
}

BRINAPX_EXPORT int32_t BRINAPX_STDCALL DecodificaCampoCausaleE(uint32_t utente, const char *codice, char *campo) {
    return decodifica("DecodificaCampoCausaleE", "decodifica causale", MembroRicerca::Causali, utente, codice,
                      campo);
}

} // extern "C"
