// The firm's settings that steer posting, read from DITCUST.DB (folder INITAB\DITTE\DITCUST) and DITTE.DB
// (folder INITAB\DITTE) under the working folder, and the euro switch-over that decides how a document's
// amounts are rounded and compared. A missing table or field leaves the defaults in place.
#pragma once
#include "common/Date.h"
#include "common/Euro.h"

#include <string>

namespace bpx {

struct ImpostazioniContabilizzazione {
    // "ContropartitaInRighe": revenue and cost accounts come from the invoice rows and the discount on the
    // goods total is posted on its own line.
    std::string TipoContabilizzazioneFt;
    // 1: whether a bill was posted is read from the invoice's REGISTRATO, otherwise from the instalment's
    // Contabilizzato, which posting then sets.
    long long EffettiNoCheckCont = 0;
    long long AbilitaDisallProtocol = 0;    // 1: protocol numbers are shifted by OffSetDisallProtocol
    long long OffSetDisallProtocol = 0;
    long long EffettiCliMultipli = 0;       // > 0: one customer line per bill in a bills transfer
    long long EffettiCliConScad = 0;        // > 0: those lines carry the due date
    long long EffettiSommaUniti = 0;        // 1: a group of summed instalments is one bill
    std::string PNotaCodFirebird;           // "1": CodiceInterno from the Firebird generator
    std::string CodEsArt15;                 // VAT code of the Art. 15 exclusion line; empty = none

    bool ContropartitaInRighe() const { return TipoContabilizzazioneFt == "ContropartitaInRighe"; }
    bool CodiceDaGeneratore() const { return PNotaCodFirebird == "1"; }

    // The euro switch-over of common/Euro.h, asked through the settings as the posting code reads them.
    bool DocumentoInEuro(const Date &dataDocumento) const { return bpx::DocumentoInEuro(dataDocumento); }
    int Decimali(const Date &dataDocumento) const { return DecimaliDocumento(dataDocumento); }
    double Tolleranza(const Date &dataDocumento) const { return TolleranzaDocumento(dataDocumento); }
};

// Reads the settings of the first record of DITCUST.DB in the order of its fields, stopping at the first
// one that is missing (the rest keep their defaults), then CodEsArt15 of the first record of DITTE.DB.
// Shows nothing; a table that is there but cannot be read throws Error naming its file.
ImpostazioniContabilizzazione LeggiImpostazioniDitta(const std::string &lavoroDir);

} // namespace bpx
