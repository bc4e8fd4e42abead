// The one instalment calculation: from a payment term (a PAGAMENT record), the document date, the total to
// be paid and its VAT, the start date of the payment, the number of instalments and each instalment's due
// date and amount. Pure: it reads the term it was given and writes nothing. The three callers (schedule
// editor, due-date generation, batch instalment check) differ in a few points, chosen by VarianteCalcolo.
#pragma once
#include "common/Date.h"
#include "common/Errors.h"
#include "common/Euro.h"
#include "common/Importo.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx {

namespace tables {
class Table;
}

// The decimals of a number as written (Italian or plain decimal text), trailing zeros left out: "12,50"
// has 1, "12,345" 3; nullopt when the text is no number.
std::optional<int> DecimaliScritti(const std::string &testo);
// The decimals of a stored amount in its shortest form (up to 15 significant digits), so that the noise
// of a binary sum (33.340000000000003) does not count as more decimals.
int DecimaliImporto(double importo);

// How a start date follows from the document date (PAGAMENT.Decorrenza; unknown values act as DataDocumento).
enum class TipoDecorrenza { DataDocumento = 0, FineMese = 1, GiornoDelMese = 2 };

// One excluded month of a term (MeseEscluson, TipoEsclusionen, GiornoPosticipon).
struct EsclusioneMese {
    int mese = 0;              // 1..12; anything else matches no month
    int tipo = 0;              // 0 one month later, 1 posticipo day of the next month, other: of the same month
    int giornoPosticipo = 0;
};

// The fields of a PAGAMENT record that the instalment work reads.
struct Pagamento {
    int Codice = 0;
    std::string Descrizione;
    int TipoPagamento = 0;
    int Decorrenza = 0;
    int GiornoDecorrenza = 0;
    int NumeroRate = 0;
    double ValoreMinimoRata = 0;
    int DiffGGRata1DaDecorr = 0;
    int IntervalloMesiTraRate = 0;
    std::array<EsclusioneMese, 3> Esclusioni{};
    bool IvaSuPrimaRata = false;
    bool PrimaRataSoloIva = false;
    double ArrotondamentoRateALire = 0;
    bool RottiSuPrimaRata = false;
    double SpeseBancarie = 0;
    int RichiedeNContoCorrente = 0;
};

// The current record of an open PAGAMENT table.
Pagamento LeggiPagamento(tables::Table &pagament);

// The payment-terms table of a working folder (INITAB/PAGAMENT/PAGAMENT.DB), opened on its primary index.
class ArchivioPagamenti {
public:
    explicit ArchivioPagamenti(const std::string &lavoroDir);
    ~ArchivioPagamenti();
    // The term with that code; nullopt when there is none.
    std::optional<Pagamento> Cerca(int codice);
    tables::Table &Tabella();

private:
    std::unique_ptr<tables::Table> m_tabella;
};

// Who calculates: the points where the three callers differ.
enum class Chiamante { EditorScadenze, GenerazioneScadenze, AnalisiScadenze };

struct VarianteCalcolo {
    bool offset150InMesi = false;            // AvanzaDiff(150) is five months (editor) or 150 days
    bool esclusioniAltreComeTipo1 = false;   // exclusion types other than 0 and 1 move to the next month
    int rateConMinimoSenzaNumero = 1;        // count when there is a minimum but no NumeroRate
    // Which stored start date wins over the computed one.
    enum class DecorrenzaMemorizzata { MaiUsata, TranneVuotaO1900, DalPrimo1900 } decorrenzaMemorizzata =
        DecorrenzaMemorizzata::MaiUsata;

    static VarianteCalcolo Per(Chiamante chiamante);
};

// A due date that cannot exist (a start or posticipo day beyond the month's end, or 0). The text names the
// payment term, the instalment and the day, so that the user knows which term to correct.
struct ErroreDataRata : ConversionError {
    ErroreDataRata(const Pagamento &pagamento, int rata, const std::string &cosa, int giorno, int anno, int mese);
    int rata;   // 0: the start date
};

class CalcoloRate {
public:
    CalcoloRate(Pagamento pagamento, Chiamante chiamante);
    CalcoloRate(Pagamento pagamento, VarianteCalcolo variante);

    const Pagamento &pagamento() const { return m_pagamento; }
    const VarianteCalcolo &variante() const { return m_variante; }

    static Date MesiDopo(int mesi, const Date &data);
    Date AvanzaDiff(int giorni, const Date &data) const;

    // Start date computed from the document date; throws ErroreDataRata for a day the month lacks.
    Date CalcolaDecorrenzaPagamento(const Date &dataDocumento) const;
    // The start date a caller uses: the stored one when its variant accepts it, else the computed one.
    Date Decorrenza(const Date &dataDocumento, const Date &memorizzata) const;
    int CalcolaNumeroRate(const Importo &totaleDaPagare) const;
    // k counted from 1; throws ErroreDataRata for a posticipo day the month lacks.
    Date CalcolaDataRata(int k, const Date &decorrenza) const;
    // The amount of instalment k of n, in the decimals of the document of that date.
    Importo CalcolaImportoRata(int k, int n, const Date &dataDocumento, const Importo &totaleIva,
                               const Importo &totaleDaPagare) const;

private:
    Pagamento m_pagamento;
    VarianteCalcolo m_variante;
};

struct RataCalcolata {
    int numero = 0;
    Date scadenza;
    Importo importo;
};

// A whole schedule, computed as every caller does: the count once, then date and amount of each instalment.
// A date that cannot exist stops it there: the instalments before stay, and the error text says why.
struct PianoRate {
    Date decorrenza;
    int numeroRate = 0;
    std::vector<RataCalcolata> rate;
    std::optional<std::string> errore;
};
// decorrenzaMemorizzata: the start date stored with the document (empty when none).
PianoRate CalcolaPianoRate(const CalcoloRate &calcolo, const Date &dataDocumento, const Date &decorrenzaMemorizzata,
                           const Importo &totaleIva, const Importo &totaleDaPagare);

} // namespace bpx
