// The text layout builder. RIGHET.DB's Descrizione holds a whole line of 137 characters, so that the
// closing "|" of a line cut at the right edge is kept.
#include "query/GenTabStForm.h"

#include "common/Paths.h"
#include "query/DefinizioneQuery.h"
#include "settings/TabelleLavoro.h"

#include <QString>

namespace bpx::query {

using tables::FieldType;
using tables::TableDef;

namespace {

// One TESTATT row per page, keyed by the page number that NuovaPagina assigns from 1 upward.
TableDef DefinizioneTestatt() {
    TableDef d;
    d.fields = {{"NumeroPagina", FieldType::SmallInt, 0, false}};
    d.primaryKey = {"NumeroPagina"};
    return d;
}

// RIGHET is keyed by page and line, so line numbers restart on each page; NumeroRiga is a Float
// filled from the integer counter.
TableDef DefinizioneRighet() {
    TableDef d;
    d.fields = {{"NumeroPagina", FieldType::SmallInt, 0, false},
                {"NumeroRiga", FieldType::Float, 0, false},
                {"TipoRiga", FieldType::SmallInt, 0, false},
                {"Descrizione", FieldType::String, TGenTabStForm::kLarghezzaRiga, false}};
    d.primaryKey = {"NumeroPagina", "NumeroRiga"};
    return d;
}

} // namespace

// With page numbers, two lines of each page are kept for ChiudiPagina: righePerPagina 60 gives
// m_limite 58. Calling NuovaPagina here means page 1 and its headings exist before the first
// AggiungiRiga.
TGenTabStForm::TGenTabStForm(std::array<std::string, 5> intestazioni, bool numeraPagine, const std::string &tempDir,
                             int righePerPagina)
    : m_intestazioni(std::move(intestazioni)), m_numera(numeraPagine),
      m_limite(numeraPagine ? righePerPagina - 2 : righePerPagina) {
    m_testatt = PrendiTabellaLavoro(joinPath(tempDir, "STAMPE\\TEXT\\TESTATT"), "TESTATT.DB", DefinizioneTestatt());
    m_righet = PrendiTabellaLavoro(joinPath(tempDir, "STAMPE\\TEXT\\RIGHET"), "RIGHET.DB", DefinizioneRighet());
    NuovaPagina();
}

TGenTabStForm::~TGenTabStForm() {
    // Each table is released in its own try, so a failure on TESTATT still lets RIGHET go, and no
    // exception leaves the destructor.
    const std::pair<std::unique_ptr<tables::Table> *, const char *> tabelle[] = {{&m_testatt, "TESTATT.DB"},
                                                                                 {&m_righet, "RIGHET.DB"}};
    for (const auto &[t, base] : tabelle) {
        try {
            RilasciaTabella(**t, base);
        } catch (const std::exception &) {
            // a copy left behind is emptied by the next print that takes its name
        }
    }
}

void TGenTabStForm::Scrivi(const std::string &riga) {
    // Counting first makes the first line of a page number 1; text beyond 137 characters is
    // dropped.
    ++m_conteggio;
    m_righet->append();
    m_righet->fieldByName("NumeroPagina").setInteger(m_pagina);
    m_righet->fieldByName("NumeroRiga").setFloat(m_conteggio);
    m_righet->fieldByName("Descrizione").setString(QString::fromStdString(riga).left(kLarghezzaRiga).toStdString());
    m_righet->post();
}

void TGenTabStForm::NuovaPagina() {
    ++m_pagina;
    m_conteggio = 0;
    m_testatt->append();
    m_testatt->fieldByName("NumeroPagina").setInteger(m_pagina);
    m_testatt->post();
    // The five headings count as lines, so a page starts with m_conteggio at 5.
    for (const std::string &r : m_intestazioni) Scrivi(r);
}

void TGenTabStForm::ChiudiPagina() {
    Scrivi(m_intestazioni[4]);
    Scrivi("Pagina N\u00B0 " + std::to_string(m_pagina));
}

void TGenTabStForm::AggiungiRiga(const std::string &riga) {
    if (m_conteggio >= m_limite) {
        if (m_numera && m_conteggio == m_limite) ChiudiPagina();
        NuovaPagina();
    }
    Scrivi(riga);
}

void TGenTabStForm::TerminaUltimaPagina() {
    // Every character of the column line except "|" becomes a space, so "| A | B |" pads the page
    // as "|   |   |" down to m_limite before the footer.
    QString vuota = QString::fromStdString(m_intestazioni[3]);
    for (QChar &c : vuota)
        if (c != '|') c = ' ';
    while (m_conteggio < m_limite) Scrivi(vuota.toStdString());
    if (m_numera) ChiudiPagina();
}

} // namespace bpx::query
