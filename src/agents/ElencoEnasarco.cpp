// FORNENA.DB: the contribution is read as stored on each invoice; the reason's rate is only shown.
#include "agents/ElencoEnasarco.h"

#include "agents/Fornitori.h"
#include "agents/ImportiLettere.h"
#include "agents/TabelleStampa.h"
#include "common/Cp1252.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "lookups/ImportoInLettere.h"
#include "platform/firebird/Firebird.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <cstdio>
#include <utility>

namespace bpx {

namespace {
// The working table's base name; the constructor and Rilascia pass the same name.
constexpr const char *kNomeBase = "FORNENA.DB";
}

// An amount that is null reads "0". Any other amount is written by Importo::Italiano, e.g. 1234,5
// as "1.234,50".
std::string ImportoEnasarcoInCifre(const Importo &importo) { return importo.Nullo() ? "0" : importo.Italiano(); }

std::string ImportoEnasarcoInLettere(const Importo &importo) {
    // 0 or a negative amount gives "", so the letter's parentheses stay empty.
    if (!importo.Positivo()) return {};
    // The cents of the amount as the letter shows it in figures: words and cents then always agree with
    // "1.234,50", and a stored 0,999 reads UNO/00 rather than 0/100.
    const long long centesimi = Importo(importo.Valore(), 2).Unita();
    // Example: 1234,50 gives 123450 cents, so intero is 1234 and the "%02lld" below writes 50 as
    // "50"; 7 cents would be written "07".
    const long long intero = centesimi / 100;
    char cifre[8];
    std::snprintf(cifre, sizeof cifre, "%02lld", centesimi % 100);
    const std::string parole =
        intero > 0 ? upper(ImportoInLettere(static_cast<double>(intero))) : std::string("0");
    return parole + "/" + cifre;
}

ElencoEnasarco::ElencoEnasarco(TTabXForm &store, std::string lavoroDir, std::string tempDir)
    : m_store(store), m_lavoroDir(std::move(lavoroDir)), m_fornEna(CartellaStampe(tempDir, "FORNENA"), kNomeBase) {}

ElencoEnasarco::~ElencoEnasarco() { Rilascia(); }

void ElencoEnasarco::Rilascia() { RilasciaTabella(m_fornEna, kNomeBase); }

bool ElencoEnasarco::GeneraElenco(const std::string &testoAnno) {
    const std::optional<int> anno = LeggiAnno(testoAnno);
    // A year that is not a number returns before the table is reset, so the previous list stays.
    if (!anno) return false;
    PreparaTabellaLavoro(m_fornEna, StrutturaFornEna());

    tables::Table causali(joinPath(m_lavoroDir, "INITAB/CAURITA"), "CAURITA.DB");
    causali.open();
    // With no connected company database no supplier is listed, and the result is true with an
    // empty table.
    if (m_store.IBDatabase1().connected()) {
        firebird::Query q(m_store.IBDatabase1(), m_store.IBTransaction1());
        q.addLine("SELECT CODICE, RAGSOC, INFO8 FROM FORNITO");
        q.addLine("WHERE ESISTERITENUTAACC = 1 AND COALESCE(INFO8, 0) > 0");
        q.addLine("ORDER BY CODICE");
        q.open();
        for (; !q.eof(); q.next()) {
            // A supplier whose reason is not in CAURITA.DB, or whose reason has an Enasarco flag
            // other than 1, is left out.
            if (!causali.findKey({tables::Value{q.fieldByName("INFO8").asInteger()}})) continue;
            if (causali.fieldByName("Enasarco").asInteger() != 1) continue;
            m_fornEna.append();
            m_fornEna.fieldByName("CodiceFornitore").setString(q.fieldByName("CODICE").asString());
            m_fornEna.fieldByName("RagSoc").setString(accentsToApostrophe(q.fieldByName("RAGSOC").asString()));
            // Only the reason's rate is copied; the amount is never computed from it.
            m_fornEna.fieldByName("PercEnasarco").setValue(causali.fieldByName("PercEnasarco").value());
            m_fornEna.post();
        }
    }
    // An empty list returns true without opening FATTRA.DB.
    if (m_fornEna.isEmpty()) return true;

    tables::Table fattRa(joinPath(m_lavoroDir, "FATTRA"), "FATTRA.DB");
    // The "Fornitore" index lets setRange keep only the current supplier's invoices.
    fattRa.setIndexName("Fornitore");
    fattRa.open();
    for (m_fornEna.first(); !m_fornEna.eof(); m_fornEna.next()) {
        const std::string codice = m_fornEna.fieldByName("CodiceFornitore").asString();
        fattRa.setRange({tables::Value{codice}}, {tables::Value{codice}});
        fattRa.first();
        if (fattRa.eof()) continue;   // no invoices at all: the amount stays empty
        // A supplier with invoices but none falling due in the year gets 0 rather than an empty
        // amount.
        Importo somma(0, kDecimaliLettere);
        for (; !fattRa.eof(); fattRa.next()) {
            const Date scadenza = fattRa.fieldByName("ScadenzaEnasarco").asDate();
            // Only the due year counts: with year 2023, an invoice falling due 15/01/2024 is left
            // out, and one with no due date is too.
            if (!scadenza.isEmpty() && scadenza.year() == *anno)
                somma += ImportoDi(fattRa.fieldByName("ImportoEnasarco"));
        }
        m_fornEna.edit();
        ScriviImporto(m_fornEna.fieldByName("ImportoEnasarco"), somma);
        m_fornEna.post();
    }
    // The cursor is left on the first row for the grid.
    m_fornEna.first();
    return true;
}

bool ElencoEnasarco::ConImporto() { return ImportoDi(m_fornEna.fieldByName("ImportoEnasarco")).Positivo(); }

bool ElencoEnasarco::HaImporti() {
    if (!m_fornEna.isOpen()) return false;
    // If the bookmark is not valid, the cursor stays where the scan ended.
    const tables::Bookmark qui = m_fornEna.bookmark();
    bool trovato = false;
    // The scan stops at the first row with a positive amount.
    for (m_fornEna.first(); !m_fornEna.eof() && !trovato; m_fornEna.next()) trovato = ConImporto();
    if (qui.valid()) m_fornEna.gotoBookmark(qui);
    return trovato;
}

// Reads the table's current row, so the caller positions the cursor first.
Definizioni ElencoEnasarco::Variabili(const std::string &anno) {
    Definizioni v;
    const std::string codice = m_fornEna.fieldByName("CodiceFornitore").asString();
    AggiungiDestinatario(v, m_store.IBDatabase1(), m_store.IBTransaction1(), codice,
                         m_fornEna.fieldByName("RagSoc").asString());
    const Importo importo = ImportoDi(m_fornEna.fieldByName("ImportoEnasarco"));
    // The figures and the words come from the same Importo, so "1.234,50" is always paired with
    // ".../50".
    v.push_back({"TestoDichiarazione", "Con la presente dichiariamo di averVi trattenuto nell'anno " + anno +
                                           " l'importo di euro " + ImportoEnasarcoInCifre(importo) + ".= (" +
                                           ImportoEnasarcoInLettere(importo) +
                                           ") quale fondo previdenza Enasarco " +
                                           m_fornEna.fieldByName("PercEnasarco").asString() + "%."});
    v.push_back({"Divisa", "EURO"});
    // The letterhead: the firm's own particulars, as the statements have them.
    AggiungiDatiDitta(v, m_lavoroDir);
    return v;
}

} // namespace bpx
