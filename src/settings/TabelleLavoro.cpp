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

// Takes the table exclusively and empties it; the table is closed again on every path.
bool PrendiEdSvuota(tables::Table &tabella) {
    try {
        tabella.close();
        tabella.open(true);
        tabella.emptyTable();
        tabella.close();
        return true;
    } catch (const std::exception &) {
        tabella.close();
        return false;
    }
}

} // namespace

std::string VerificaTabellaLibera(tables::Table &tabella) {
    if (!tables::Table::exists(tabella.directory(), tabella.fileName())) return kNonEsiste;

    // Only the first attempt decides the answer: a caller told "Esiste Occupata" knows it is working on
    // a numbered copy, whether that copy was found free or must still be created.
    const bool libera = PrendiEdSvuota(tabella);
    if (!libera) {
        for (;;) {
            tabella.setFileName(ProssimoNomeTemporaneo(tabella.fileName()));
            if (!tables::Table::exists(tabella.directory(), tabella.fileName())) break;
            if (PrendiEdSvuota(tabella)) break;
        }
    }
    tabella.close();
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
