// The amount in Italian words of the letters: one rule per range of the amount, tried from the smallest
// range up; where two ranges meet (199,5 is both "above 100, below 200" and "above 199") the earlier
// row wins. Fractions are cut away at each level, never rounded.
#include "lookups/ImportoInLettere.h"

#include <cmath>

namespace bpx {

namespace {

const char *const kUnita[] = {"", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove"};
const char *const kDieci[] = {"dieci",    "undici",  "dodici",     "tredici",  "quattordici",
                              "quindici", "sedici",  "diciasette", "diciotto", "diciannove"};
const char *const kDecine[] = {"", "", "venti", "trenta", "quaranta", "cinquanta", "sessanta", "settanta",
                               "ottanta", "novanta"};

std::string parolaUnita(double x) {
    const int u = static_cast<int>(std::trunc(x));
    return (u >= 0 && u <= 9) ? kUnita[u] : std::string();
}

} // namespace

std::string ImportoInLettere(double x) {
    if (!(x >= 0)) return "???";
    if (x < 10) return parolaUnita(x);
    if (x < 20) return kDieci[static_cast<int>(std::trunc(x)) - 10];
    if (x < 100) {
        const int decine = static_cast<int>(std::trunc(x / 10));
        return std::string(kDecine[decine]) + parolaUnita(x - decine * 10.0);
    }
    if (x == 100) return "cento";
    if (x < 200) return "cento" + ImportoInLettere(x - 100);
    if (x < 1000) {
        const double centinaia = std::trunc(x / 100);
        return parolaUnita(centinaia) + "cento" + ImportoInLettere(x - centinaia * 100);
    }
    if (x == 1000) return "mille";
    if (x < 2000) return "mille" + ImportoInLettere(x - 1000);
    if (x < 1000000) {
        const double migliaia = std::trunc(x / 1000);
        return ImportoInLettere(migliaia) + "mila" + ImportoInLettere(x - migliaia * 1000);
    }
    if (x == 1000000) return "unmilione";
    if (x < 2000000) return "unmilione" + ImportoInLettere(x - 1000000);
    if (x < 1000000000) {
        const double milioni = std::trunc(x / 1000000);
        return ImportoInLettere(milioni) + "milioni" + ImportoInLettere(x - milioni * 1000000);
    }
    if (x == 1000000000) return "unmiliardo";
    if (x < 2000000000) return "unmiliardo" + ImportoInLettere(x - 1000000000);
    if (std::isinf(x)) return "???";
    const double miliardi = std::trunc(x / 1000000000);
    return ImportoInLettere(miliardi) + "miliardi" + ImportoInLettere(x - miliardi * 1000000000);
}

} // namespace bpx
