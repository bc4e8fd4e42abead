// The instalment calculation. Dates are day numbers; months are stepped by calendar month keeping the
// starting day where the month has it (31/01 + 1 month = 28/02, + 2 months = 31/03). The month-end rule:
// a start date on the last day of its month keeps the instalments on month ends. Amounts are in the
// document's decimals (Importo): every rounding remainder lands on the first instalment, so the amounts
// always add up to the total.
#include "instalments/CalcoloRate.h"

#include "common/Arrotonda.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace bpx {

namespace {

const char *const kMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                             "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

std::string testoErrore(const Pagamento &p, int rata, const std::string &cosa, int giorno, int anno, int mese) {
    std::string t = "Pagamento " + std::to_string(p.Codice);
    if (!p.Descrizione.empty()) t += " \"" + p.Descrizione + "\"";
    t += rata > 0 ? ": impossibile calcolare la scadenza della rata " + std::to_string(rata)
                  : std::string(": impossibile calcolare la decorrenza");
    t += ": il giorno " + cosa + " " + std::to_string(giorno) + " non esiste in ";
    t += (mese >= 1 && mese <= 12 ? std::string(kMesi[mese - 1]) : std::to_string(mese)) + " " + std::to_string(anno);
    return t;
}

Date fineMese(const Date &d) { return Date::fromYmd(d.year(), d.month(), Date::daysInMonth(d.year(), d.month())); }
bool eFineMese(const Date &d) { return d.day() == Date::daysInMonth(d.year(), d.month()); }

void meseSuccessivo(int &anno, int &mese) {
    if (++mese > 12) {
        mese = 1;
        ++anno;
    }
}

int intero(tables::Table &t, const char *campo) {
    return t.hasField(campo) ? static_cast<int>(t.fieldByName(campo).asInteger()) : 0;
}
double numero(tables::Table &t, const char *campo) {
    return t.hasField(campo) ? t.fieldByName(campo).asFloat() : 0;
}

// Digits after the decimal point of a plain decimal text ("." or ","), trailing zeros left out.
int decimaliDopoVirgola(const std::string &decimale) {
    const std::size_t punto = decimale.find_first_of(".,");
    if (punto == std::string::npos) return 0;
    const std::size_t ultima = decimale.find_last_not_of('0');
    return ultima == std::string::npos || ultima <= punto ? 0 : static_cast<int>(ultima - punto);
}

} // namespace

std::optional<int> DecimaliScritti(const std::string &testo) {
    const NumberText n = readNumberText(testo);
    if (!n.ok) return std::nullopt;
    return decimaliDopoVirgola(n.decimal);
}

int DecimaliImporto(double importo) {
    if (!std::isfinite(importo)) return 0;
    char testo[64];
    std::snprintf(testo, sizeof testo, "%.15g", importo);
    const std::string t = testo;
    const std::size_t e = t.find('e');
    if (e == std::string::npos) return decimaliDopoVirgola(t);
    // 1e-05: the mantissa's decimals moved by the exponent.
    const int decimali = decimaliDopoVirgola(t.substr(0, e)) - std::atoi(t.c_str() + e + 1);
    return decimali > 0 ? decimali : 0;
}

ErroreDataRata::ErroreDataRata(const Pagamento &pagamento, int rata, const std::string &cosa, int giorno, int anno,
                               int mese)
    : ConversionError(testoErrore(pagamento, rata, cosa, giorno, anno, mese)), rata(rata) {}

Pagamento LeggiPagamento(tables::Table &t) {
    Pagamento p;
    p.Codice = intero(t, "Codice");
    p.Descrizione = t.hasField("Descrizione") ? t.fieldByName("Descrizione").asString() : std::string();
    p.TipoPagamento = intero(t, "TipoPagamento");
    p.Decorrenza = intero(t, "Decorrenza");
    p.GiornoDecorrenza = intero(t, "GiornoDecorrenza");
    p.NumeroRate = intero(t, "NumeroRate");
    p.ValoreMinimoRata = numero(t, "ValoreMinimoRata");
    p.DiffGGRata1DaDecorr = intero(t, "DiffGGRata1DaDecorr");
    p.IntervalloMesiTraRate = intero(t, "IntervalloMesiTraRate");
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        p.Esclusioni[i].mese = intero(t, ("MeseEscluso" + n).c_str());
        p.Esclusioni[i].tipo = intero(t, ("TipoEsclusione" + n).c_str());
        p.Esclusioni[i].giornoPosticipo = intero(t, ("GiornoPosticipo" + n).c_str());
    }
    p.IvaSuPrimaRata = intero(t, "IvaSuPrimaRata") == 1;
    p.PrimaRataSoloIva = intero(t, "PrimaRataSoloIva") == 1;
    p.ArrotondamentoRateALire = numero(t, "ArrotondamentoRateALire");
    p.RottiSuPrimaRata = intero(t, "RottiSuPrimaRata") == 1;
    p.SpeseBancarie = numero(t, "SpeseBancarie");
    p.RichiedeNContoCorrente = intero(t, "RichiedeNContoCorrente");
    return p;
}

