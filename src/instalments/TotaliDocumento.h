// The arithmetic of document totals, apart from where the figures are read and written: the VAT slots and
// totals of a sales invoice from its lines grouped by VAT code, and the amount to be paid of an order from
// its lines grouped by VAT rate. Amounts are rounded to cents with Arrotonda.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

inline constexpr int kSlotIva = 5;   // an invoice holds at most five VAT codes

// One VAT code of an invoice's lines: the code, its rate and short description, the lines' sum.
struct VoceIva {
    int codice = 0;
    double aliquota = 0;
    std::string descrizioneRidotta;
    double somma = 0;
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
    double imponibile = 0;
    int codIva = 0;
    std::optional<double> percIva, imposta;
    std::optional<std::string> esenzione;
};

struct TotaliFattura {
    std::array<SlotIvaFattura, kSlotIva> slot{};
    double totaleMerce = 0, nettoMerce = 0, totaleImponibile = 0, totaleIva = 0, totaleDocumento = 0,
           totNettoDaPagare = 0;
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
double CalcolaTotaleDaPagareOrdine(const std::vector<GruppoAliquota> &gruppi, double trasporto, double imballo);

} // namespace bpx
