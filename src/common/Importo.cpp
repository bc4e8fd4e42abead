// The amount type. Rounding goes through Arrotonda, the library's one rule (halves away from zero); the
// Italian texts through ItalianFormat.
#include "common/Importo.h"

#include "common/Arrotonda.h"
#include "common/Errors.h"
#include "common/Euro.h"
#include "common/ItalianFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bpx {

namespace {

constexpr long long kPotenze[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

int Limita(int decimali) { return std::clamp(decimali, 0, 6); }

// Beyond 2^53 units a float no longer holds every whole number, so an amount there could not go back to
// its table unchanged; a float that large (or not a number at all) is a damaged value, never money.
constexpr double kUnitaMassime = 9007199254740992.0;

bool Rappresentabile(double unita) { return std::isfinite(unita) && std::fabs(unita) < kUnitaMassime; }

} // namespace

Importo::Importo(double valore, int decimali) : m_decimali(Limita(decimali)) {
    const double unita = Arrotonda(m_decimali, valore) * static_cast<double>(kPotenze[m_decimali]);
    if (!Rappresentabile(unita)) {
        char testo[32];
        std::snprintf(testo, sizeof testo, "%g", valore);
        throw ConversionError(std::string("Importo fuori dai limiti: ") + testo);
    }
    m_unita = std::llround(unita);
}

Importo Importo::DelDocumento(double valore, const Date &dataDocumento) {
    return Importo(valore, DecimaliDocumento(dataDocumento));
}

std::optional<Importo> Importo::Leggi(const std::string &testo, int decimali) {
    const std::optional<double> valore = parseNumber(testo);
    if (!valore || !Rappresentabile(*valore * static_cast<double>(kPotenze[Limita(decimali)]))) return std::nullopt;
    return Importo(*valore, decimali);
}

bool Importo::NeiDecimali(double valore, int decimali) {
    return Arrotonda(6, valore) == Arrotonda(Limita(decimali), valore);
}

double Importo::Valore() const {
    // Read back through Arrotonda, so the float is the nearest one to the decimal number.
    return Arrotonda(m_decimali, static_cast<double>(m_unita) / static_cast<double>(kPotenze[m_decimali]));
}

double Importo::Tolleranza() const { return 1.0 / static_cast<double>(kPotenze[m_decimali]); }

long long Importo::UnitaA(int decimali) const { return m_unita * kPotenze[decimali - m_decimali]; }

Importo Importo::operator+(const Importo &altro) const {
    const int d = std::max(m_decimali, altro.m_decimali);
    return Importo(UnitaA(d) + altro.UnitaA(d), d, true);
}

Importo Importo::operator-(const Importo &altro) const {
    const int d = std::max(m_decimali, altro.m_decimali);
    return Importo(UnitaA(d) - altro.UnitaA(d), d, true);
}

Importo Importo::operator-() const { return Importo(-m_unita, m_decimali, true); }

bool Importo::operator==(const Importo &altro) const {
    const int d = std::max(m_decimali, altro.m_decimali);
    return UnitaA(d) == altro.UnitaA(d);
}

bool Importo::UgualeA(double memorizzato) const {
    return std::fabs(Arrotonda(5, Valore() - memorizzato)) < Tolleranza();
}

std::strong_ordering Importo::operator<=>(const Importo &altro) const {
    const int d = std::max(m_decimali, altro.m_decimali);
    return UnitaA(d) <=> altro.UnitaA(d);
}

std::string Importo::Italiano() const { return formatAmount(Valore(), m_decimali); }

} // namespace bpx
