// The answer of a query (the window's TabRispTmp): an SQL text kept as lines, the folder its table
// names are read against, and, once opened, every row of the answer in memory with the display look of
// each column (width in characters, visible, grid position). The query tool never writes through it.
#pragma once
#include "platform/tables/Table.h"

#include <string>
#include <vector>

namespace bpx::query {

struct VistaColonna {
    int dim = 0;          // display width in characters
    bool visibile = true;
    int pos = 0;          // position in the grid
    std::string etichetta;
};

// The name a column takes in the answer: as given, or, when an earlier column has it (two tables'
// Descrizione), with "_1", "_2" ... added, so that the grid, the record view and every copy of the
// answer into a table tell the columns apart by the same names.
std::string NomeDistinto(const std::string &nome, const std::vector<std::string> &presenti);
// A number of the answer as text: at most 15 significant digits; an amount with its decimals.
std::string TestoNumero(double valore, tables::FieldType tipo);
// A memo text in lines of at most `massimo` characters: a line ends at a line break (dropped), at the
// blank before a word that would not fit (dropped), or hard at `massimo` characters. The record view,
// the text export and the text print wrap memos this way.
std::vector<std::string> AndareACapo(const std::string &testo, int massimo);

// A value in its Italian display form (booleans "True" / "False", dates "dd/MM/yyyy", empty for none).
std::string TestoValore(const tables::Value &v, tables::FieldType tipo);
// A whole or floating value as a number; 0 for anything else.
double NumeroValore(const tables::Value &v);

class RispostaQuery {
public:
    std::string database;             // folder of the answer's table names
    std::vector<std::string> sql;     // the statement, one line each

    std::string testoSql() const;
    void Apri();                      // throws TableError with the engine's message
    void Chiudi();
    bool aperta() const { return m_aperta; }

    int numeroColonne() const { return static_cast<int>(m_colonne.size()); }
    int numeroRighe() const { return static_cast<int>(m_righe.size()); }
    const std::string &nomeColonna(int c) const { return m_colonne[static_cast<size_t>(c)]; }
    tables::FieldType tipoColonna(int c) const { return m_tipi[static_cast<size_t>(c)]; }
    int colonna(const std::string &nome) const;          // -1 when the answer has no such column
    const tables::Value &valore(int riga, int c) const { return m_righe[static_cast<size_t>(riga)][static_cast<size_t>(c)]; }
    std::string testo(int riga, int c) const;           // Italian display text
    double numero(int riga, int c) const;

    // Field definitions for a table holding a copy of the answer: the columns' types, texts as long as
    // their longest value (beyond 255 characters, memo).
    std::vector<tables::FieldDef> Campi() const;
    // Appends every row, field by field by position, to an open table whose first fields match.
    void CopiaIn(tables::Table &destinazione) const;

    const std::vector<std::vector<tables::Value>> &righe() const { return m_righe; }
    // The visible columns in grid order, and the label a column is shown with (its name when it has none).
    std::vector<int> ColonneVisibili() const;
    std::string etichetta(int c) const;

    std::vector<VistaColonna> &viste() { return m_viste; }
    const std::vector<VistaColonna> &viste() const { return m_viste; }
    int rigaCorrente = 0;

private:
    bool m_aperta = false;
    std::vector<std::string> m_colonne;
    std::vector<tables::FieldType> m_tipi;
    std::vector<std::vector<tables::Value>> m_righe;
    std::vector<VistaColonna> m_viste;
};

} // namespace bpx::query
