// The stored instalment schedule of one document, as the schedule editor builds it before it is shown and
// as the host's instalment queries read it: the document kind from its line, the header read by the
// document ID, the total to be paid and its VAT, and the stored rows of the kind's schedule table numbered
// 1, 2, 3 ... in the table's order (the stored instalment numbers are not used).
#pragma once
#include "common/Date.h"
#include "common/Importo.h"

#include <string>
#include <vector>

namespace bpx {

class TDataModuleBrinaPX;

enum class GenereDocumento { FatturaVendita, FatturaAcquisto, OrdineCliente, OrdineFornitore };

// Where a kind of document lives.
struct TabelleGenere {
    GenereDocumento genere;
    const char *tipoLinea;          // LINEE.TIPO
    const char *testata;            // header table
    const char *persone;            // person table, joined as D
    const char *colonnaPersona;     // person code column of the header
    const char *scadenze;           // schedule table (folder and file under LavoroDir)
    const char *titolo;             // caption prefix of the editor
    bool ordine;
    bool clienti;                   // persons of kind "C"
};
const TabelleGenere &Tabelle(GenereDocumento genere);
// "FCAR", "ORDC", "ORDF"; anything else (and no line at all) is a sales invoice.
GenereDocumento GenereDaTipoLinea(const std::string &tipo);

// The header values the schedule work uses.
struct TestataScadenze {
    bool trovata = false;
    Date dataDocumento;
    std::string numeroDocumento, codicePersona;
    int pagamento = 0;
    Importo totaleDaPagare;         // T, in the document's decimals
    Importo totaleIva;              // V, in the document's decimals
    Date decorrenzaPagamento;       // as stored (empty when null)
    int codiceBanca = 0;
    std::string banca, abi, cab, nContoCorrente;
    std::string linea, tipoDocumento;
    int nsBanca = 0;
    std::string ragSoc, codicePersonaAlternativo;
    int tipoDoc = -1;               // document kind choice: 0 invoice, 1 credit note, -1 none (orders)
    bool euro = true;
    // Decimals of the document's amounts: 2 in euro, 0 in lire.
    int Decimali() const { return euro ? 2 : 0; }
};

// One row of the working table TabScadTmp. The amount is the stored float as it is: a row another program
// stored with more decimals than its document admits is refused by the saving, never rounded unseen.
struct RigaScadenza {
    int NRata = 0;
    Date DataScadenza;
    double Importo = 0;
    int EmessaRichPagamento = 0;
    int Pagato = 0;
    std::string Note;
    int Contabilizzato = 0;
    int CodiceNSBanca = 0;
    double CodiceInterno = 0;       // of the stored row it came from; 0 for a row added in the editor
};

class DocumentoScadenze {
public:
    // Reads the kind, the header and the stored rows; database and table errors reach the caller.
    DocumentoScadenze(TDataModuleBrinaPX &dataModule, const std::string &linea, const std::string &id);

    GenereDocumento genere() const { return m_genere; }
    const TestataScadenze &testata() const { return m_testata; }
    const std::vector<RigaScadenza> &TabScadTmp() const { return m_righe; }
    // Not empty when the ID or the line is longer than its column, so that no document can have it: the
    // document is then unknown (no header, no instalments), and this says which argument is too long.
    const std::string &ArgomentoTroppoLungo() const { return m_argomentoTroppoLungo; }

    // Folder of a kind's schedule table under the working folder.
    static std::string CartellaScadenze(const std::string &lavoroDir, GenereDocumento genere);

private:
    void LeggiTestata(TDataModuleBrinaPX &dataModule, const std::string &id);
    void CaricaRate(const std::string &lavoroDir);

    GenereDocumento m_genere = GenereDocumento::FatturaVendita;
    TestataScadenze m_testata;
    std::vector<RigaScadenza> m_righe;
    std::string m_argomentoTroppoLungo;
};

// The answers of the host's instalment queries, as texts: the due date "dd/MM/yyyy" and the amount in its
// shortest form with up to 15 significant digits and "," ("33,34", "1234,5"); empty when the instalment
// is not there or its value does not read back. The total adds the amounts as those texts read ("0" for
// no instalment).
std::string TestoDataScadenza(const std::vector<RigaScadenza> &righe, int rata);
std::string TestoImportoScadenza(const std::vector<RigaScadenza> &righe, int rata);
std::string TestoImportoTotale(const std::vector<RigaScadenza> &righe);

} // namespace bpx
