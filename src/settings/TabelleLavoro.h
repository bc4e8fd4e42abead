// Working tables that windows build under the temporary or working folder, shared by users and windows
// through the free-table rule: an existing table is taken exclusively and emptied, or replaced by a
// numbered copy of its own (INTTMP.DB -> INTTM01.DB) that the window deletes when it closes.
#pragma once
#include "platform/tables/Table.h"

#include <string>

namespace bpx {

inline constexpr const char *kNonEsiste = "Non Esiste";
inline constexpr const char *kEsisteLibera = "Esiste Libera";
inline constexpr const char *kEsisteOccupata = "Esiste Occupata";

// The free-table rule. The table comes back closed but reserved (Table::reserve), possibly pointed at
// another file name (a numbered copy, emptied when it already existed); the caller creates it unless
// the answer is "Esiste Libera", and its own open takes the reservation over. A name someone else is
// creating at that moment counts as busy. RilasciaTabella (or close) gives the table back.
// Contenuto::Conserva keeps what a free table under its name holds (a list a window shows again when it
// opens); a numbered copy is always emptied.
enum class Contenuto { Svuota, Conserva };
std::string VerificaTabellaLibera(tables::Table &tabella, Contenuto contenuto = Contenuto::Svuota);
std::string ProssimoNomeTemporaneo(const std::string &nomeFile);
void RilasciaTabella(tables::Table &tabella, const std::string &nomeBase);

} // namespace bpx
