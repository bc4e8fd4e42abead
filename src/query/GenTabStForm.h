// The text layout of a print (kinds 1 and 2): ready-made lines of at most 137 characters, paged into
// TESTATT.DB (one row per page) and RIGHET.DB (one row per line, numbered from 1 on each page), both
// working tables under the temporary root taken by the free-table rule. Every page starts with the five
// heading lines; with page numbers the last two lines of a page are the "-" line and "Pagina N° n".
#pragma once
#include "platform/tables/Table.h"

#include <array>
#include <memory>
#include <string>

namespace bpx::query {

class TGenTabStForm {
public:
    static constexpr int kLarghezzaRiga = 137;

    // intestazioni: title, notes, empty line, column line, "-" line.
    TGenTabStForm(std::array<std::string, 5> intestazioni, bool numeraPagine, const std::string &tempDir,
                  int righePerPagina);
    ~TGenTabStForm();   // gives the tables back (a numbered copy is deleted)
    TGenTabStForm(const TGenTabStForm &) = delete;
    TGenTabStForm &operator=(const TGenTabStForm &) = delete;

    void AggiungiRiga(const std::string &riga);
    void TerminaUltimaPagina();

    tables::Table &testatt() { return *m_testatt; }
    tables::Table &righet() { return *m_righet; }
    int pagine() const { return m_pagina; }

private:
    void NuovaPagina();
    void Scrivi(const std::string &riga);
    void ChiudiPagina();

    std::array<std::string, 5> m_intestazioni;
    bool m_numera;
    int m_limite;        // lines of a page before the page number
    int m_conteggio = 0;
    int m_pagina = 0;
    std::unique_ptr<tables::Table> m_testatt, m_righet;
};

} // namespace bpx::query
