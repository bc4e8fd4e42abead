// The arithmetic of document totals, apart from where the figures are read and written: the VAT slots and
// totals of a sales invoice from its lines grouped by VAT code, and the amount to be paid of an order from
// its lines grouped by VAT rate. Amounts are Importo in cents, each rounded once where it is computed; the
// header figures come in as the table stores them.
#pragma once
#include "common/Importo.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

inline constexpr int kSlotIva = 5;   // an invoice holds at most five VAT codes
inline constexpr int kDecimaliTotali = 2;   // totals are computed in cents

// One VAT code of an invoice's lines: the code, its rate and short description, the lines' sum.
struct VoceIva {
    int codice = 0;
    double aliquota = 0;
    std::string descrizioneRidotta;
    Importo somma;
};

// The header figures that enter the totals.
struct TestataTotali {
    double percSconto = 0, sconto2 = 0;
    double speseBancarie = 0, speseTrasporto = 0, speseImballo = 0;
    double ritAcc = 0, enasarco = 0, articolo15A = 0, articolo15B = 0, arrotondamento = 0;
};

// One VAT slot (IMPONIBILEn, CODIVAn, PERCIVAn, IMPOSTAn, ESENZIONEn); an unused slot is all null.
struct SlotIvaFattura {
    bool usato = false;
    Importo imponibile;
    int codIva = 0;
    std::optional<double> percIva;
    std::optional<Importo> imposta;
    std::optional<std::string> esenzione;
};

struct TotaliFattura {
    std::array<SlotIvaFattura, kSlotIva> slot{};
    Importo totaleMerce, nettoMerce, totaleImponibile, totaleIva, totaleDocumento, totNettoDaPagare;
};

// The second discount applies to what the first leaves: 10 and 5 give 14.5.
double ScontoTotale(double percSconto, double sconto2);

// Orders the entries by sum, largest first (a stable order, so equal sums keep theirs).
void OrdinaVociIva(std::vector<VoceIva> &voci);

// Slots and totals from the entries in slot order (at most kSlotIva of them). The expenses go to the
// first entry, or with perAliquota ("CriterioCodIVASpese" = "1") to the first one with the highest rate.
TotaliFattura CalcolaTotaliFattura(const TestataTotali &testata, const std::vector<VoceIva> &voci, bool perAliquota);

// An order's lines summed per VAT rate (a line without a known code counts at rate 0).
struct GruppoAliquota {
    double aliquota = 0;
    double somma = 0;
};
// Each group with its VAT, plus transport and packing carrying the highest rate of the order.
Importo CalcolaTotaleDaPagareOrdine(const std::vector<GruppoAliquota> &gruppi, double trasporto, double imballo);

} // namespace bpx
