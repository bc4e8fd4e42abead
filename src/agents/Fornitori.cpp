// Supplier particulars for the letters: one statement per table, the code always bound.
#include "agents/Fornitori.h"

#include "common/Cp1252.h"
#include "common/Paths.h"
#include "lookups/SpezzaNome.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"

namespace bpx {

// The first definition with the name wins; if there is none, the result is "".
std::string ValoreDi(const Definizioni &definizioni, const std::string &nome) {
    for (const Definizione &d : definizioni)
        if (d.nome == nome) return d.valore;
    return {};
}

AnagraficaFornitore LeggiFornitore(firebird::Database &db, firebird::Transaction &tr, const std::string &codice) {
    AnagraficaFornitore a;
    // When the database is not connected or the code is absent, trovato stays false and every
    // field keeps its default.
    if (!db.connected()) return a;
    firebird::Query q(db, tr);
    q.addLine("SELECT RAGSOC, INFO8, INDIRIZZO, CAP, CITTA, PROVINCIA, CF, PI");
    q.addLine("FROM FORNITO WHERE CODICE = :CODICE");
    // The code is bound as a parameter, so quotes or spaces in it never change the statement.
    q.setParam("CODICE", codice);
    q.open();
    if (q.eof()) return a;
    a.trovato = true;
    // Free-text columns go through accentsToApostrophe; codes, postcodes and tax numbers are
    // copied unchanged.
    a.ragSoc = accentsToApostrophe(q.fieldByName("RAGSOC").asString());
    // A NULL INFO8 leaves info8 empty, and CodiceTributoDellaCausale then returns "".
    if (!q.fieldByName("INFO8").isNull()) a.info8 = q.fieldByName("INFO8").asInteger();
    a.indirizzo = accentsToApostrophe(q.fieldByName("INDIRIZZO").asString());
    a.cap = q.fieldByName("CAP").asString();
    a.citta = accentsToApostrophe(q.fieldByName("CITTA").asString());
    a.provincia = q.fieldByName("PROVINCIA").asString();
    a.cf = q.fieldByName("CF").asString();
    a.pi = q.fieldByName("PI").asString();
    return a;
}

DatiPersonaliFornitore LeggiDatiPersonali(firebird::Database &db, firebird::Transaction &tr,
                                          const std::string &codice) {
    DatiPersonaliFornitore p;
    if (!db.connected()) return p;
    firebird::Query q(db, tr);
    q.addLine("SELECT DATADINASCITA, INDIRIZZODOMFISC, CAPDOMFISC, CITTADOMFISC, CITTADINASCITA,");
    q.addLine("PROVINCIADOMFISC, PROVINCIADINASCITA FROM FORNRA WHERE CODICE = :CODICE");
    q.setParam("CODICE", codice);
    q.open();
    // Without a FORNRA row, trovato stays false and every field is "".
    if (q.eof()) return p;
    p.trovato = true;
    // The birth date is taken as the column's text, not as a Date.
    p.dataDiNascita = q.fieldByName("DATADINASCITA").asString();
    p.indirizzoDomFisc = accentsToApostrophe(q.fieldByName("INDIRIZZODOMFISC").asString());
    p.capDomFisc = q.fieldByName("CAPDOMFISC").asString();
    p.cittaDomFisc = accentsToApostrophe(q.fieldByName("CITTADOMFISC").asString());
    p.cittaDiNascita = accentsToApostrophe(q.fieldByName("CITTADINASCITA").asString());
    p.provinciaFiscale = q.fieldByName("PROVINCIADOMFISC").asString();
    p.provinciaDiNascita = q.fieldByName("PROVINCIADINASCITA").asString();
    return p;
}

std::string CodiceTributoDellaCausale(tables::Table &causali, std::optional<long long> codice) {
    // It returns "" when there is no reason code, when the table is not open, or when the key is
    // missing.
    if (!codice || !causali.isOpen()) return {};
    if (!causali.findKey({tables::Value{*codice}})) return {};
    return causali.fieldByName("CodiceTributo").asString();
}

AnagraficaFornitore AggiungiDestinatario(Definizioni &definizioni, firebird::Database &db, firebird::Transaction &tr,
                                         const std::string &codice, const std::string &ragSoc) {
    // SpezzaNome splits the name into two lines at 32 characters; RagSoc1 carries whatever does
    // not fit on the first.
    const auto [riga1, riga2] = SpezzaNome(ragSoc, 32);
    definizioni.push_back({"RagSoc", riga1});
    definizioni.push_back({"RagSoc1", riga2});
    // The name comes from the caller's table, while the address comes from FORNITO; an unknown
    // code leaves the four address variables "".
    AnagraficaFornitore f = LeggiFornitore(db, tr, codice);
    definizioni.push_back({"Indirizzo", f.indirizzo});
    definizioni.push_back({"Cap", f.cap});
    definizioni.push_back({"Citta", f.citta});
    definizioni.push_back({"Provincia", f.provincia});
    return f;
}

void AggiungiDatiPersonali(Definizioni &definizioni, const DatiPersonaliFornitore &dati) {
    definizioni.push_back({"DataDiNascita", dati.dataDiNascita});
    definizioni.push_back({"IndirizzoDomFisc", dati.indirizzoDomFisc});
    definizioni.push_back({"CapDomFisc", dati.capDomFisc});
    definizioni.push_back({"CittaDomFisc", dati.cittaDomFisc});
    definizioni.push_back({"CittaDiNascita", dati.cittaDiNascita});
    definizioni.push_back({"ProvinciaFiscale", dati.provinciaFiscale});
    definizioni.push_back({"ProvinciaDiNascita", dati.provinciaDiNascita});
}

void AggiungiDatiDitta(Definizioni &definizioni, const std::string &lavoroDir) {
    // campi and nomi are parallel: DITTE's field campi[i] becomes variable nomi[i], e.g. "RagSoc1"
    // becomes "RagSocDitta".
    const char *const campi[] = {"RagSoc1", "Indirizzo", "Cap", "Citta", "Provincia", "CF", "PI"};
    const char *const nomi[] = {"RagSocDitta",    "IndirizzoDitta", "CapDitta", "CittaDitta",
                                "ProvinciaDitta", "CFDitta",        "PIDitta"};
    std::string valori[7];
    tables::Table ditte(joinPath(lavoroDir, "INITAB/DITTE"), "DITTE.DB");
    if (ditte.exists()) {
        ditte.open();
        // Only DITTE's first row is read.
        ditte.first();
        if (!ditte.eof())
            for (int i = 0; i < 7; ++i) valori[i] = ditte.fieldByName(campi[i]).asString();
    }
    // All seven variables are always added, as "" when DITTE.DB is missing or empty.
    for (int i = 0; i < 7; ++i) definizioni.push_back({nomi[i], valori[i]});
}

} // namespace bpx
