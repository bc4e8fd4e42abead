// The firm's settings that steer posting, read from DITCUST.DB (folder INITAB\DITTE\DITCUST) and DITTE.DB
// (folder INITAB\DITTE) under the working folder, and the euro switch-over that decides how a document's
// amounts are rounded and compared. A table or field that cannot be read leaves the defaults in place.
#pragma once
#include "common/Date.h"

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

    // Documents dated on or after this day are in euro, older ones in lire.
    Date DataCambioEuro = Date::fromYmd(2002, 1, 1);

    bool ContropartitaInRighe() const { return TipoContabilizzazioneFt == "ContropartitaInRighe"; }
    bool CodiceDaGeneratore() const { return PNotaCodFirebird == "1"; }

    bool DocumentoInEuro(const Date &dataDocumento) const { return dataDocumento >= DataCambioEuro; }
    // Decimals of a document's amounts: 2 in euro, 0 in lire.
    int Decimali(const Date &dataDocumento) const { return DocumentoInEuro(dataDocumento) ? 2 : 0; }
    // Smallest difference between two amounts of the document that counts: 0.01 in euro, 1 in lire.
    double Tolleranza(const Date &dataDocumento) const { return DocumentoInEuro(dataDocumento) ? 0.01 : 1.0; }
};

// Reads the settings of the first record of DITCUST.DB in the order of its fields, stopping at the first
// one that is missing or unreadable (the rest keep their defaults), then CodEsArt15 of the first record
// of DITTE.DB. Never throws and shows nothing.
ImpostazioniContabilizzazione LeggiImpostazioniDitta(const std::string &lavoroDir);

} // namespace bpx
