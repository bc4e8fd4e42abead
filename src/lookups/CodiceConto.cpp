// The account code and the normalisation of a typed code: split the typed text into group, account and
// sub-account, fill each segment, then ask the chart how much of the code exists. Characters are counted
// as characters, not bytes: an accented letter takes one place like any other, and a code holding one is
// still cut at 2, 5 and 11.
#include "lookups/CodiceConto.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <QString>

#include <algorithm>

namespace bpx {

namespace {

bool soloCifre(const QString &s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QChar('0') || c > QChar('9')) return false;
    return true;
}

bool separatore(QChar c) { return c == QChar(' ') || c == QChar('.'); }

// Reads up to width characters from pos, stopping before a separator or the end.
QString leggiSegmento(const QString &testo, int &pos, int larghezza) {
    QString seg;
    while (pos < testo.size() && seg.size() < larghezza && !separatore(testo[pos])) seg += testo[pos++];
    return seg;
}

} // namespace

std::string RiempiSegmento(const std::string &segmento, int larghezza) {
    QString s = QString::fromStdString(segmento);
    if (s.isEmpty() || s.size() >= larghezza) return segmento;
    if (soloCifre(s)) return QString(s).rightJustified(larghezza, QChar('0')).toStdString();
    return QString(s).leftJustified(larghezza, QChar('_')).toStdString();
}

SegmentiConto DividiCodiceConto(const std::string &codice) {
    const QString testo = QString::fromStdString(codice).left(13);
    int pos = 0;
    SegmentiConto s;
    s.mastro = leggiSegmento(testo, pos, LarghezzaMastro).toStdString();
    if (pos < testo.size() && separatore(testo[pos])) ++pos;
    s.conto = leggiSegmento(testo, pos, LarghezzaConto).toStdString();
    if (pos < testo.size() && separatore(testo[pos])) ++pos;
    s.sottoconto = leggiSegmento(testo, pos, LarghezzaSottoconto).toStdString();
    return s;
}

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
    if (t.size() != LarghezzaMastro && t.size() != LarghezzaMastro + LarghezzaConto &&
        t.size() != LunghezzaCodiceSottoconto)
        return std::nullopt;
    for (QChar c : t)
        if (c.isSpace() || c == QChar('.') || c == QChar('*')) return std::nullopt;
    return ComeScritto(testo);
}

CodiceConto CodiceConto::ComeScritto(const std::string &testo) {
    const QString t = QString::fromStdString(testo);
    CodiceConto codice(t.left(LarghezzaMastro).toStdString(), t.mid(LarghezzaMastro, LarghezzaConto).toStdString(),
                       t.mid(LarghezzaMastro + LarghezzaConto).toStdString());
    // A text that is not UTF-8 would not come back from QString as it was: it is cut by bytes instead.
    if (codice.Testo() != testo)
        codice = CodiceConto(testo.substr(0, LarghezzaMastro), testo.substr(std::min<size_t>(testo.size(), LarghezzaMastro), LarghezzaConto),
                             testo.substr(std::min<size_t>(testo.size(), LarghezzaMastro + LarghezzaConto)));
    return codice;
}

std::optional<LivelloConto> CodiceConto::Livello() const {
    if (!m_sottoconto.empty()) return LivelloConto::Sottoconto;
    if (!m_conto.empty()) return LivelloConto::Conto;
    if (!m_mastro.empty()) return LivelloConto::Mastro;
    return std::nullopt;
}

std::string ContoNormalizzato::Testo() const {
    std::string testo = codice.Testo();
    if (!mancante) return testo;
    switch (*mancante) {
    case LivelloConto::Mastro: return testo + std::string(LarghezzaMastro, '*');
    case LivelloConto::Conto: return testo + std::string(LarghezzaConto, '*');
    // The asterisks of the sub-account follow an account, never a bare group.
    case LivelloConto::Sottoconto:
        return codice.Conto().empty() ? testo : testo + std::string(LarghezzaSottoconto, '*');
    }
    return testo;
}

ContoNormalizzato CodiceConto::Normalizza(const std::string &lavoroDir, const std::string &digitato) {
    const SegmentiConto seg = DividiCodiceConto(digitato);
    const std::string mastro = RiempiSegmento(seg.mastro, LarghezzaMastro);
    const std::string conto = RiempiSegmento(seg.conto, LarghezzaConto);
    const std::string sottoconto = RiempiSegmento(seg.sottoconto, LarghezzaSottoconto);
    ContoNormalizzato esito;

    tables::Table pconti(joinPath(lavoroDir, "PCONTI"), "PCONTI.DB");
    pconti.open();
    const CodiceConto chiave(mastro, conto, sottoconto);
    if (pconti.findKey({chiave.Testo()})) {
        const std::optional<LivelloConto> livello = LivelloDaTipo(pconti.fieldByName("Tipo").asInteger());
        if (livello == LivelloConto::Sottoconto) {
            esito.codice = chiave;
            esito.descrizione = pconti.fieldByName("Descrizione").asString();
            return esito;
        }
        if (livello == LivelloConto::Conto) {
            esito.codice = CodiceConto(mastro, conto);
            esito.mancante = LivelloConto::Sottoconto;
        } else if (livello == LivelloConto::Mastro) {
            esito.codice = CodiceConto(mastro);
            esito.mancante = LivelloConto::Conto;
        } else {
            // A record of no known level: the code stays as filled (a sub-account only after an account).
            esito.codice = CodiceConto(mastro, conto, conto.empty() ? std::string() : sottoconto);
        }
    } else if (pconti.findKey({mastro})) {
        if (pconti.findKey({mastro + conto})) {
            esito.codice = CodiceConto(mastro, conto);
            esito.mancante = LivelloConto::Sottoconto;
        } else {
            esito.codice = CodiceConto(mastro);
            esito.mancante = LivelloConto::Conto;
        }
    } else {
        esito.mancante = LivelloConto::Mastro;
    }
    pconti.close();
    return esito;
}

} // namespace bpx
