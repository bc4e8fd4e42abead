// The saving of an edited schedule: the stored rows of one document in its kind's schedule table are
// replaced by the editor's rows, all in one transaction on the table file, so that a failure or a crash
// at any moment leaves the document with either its old or its new schedule, never part of one.
// A row that came from the table keeps its CodiceInterno and the fields the editor does not write
// (Cin, CodiceIBAN, ...); a new row takes the highest code of the table plus one.
// The saving never undoes what posting decided: when the posting flags of the stored rows are no longer
// those the editor loaded (a bill posted, or a cut-short run taken back, meanwhile), nothing is written.
#pragma once
#include "instalments/DocumentoScadenze.h"

#include <optional>
#include <string>
#include <vector>

namespace bpx {

class AggiornamentoScadenzario {
public:
    AggiornamentoScadenzario(std::string lavoroDir, GenereDocumento genere, TestataScadenze testata);

    // Written with every row: the payment type (only when known), the document kind choice as a number
    // ("0" invoice, "1" credit note, "-1" orders), the alternative customer (only with the setting on).
    std::optional<int> tipoPagamento;
    std::string tipoDoc = "0";
    bool clienteAlternativo = false;

    // A stored row of the document is grouped with others: the schedule may not be replaced.
    bool RateRaggruppate();

    // Replaces the stored rows of the document with `righe` (in their order, NumeroRata = NRata).
    // `caricate` are the rows as the editor loaded them from the table (their codes and posting flags).
    // Returns nullopt when saved, else the message that says why nothing was written.
    std::optional<std::string> Aggiorna(const std::vector<RigaScadenza> &righe,
                                        const std::vector<RigaScadenza> &caricate);

    static const char *const kRateRaggruppate;
    static const char *const kDataNonValida;
    static const char *const kContabilizzazioneCambiata;

private:
    std::string m_lavoroDir;
    GenereDocumento m_genere;
    TestataScadenze m_testata;
};

} // namespace bpx
