// A query of the query tool is a list of definition rows (INTTMP.DB): one per field of the queried table,
// then the rows that joined tables, locks, side-by-side blocks and chains add. This header holds the row
// kinds, the layouts of the tool's working and store tables, and the Raggruppa code of an answer column
// (five decimal digits: descending, sort position, totalled, digit grouping).
#pragma once
#include "platform/tables/Table.h"

#include <memory>
#include <string>
#include <vector>

namespace bpx::query {

// The row kind kept in Mostra.
enum class TipoRiga {
    CampoNascosto = 0,       // field, not shown
    CampoMostrato = 1,       // field, shown
    Catena = 4,              // "QUERY SUCCESSIVA" / "QUERY PRECEDENTE"
    CampoGrigio = 5,         // shown (drawn in grey)
    CampoComune = 6,         // common field of a side-by-side query, shown
    Blocco = 7,              // "QUERY BLOCCATA": lock or end of a side-by-side block
    Collegamento = 8,        // join pair of an added table
    TabellaAggiunta = 9      // header of an added table
};

inline constexpr const char *kQuerySuccessiva = "QUERY SUCCESSIVA";
inline constexpr const char *kQueryPrecedente = "QUERY PRECEDENTE";
inline constexpr const char *kQueryBloccata = "QUERY BLOCCATA";

struct RigaDefinizione {
    int numero = 0;
    std::string nome;
    int mostra = 0;
    std::string condizione;

    bool operator==(const RigaDefinizione &) const = default;
    // Kinds 0, 1, 5 and 6: the rows of fields, the only ones the editing keys work on.
    bool campo() const { return mostra == 0 || mostra == 1 || mostra == 5 || mostra == 6; }
    bool mostrato() const { return mostra == 1 || mostra == 5 || mostra == 6; }
    bool tipo(TipoRiga t) const { return mostra == static_cast<int>(t); }
};

using Definizione = std::vector<RigaDefinizione>;

// Layouts of the tables.
tables::TableDef DefinizioneIntTmp();     // INTTMP.DB: Numero, Nome, Mostra, Condizione; primary Numero
tables::TableDef DefinizioneAspRTmp();    // ASPRTMP.DB: the look of an answer
tables::TableDef DefinizioneRecTmp();     // RECTMP.DB: NomeCampo, Dato
tables::TableDef DefinizioneStoInt();     // STOINT.DB: Codice1, Codice2 and the four columns of INTTMP
tables::TableDef DefinizioneStoAsp();     // STOASP.DB: Codice1, Codice2 and the look columns

// Takes a working table of the tool through the free-table rule and opens it exclusively, creating it
// (and its folder) unless it was there; a numbered copy when the name is busy.
std::unique_ptr<tables::Table> PrendiTabellaLavoro(const std::string &dir, const char *file, const tables::TableDef &def);

// Reads every row of a definition table in Numero order (the cursor is left on the first row).
Definizione LeggiDefinizione(tables::Table &tabella);
// Replaces the rows of an open definition table by the given ones.
void ScriviDefinizione(tables::Table &tabella, const Definizione &righe);
// One row per field of the table, in field order, all shown and without conditions.
Definizione DefinizioneDaCampi(const std::vector<tables::FieldDef> &campi);
// Creates a definition table under the cursor's current name (its folder too).
void CreaTabIntTmp(tables::Table &tabella);
// Fills an open definition table with the rows of the fields of a table.
void RiempiTabIntTmp(tables::Table &tabella, const std::vector<tables::FieldDef> &campi);

// Field types as the query tool sorts them.
bool TipoNumerico(tables::FieldType tipo);    // smallint, integer, word, float
bool TipoData(tables::FieldType tipo);        // date, time, date-time
bool TipoVirgolaMobile(tables::FieldType tipo);

// The Raggruppa code of an answer column, read after padding it to five digits d1..d5.
struct Raggruppa {
    static bool Discendente(int codice) { return codice > 9999; }
    static int PosizioneOrdinamento(int codice) { return (codice / 100) % 100; }
    static bool Totalizzato(int codice) { return (codice / 10) % 10 == 1; }
    static int Raggruppamento(int codice) { return codice % 10; }
    static int ConRaggruppamento(int codice, int cifra) { return codice - codice % 10 + cifra; }
    static int ConTotale(int codice) { return codice - ((codice / 10) % 10) * 10 + 10; }
};

// The display of a float under a digit grouping: 1 "%.2n", 2 "%.0n" (blank for 0); 0 the plain text.
std::string TestoRaggruppato(double valore, int raggruppamento);

} // namespace bpx::query