ArchivioPagamenti::ArchivioPagamenti(const std::string &lavoroDir)
    : m_tabella(std::make_unique<tables::Table>(joinPath(lavoroDir, "INITAB/PAGAMENT"), "PAGAMENT.DB")) {
    m_tabella->open();
}

ArchivioPagamenti::~ArchivioPagamenti() = default;

std::optional<Pagamento> ArchivioPagamenti::Cerca(int codice) {
    if (!m_tabella->indexName().empty()) m_tabella->setIndexName("");
    if (!m_tabella->findKey({static_cast<long long>(codice)})) return std::nullopt;
    return LeggiPagamento(*m_tabella);
}

tables::Table &ArchivioPagamenti::Tabella() { return *m_tabella; }

VarianteCalcolo VarianteCalcolo::Per(Chiamante chiamante) {
    VarianteCalcolo v;
    switch (chiamante) {
    case Chiamante::EditorScadenze:
        v.offset150InMesi = true;
        // A minimum without a count: one instalment, as the batch check computes it, so that a schedule
        // generated in the editor is not reported as wrong by the check.
        v.rateConMinimoSenzaNumero = 1;
        v.decorrenzaMemorizzata = DecorrenzaMemorizzata::TranneVuotaO1900;
        break;
    case Chiamante::GenerazioneScadenze:
        v.rateConMinimoSenzaNumero = 0;
        v.decorrenzaMemorizzata = DecorrenzaMemorizzata::DalPrimo1900;
        break;
    case Chiamante::AnalisiScadenze:
        v.esclusioniAltreComeTipo1 = true;
        v.rateConMinimoSenzaNumero = 1;
        v.decorrenzaMemorizzata = DecorrenzaMemorizzata::MaiUsata;
        break;
    }
    return v;
}

CalcoloRate::CalcoloRate(Pagamento pagamento, Chiamante chiamante)
    : CalcoloRate(std::move(pagamento), VarianteCalcolo::Per(chiamante)) {}

CalcoloRate::CalcoloRate(Pagamento pagamento, VarianteCalcolo variante)
    : m_pagamento(std::move(pagamento)), m_variante(variante) {}

Date CalcoloRate::MesiDopo(int mesi, const Date &data) {
    // Each step keeps the starting day where the month has it, which is what a jump of the whole count does.
    return mesi <= 0 ? data : data.addMonths(mesi);
}

Date CalcoloRate::AvanzaDiff(int giorni, const Date &data) const {
    switch (giorni) {
    case 0: return data;
    case 30: return MesiDopo(1, data);
    case 60: return MesiDopo(2, data);
    case 90: return MesiDopo(3, data);
    case 120: return MesiDopo(4, data);
    case 150:
        if (m_variante.offset150InMesi) return MesiDopo(5, data);
        [[fallthrough]];
    default: return data.addDays(giorni);
    }
}

Date CalcoloRate::CalcolaDecorrenzaPagamento(const Date &dataDocumento) const {
    switch (static_cast<TipoDecorrenza>(m_pagamento.Decorrenza)) {
    case TipoDecorrenza::FineMese: return fineMese(dataDocumento);
    case TipoDecorrenza::GiornoDelMese: {
        const int anno = dataDocumento.year(), mese = dataDocumento.month(), giorno = m_pagamento.GiornoDecorrenza;
        if (auto d = Date::tryFromYmd(anno, mese, giorno)) return *d;
        throw ErroreDataRata(m_pagamento, 0, "di decorrenza", giorno, anno, mese);
    }
    default: return dataDocumento;
    }
}

Date CalcoloRate::Decorrenza(const Date &dataDocumento, const Date &memorizzata) const {
    const Date primo1900 = Date::fromYmd(1900, 1, 1);
    using DM = VarianteCalcolo::DecorrenzaMemorizzata;
    switch (m_variante.decorrenzaMemorizzata) {
    case DM::TranneVuotaO1900:
        if (!memorizzata.isEmpty() && memorizzata != primo1900) return memorizzata;
        break;
    case DM::DalPrimo1900:
        if (!memorizzata.isEmpty() && memorizzata >= primo1900) return memorizzata;
        break;
    case DM::MaiUsata: break;
    }
    return CalcolaDecorrenzaPagamento(dataDocumento);
}

int CalcoloRate::CalcolaNumeroRate(const Importo &totaleDaPagare) const {
    const double totale = totaleDaPagare.Valore();
    const double minimo = m_pagamento.ValoreMinimoRata;
    const int numero = m_pagamento.NumeroRate;
    if (minimo == 0) return numero;
    if (numero == 0) return m_variante.rateConMinimoSenzaNumero;
    if (totale / numero >= minimo) return numero;
    // The minimum is taken as a whole amount; one below 1 cannot divide anything, and leaves one instalment.
    const double minimoIntero = Arrotonda(0, minimo);
    if (minimoIntero <= 0) return 1;
    const double n = std::trunc(totale / minimoIntero);
    return n < 1 ? 1 : static_cast<int>(n);
}

