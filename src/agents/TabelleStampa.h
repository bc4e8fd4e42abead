// The working tables of the three letter windows under TempDir + "TMP/STAMPE": their layouts, and their
// preparation through the free-table rule, always from a fresh layout.
#pragma once
#include "platform/tables/Table.h"

#include <optional>
#include <string>

namespace bpx {

// TempDir + "TMP/STAMPE/" + nome (the folder of each working table is named after it).
std::string CartellaStampe(const std::string &tempDir, const std::string &nome);

tables::TableDef StrutturaLettRap();
tables::TableDef StrutturaFornEna();
tables::TableDef StrutturaStRitAc();
tables::TableDef StrutturaLisFor();

// The amounts among the fields of STRITAC.DB (the others are dates, rates and texts): shown, copied
// and typed as amounts of the letters.
bool ImportoDellaSituazione(const std::string &campo);

// Free-table rule; a free table (or a numbered copy left by an earlier run) is deleted, then the table
// is created with def (folder first) and opened. Returns the rule's answer.
std::string PreparaTabellaLavoro(tables::Table &tabella, const tables::TableDef &def);

// Year of the agents' and Enasarco lists: a whole number that makes a date; otherwise nullopt, after
// the warning "Attenzione: Anno impostato non valido impossibile continuare".
std::optional<int> LeggiAnno(const std::string &testo);

} // namespace bpx
