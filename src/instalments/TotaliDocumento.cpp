// Document totals: per VAT code the discounted taxable amount, the expenses added to one code, the tax of
// each slot; the order's amount to be paid grouped by rate. Each slot is rounded on its own and the totals
// are the sums of the rounded slots, as they are printed on the invoice.
#include "instalments/TotaliDocumento.h"

#include "common/Arrotonda.h"

#include <algorithm>

namespace bpx {

namespace {
double R2(double x) { return Arrotonda(2, x); }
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

    double merce = 0, imponibile = 0, imposta = 0;
    const std::size_t usati = std::min<std::size_t>(voci.size(), kSlotIva);
    for (std::size_t n = 0; n < usati; ++n) {
        const VoceIva &v = voci[n];
        double imp = R2(v.somma - v.somma / 100 * sconto);
        if (n == spese) imp = R2(imp + t.speseBancarie + t.speseTrasporto + t.speseImballo);
        SlotIvaFattura &s = out.slot[n];
        s.usato = true;
        s.imponibile = imp;
        s.codIva = v.codice;
        if (v.aliquota > 0) {
            s.percIva = R2(v.aliquota);
            s.imposta = R2(v.aliquota * imp / 100);
            imposta += *s.imposta;
        } else {
            std::string esenzione = v.descrizioneRidotta;
            std::replace(esenzione.begin(), esenzione.end(), ',', '.');
            s.esenzione = esenzione;
        }
        merce += v.somma;
        imponibile += imp;
    }
    const double altri = t.arrotondamento + t.articolo15A - t.articolo15B;
    out.totaleMerce = R2(merce);
    out.nettoMerce = R2(merce - merce / 100 * sconto);
    out.totaleImponibile = R2(imponibile);
    out.totaleIva = R2(imposta);
    out.totaleDocumento = R2(imponibile + imposta + altri);
    out.totNettoDaPagare = R2(imponibile + imposta + altri - t.ritAcc - t.enasarco);
    return out;
}

double CalcolaTotaleDaPagareOrdine(const std::vector<GruppoAliquota> &gruppi, double trasporto, double imballo) {
    double s = 0, massima = 0;
    bool primo = true;
    for (const GruppoAliquota &g : gruppi) {
        s += g.somma + g.somma / 100 * g.aliquota;
        if (primo || g.aliquota > massima) massima = g.aliquota;
        primo = false;
    }
    const double spese = trasporto + imballo;
    return R2(s + spese + spese / 100 * massima);
}

} // namespace bpx