Date CalcoloRate::CalcolaDataRata(int k, const Date &decorrenza) const {
    const auto &esclusioni = m_pagamento.Esclusioni;
    auto tipoPosticipo = [&](int tipo) { return tipo == 1 || (tipo != 0 && m_variante.esclusioniAltreComeTipo1); };
    // The posticipo day in the running month; a day the month lacks is the user's term to correct.
    auto posticipo = [&](const EsclusioneMese &e, int anno, int mese) {
        if (auto d = Date::tryFromYmd(anno, mese, e.giornoPosticipo)) return *d;
        throw ErroreDataRata(m_pagamento, k, "di posticipo", e.giornoPosticipo, anno, mese);
    };

    bool regolaFineMese = eFineMese(decorrenza);
    Date p = AvanzaDiff(m_pagamento.DiffGGRata1DaDecorr, decorrenza);
    int anno = p.year(), mese = p.month();
    for (const EsclusioneMese &e : esclusioni) {
        if (e.mese != mese) continue;
        if (e.tipo == 0) {
            // The running month stays: the following entries compare with the month before the move.
            p = MesiDopo(1, p);
        } else if (k == 1) {
            if (tipoPosticipo(e.tipo)) meseSuccessivo(anno, mese);
            p = posticipo(e, anno, mese);
            regolaFineMese = false;
        }
    }
    if (k <= 1) return regolaFineMese ? fineMese(p) : p;

    // Each instalment comes from the unmoved date of the one before: a posticipo day moves only the
    // instalment asked for, a type-0 move is carried into the following ones.
    Date c = p, x = p;
    for (int j = 1; j <= k - 1; ++j) {
        x = MesiDopo(m_pagamento.IntervalloMesiTraRate, c);
        if (regolaFineMese) x = fineMese(x);
        int a = x.year(), m = x.month();
        for (const EsclusioneMese &e : esclusioni) {
            if (e.mese != m) continue;
            if (e.tipo == 0) {
                x = MesiDopo(1, x);
                if (regolaFineMese) {
                    a = x.year();
                    m = x.month();
                    x = fineMese(x);
                }
            } else if (j == k - 1) {
                if (tipoPosticipo(e.tipo)) meseSuccessivo(a, m);
                x = posticipo(e, a, m);
                regolaFineMese = false;
            }
        }
        c = x;
    }
    return x;
}

Importo CalcoloRate::CalcolaImportoRata(int k, int n, const Date &dataDocumento, const Importo &iva,
                                        const Importo &totale) const {
    const bool ivaPrima = m_pagamento.IvaSuPrimaRata, soloIva = m_pagamento.PrimaRataSoloIva;
    const int decimali = DecimaliDocumento(dataDocumento);
    const int condivise = soloIva ? n - 1 : n;
    // No instalment left to share the base (one instalment holding only the VAT): the whole total is on it.
    if (condivise <= 0) return k == 1 ? totale : Importo(0, decimali);
    const Importo base = (ivaPrima || soloIva) ? totale - iva : totale;

    // The share is cut (never rounded up) to the term's unit or, in lire, to the lira; in euro it is
    // rounded to the cent.
    const double unita = m_pagamento.ArrotondamentoRateALire;
    const double quota = base.Valore() / condivise;
    Importo rata;
    if (unita > 0 && m_pagamento.RottiSuPrimaRata)
        rata = Importo(unita * std::trunc(base.Valore() / (unita * condivise)), decimali);
    else if (DocumentoInEuro(dataDocumento))
        rata = Importo(quota, decimali);
    else
        rata = Importo(std::trunc(quota), decimali);
    if (k >= 2) return rata;

    const Importo resto = base - Importo(rata.Valore() * condivise, decimali);
    return soloIva ? iva + resto : ivaPrima ? rata + resto + iva : rata + resto;
}

PianoRate CalcolaPianoRate(const CalcoloRate &calcolo, const Date &dataDocumento, const Date &decorrenzaMemorizzata,
                           const Importo &totaleIva, const Importo &totaleDaPagare) {
    PianoRate piano;
    piano.numeroRate = calcolo.CalcolaNumeroRate(totaleDaPagare);
    if (piano.numeroRate <= 0) return piano;
    try {
        piano.decorrenza = calcolo.Decorrenza(dataDocumento, decorrenzaMemorizzata);
    } catch (const ErroreDataRata &) {
        // Without a start date not even the first instalment exists: say so for it.
        const Pagamento &p = calcolo.pagamento();
        piano.errore = ErroreDataRata(p, 1, "di decorrenza", p.GiornoDecorrenza, dataDocumento.year(),
                                      dataDocumento.month())
                           .what();
        return piano;
    }
    for (int k = 1; k <= piano.numeroRate; ++k) {
        try {
            const Date scadenza = calcolo.CalcolaDataRata(k, piano.decorrenza);
            const Importo importo =
                calcolo.CalcolaImportoRata(k, piano.numeroRate, dataDocumento, totaleIva, totaleDaPagare);
            piano.rate.push_back({k, scadenza, importo});
        } catch (const ErroreDataRata &e) {
            piano.errore = e.what();
            break;
        }
    }
    return piano;
}

} // namespace bpx
