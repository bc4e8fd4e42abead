// Characters are counted as characters, not bytes, as the normalisation counts them: a code holding an
// accented letter is still cut at 2, 5 and 11.
#include "lookups/CodiceConto.h"

#include <QString>

namespace bpx {

std::optional<LivelloConto> LivelloDaTipo(long long tipo) {
    switch (tipo) {
    case 1: return LivelloConto::Mastro;
    case 2: return LivelloConto::Conto;
    case 3: return LivelloConto::Sottoconto;
    default: return std::nullopt;
    }
}

CodiceConto::CodiceConto(std::string mastro, std::string conto, std::string sottoconto)
    : m_mastro(std::move(mastro)), m_conto(std::move(conto)), m_sottoconto(std::move(sottoconto)) {}

std::optional<CodiceConto> CodiceConto::Leggi(const std::string &testo) {
    const QString t = QString::fromStdString(testo);
    constexpr int kFineConto = LarghezzaMastro + LarghezzaConto;
    if (t.size() != LarghezzaMastro && t.size() != kFineConto && t.size() != LunghezzaCodiceSottoconto)
        return std::nullopt;
    for (QChar c : t)
        if (c.isSpace() || c == QChar('.') || c == QChar('*')) return std::nullopt;
    return CodiceConto(t.left(LarghezzaMastro).toStdString(), t.mid(LarghezzaMastro, LarghezzaConto).toStdString(),
                       t.mid(kFineConto).toStdString());
}

std::optional<LivelloConto> CodiceConto::Livello() const {
    if (!m_sottoconto.empty()) return LivelloConto::Sottoconto;
    if (!m_conto.empty()) return LivelloConto::Conto;
    if (!m_mastro.empty()) return LivelloConto::Mastro;
    return std::nullopt;
}

} // namespace bpx
