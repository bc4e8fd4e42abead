// The summary of a batch posting read back from the tables and the company database.
#include "host/RiepilogoContabilizzazione.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "posting/ContabilizzaFattura.h"

#include <cmath>

namespace bpx::host {

// Opened on the CodiceInterno index, so last() lands on the highest code. The value is read as a
// float and rounded, so a stored 57.0 gives 57. The empty check comes first and returns 0 without
// moving the cursor.
long long CodiceMassimo(TDataModuleBrinaPX &dm) {
    tables::Table t(dm.CartellaPNota, "PNOTA.DB");
    t.setIndexName("CodiceInterno");
    t.open();
    if (t.isEmpty()) return 0;
    t.last();
    return std::llround(t.fieldByName("CodiceInterno").asFloat());
}


// Returns all zeros when the analysis left no list file. Every row counts as listed. A row with a
// non-blank status counts as refused and skips the query. Otherwise one COUNT on the line, date
// and number decides whether it is posted; for purchases the supplier is matched too, and only
// rows with REGISTRATO '1' count. Three rows, one refused and one found, give 3, 1, 1.
ListaAnalizzata LeggiListaAnalizzata(Ditta &ditta, const ParametriContabilizzazione &parametri) {
    ListaAnalizzata esito;
    tables::Table lista(joinPath(ditta.Store().GetV("TempDir"), lista_fatture::Cartella(parametri.Acquisti)),
                        lista_fatture::NomeFile(parametri.Acquisti));
    if (!lista.exists()) return esito;
    lista.open();
    firebird::Query q(ditta.Store().IBDatabase1(), ditta.Store().IBTransaction1());
    q.setSql(std::string("SELECT COUNT(*) FROM ") + (parametri.Acquisti ? "FATTURECAR" : "FATTURE") +
             " WHERE LINEA = :LINEA AND DATADOCUMENTO = :DATA AND NDOCUMENTO = :NUMERO AND REGISTRATO = '1'" +
             (parametri.Acquisti ? " AND CODICEFORNITORE = :PERSONA" : ""));
    for (; !lista.eof(); lista.next()) {
        ++esito.elencate;
        if (!trim(lista.fieldByName(lista_fatture::kStatus).asString()).empty()) {
            ++esito.rifiutate;
            continue;
        }
        q.setParam("LINEA", parametri.Linea);
        q.setParam("DATA", lista.fieldByName(lista_fatture::kDataDocumento).asDate());
        q.setParam("NUMERO", lista.fieldByName(lista_fatture::kNDocumento).asString());
        if (parametri.Acquisti) q.setParam("PERSONA", lista.fieldByName(lista_fatture::kCodicePersona).asString());
        firebird::QueryGuard lettura(q);
        if (!q.eof() && q.field(0).asInteger() > 0) ++esito.registrate;
    }
    return esito;
}

// Headers run from primoCodice up to 1e15 in CodiceInterno order. Passing the code that follows a
// CodiceMassimo taken before the posting therefore counts only the entries written since. For each
// header, the lines are ranged on that one code and counted. The separate saldo handle on the same
// file goes to DeterminaSquadratura, and a non-null result lists the code as unbalanced.
RegistrazioniScritte LeggiRegistrazioni(TDataModuleBrinaPX &dm, long long primoCodice) {
    RegistrazioniScritte esito;
    tables::Table testate(dm.CartellaPNota, "PNOTA.DB");
    testate.setIndexName("CodiceInterno");
    testate.open();
    tables::Table movimenti(dm.CartellaPNotaMov, "PNOTAMOV.DB");
    movimenti.open();
    tables::Table saldo(dm.CartellaPNotaMov, "PNOTAMOV.DB");
    saldo.open();
    testate.setRange({tables::Value{static_cast<double>(primoCodice)}}, {tables::Value{1e15}});
    for (; !testate.eof(); testate.next()) {
        ++esito.registrazioni;
        const long long codice = std::llround(testate.fieldByName("CodiceInterno").asFloat());
        movimenti.setRange({tables::Value{static_cast<double>(codice)}}, {tables::Value{static_cast<double>(codice)}});
        for (; !movimenti.eof(); movimenti.next()) ++esito.righe;
        if (!DeterminaSquadratura(saldo, codice).Nullo()) esito.squadrate.push_back(codice);
    }
    return esito;
}

} // namespace bpx::host
