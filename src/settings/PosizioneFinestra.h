// Window positions in STOPOS1 of the company database, one row per (project, situation, user).
// Restored at the end of a window's initialisation, saved when it closes; an unchanged position writes
// nothing.
#pragma once
#include "platform/firebird/Firebird.h"

#include <cstdint>
#include <optional>

class QWidget;

namespace bpx {

struct Geometria {
    int x = 0, y = 0, larghezza = 0, altezza = 0;
    bool operator==(const Geometria &) const = default;
};

std::optional<Geometria> LeggiPosizione(firebird::Database &db, std::uint32_t utente, int situazione,
                                        int progetto);
// Returns true when a row was written (inserted or changed).
bool ScriviPosizione(firebird::Database &db, std::uint32_t utente, int situazione, int progetto,
                     const Geometria &g);

void RipristinaPosizione(QWidget *finestra, std::uint32_t utente, int situazione, firebird::Database &db,
                         int progetto);
void SalvaPosizione(QWidget *finestra, std::uint32_t utente, int situazione, firebird::Database &db,
                    int progetto);

} // namespace bpx
