// Document totals: per VAT code the discounted taxable amount, the expenses added to one code, the tax of
// each slot; the order's amount to be paid grouped by rate. Each slot is rounded on its own and the totals
// are the sums of the rounded slots, as they are printed on the invoice.
#include "instalments/TotaliDocumento.h"

#include "common/Arrotonda.h"

#include <algorithm>

namespace bpx {

namespace {

Importo Centesimi(double valore) { return Importo(valore, kDecimaliTotali); }

// An amount less the discount, in percent.
Importo Scontato(const Importo &importo, double sconto) {
    return Centesimi(importo.Valore() - importo.Valore() / 100 * sconto);
}

} // namespace

double ScontoTotale(double percSconto, double sconto2) { return percSconto + sconto2 * (100 - percSconto) / 100; }

void OrdinaVociIva(std::vector<VoceIva> &voci) {
    std::stable_sort(voci.begin(), voci.end(), [](const VoceIva &a, const VoceIva &b) { return a.somma > b.somma; });
}

TotaliFattura CalcolaTotaliFattura(const TestataTotali &t, const std::vector<VoceIva> &voci, bool perAliquota) {
    TotaliFattura out;
    const double sconto = ScontoTotale(t.percSconto, t.sconto2);

    std::size_t spese = 0;
    if (perAliquota)
        for (std::size_t i = 1; i < voci.size(); ++i)
            if (voci[i].aliquota > voci[spese].aliquota) spese = i;

    Importo merce = Centesimi(0), imponibile = Centesimi(0), imposta = Centesimi(0);
    const std::size_t usati = std::min<std::size_t>(voci.size(), kSlotIva);
    for (std::size_t n = 0; n < usati; ++n) {
        const VoceIva &v = voci[n];
        Importo imp = Scontato(v.somma, sconto);
        if (n == spese) imp = Centesimi(imp.Valore() + t.speseBancarie + t.speseTrasporto + t.speseImballo);
        SlotIvaFattura &s = out.slot[n];
        s.usato = true;
        s.imponibile = imp;
        s.codIva = v.codice;
        if (v.aliquota > 0) {
            s.percIva = Arrotonda(2, v.aliquota);
            s.imposta = Centesimi(v.aliquota * imp.Valore() / 100);
            imposta += *s.imposta;
        } else {
            std::string esenzione = v.descrizioneRidotta;
            std::replace(esenzione.begin(), esenzione.end(), ',', '.');
            s.esenzione = esenzione;
        }
        merce += v.somma;
        imponibile += imp;
    }
    // The header's other figures enter as stored: the totals are rounded once, with them.
    const double altri = t.arrotondamento + t.articolo15A - t.articolo15B;
    out.totaleMerce = merce;
    out.nettoMerce = Scontato(merce, sconto);
    out.totaleImponibile = imponibile;
    out.totaleIva = imposta;
    out.totaleDocumento = Centesimi(imponibile.Valore() + imposta.Valore() + altri);
    out.totNettoDaPagare = Centesimi(imponibile.Valore() + imposta.Valore() + altri - t.ritAcc - t.enasarco);
    return out;
}

Importo CalcolaTotaleDaPagareOrdine(const std::vector<GruppoAliquota> &gruppi, double trasporto, double imballo) {
    double s = 0, massima = 0;
    bool primo = true;
    for (const GruppoAliquota &g : gruppi) {
        s += g.somma + g.somma / 100 * g.aliquota;
        if (primo || g.aliquota > massima) massima = g.aliquota;
        primo = false;
    }
    const double spese = trasporto + imballo;
    // The groups' sums are the lines' as stored: the amount is rounded once, at the end.
    return Centesimi(s + spese + spese / 100 * massima);
}

} // namespace bpx
