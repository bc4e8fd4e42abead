// The free-table rule shared by every window that builds a working table, the numbering of the copies
// it falls back on when the table is busy, and their removal when the window closes.
// The only guard between users is the exclusive open: a table held open anywhere cannot be taken.
#include "settings/TabelleLavoro.h"

#include "common/Paths.h"

#include <cctype>
#include <cstdio>
#include <exception>

namespace bpx {

namespace {

std::string senzaEstensione(const std::string &nome) {
    std::string s = upper(nome);
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".DB") == 0) s.erase(s.size() - 3);
    return s;
}

// Takes the table exclusively and empties it (unless told to keep it); it stays reserved for the
// caller, closed.
bool PrendiEdSvuota(tables::Table &tabella, bool svuota = true) {
    try {
        tabella.close();
        if (!tabella.reserve()) return false;
        if (svuota) tabella.emptyTable();
        return true;
    } catch (const std::exception &) {
        tabella.close();
        return false;
    }
}

// Reserves the name of a table not yet on disk, for the caller to create; false when someone else is
// making a table of that name right now. A folder still to be made holds nothing to reserve.
bool PrendiNome(tables::Table &tabella) {
    try {
        return tabella.reserve();
    } catch (const std::exception &) {
        return true;
    }
}

} // namespace

std::string VerificaTabellaLibera(tables::Table &tabella, Contenuto contenuto) {
    tabella.close();
    const bool esiste = tables::Table::exists(tabella.directory(), tabella.fileName());
    if (!esiste && PrendiNome(tabella)) return kNonEsiste;

    // Only the first attempt decides the answer: a caller told "Esiste Occupata" knows it is working on
    // a numbered copy, whether that copy was found free or must still be created. The table comes back
    // reserved, so the next caller, even at once, moves on to another copy.
    const bool libera = esiste && PrendiEdSvuota(tabella, contenuto == Contenuto::Svuota);
    if (!libera) {
        for (;;) {
            tabella.setFileName(ProssimoNomeTemporaneo(tabella.fileName()));
            if (!tables::Table::exists(tabella.directory(), tabella.fileName())) {
                if (PrendiNome(tabella)) break;
                continue;
            }
            if (PrendiEdSvuota(tabella)) break;
        }
    }
    return libera ? kEsisteLibera : kEsisteOccupata;
}

std::string ProssimoNomeTemporaneo(const std::string &nomeFile) {
    std::string s = senzaEstensione(nomeFile);
    const bool numerato = s.size() >= 2 && std::isdigit(static_cast<unsigned char>(s[s.size() - 2])) &&
                          std::isdigit(static_cast<unsigned char>(s[s.size() - 1]));
    if (numerato) {
        const int n = std::stoi(s.substr(s.size() - 2));
        char cifre[16];
        std::snprintf(cifre, sizeof cifre, "%02d", n + 1);
        s = s.substr(0, s.size() - 2) + cifre;
    } else {
        s = s.substr(0, 5) + "01";
    }
    return s + ".DB";
}

void RilasciaTabella(tables::Table &tabella, const std::string &nomeBase) {
    tabella.close();
    if (senzaEstensione(tabella.fileName()) == senzaEstensione(nomeBase)) return;
    if (tables::Table::exists(tabella.directory(), tabella.fileName())) tabella.deleteTable();
}

} // namespace bpx
