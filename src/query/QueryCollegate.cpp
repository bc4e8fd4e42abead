// Linked answers: a side-by-side block may read, in place of a table, the answer of a saved catalogue
// query (with its chain of successive queries). The answer is computed once into
// QUERY\RISPTMP\QCOLLEG\NNNN.DB and reused while the file exists; a computation that fails leaves no
// file behind.
#include "query/FunzQuerForm.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/TabellaLavoroQuery.h"

#include <cmath>
#include <cstdio>

namespace bpx::query {

using tables::Table;
using tables::Value;

namespace {

// The code is rounded to the nearest integer and zero-padded to at least four digits. So 7 gives
// "0007.DB" and 12345 gives "12345.DB".
std::string FileCollegato(double codice) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "%04lld.DB", static_cast<long long>(std::llround(codice)));
    return nome;
}

} // namespace

// Looks the code up in the catalogue table STOQUER.DB. A missing table, an unknown code or any
// exception gives no source.
std::optional<SorgenteQuery> TFunzQuerForm::TabellaCatalogo(double codice) const {
    try {
        Table catalogo(joinPath(m_ambiente.lavoroDir, "ARAQSTO\\STOQUER"), "STOQUER.DB");
        if (!catalogo.exists()) return std::nullopt;
        catalogo.open();
        if (!catalogo.locate("Codice", Value(codice))) return std::nullopt;
        const std::string percorso = trim(catalogo.fieldByName("Percorso").asString());
        // A path containing a colon or starting with a slash is taken as it is. Any other path is
        // joined to the work directory.
        return SorgenteQuery{percorso.find(':') != std::string::npos || (!percorso.empty() && percorso[0] == '/')
                                 ? percorso
                                 : joinPath(m_ambiente.lavoroDir, percorso),
                             trim(catalogo.fieldByName("Tabella").asString())};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool TFunzQuerForm::OttieniUltimaRisposta(double codice, const SorgenteQuery &tabella, RispostaQuery &risposta) {
    const std::string cartella = joinPath(m_ambiente.tabTempDir, kCartellaQCaten);
    // The chain runs in a scratch engine, apart from the window's own. Its definition table, block
    // files and successive answers all live in the kCartellaQCaten folder.
    TabellaLavoroQuery scratch(cartella, "INTTMP.DB", DefinizioneIntTmp());
    TFunzQuerForm motore(m_ambiente, *scratch, tabella);
    motore.cartellaBlocchi = kCartellaQCaten;
    motore.cartellaSuccessive = kCartellaQCaten;
    StoricoQuery storico(m_ambiente.lavoroDir);
    ChiaveQuery chiave{0, codice};
    // Each stage loads its stored definition, runs it, and copies its answer to RSUCCnn.DB, the
    // source of the next stage. The stage's last "QUERY SUCCESSIVA" row gives the next key;
    // without one, the loop ends. An empty definition or a failed run stops the loop with an error
    // message.
    for (int stadio = 0;; ++stadio) {
        const Definizione righe = storico.Righe(chiave);
        ScriviDefinizione(*scratch, righe);
        Esecuzione e;
        e.livello = stadio;
        e.storico = &storico;
        e.chiave = {0, codice};
        e.numeroCatena = static_cast<int>(chiave.codice2);
        e.affiancata = StatoDaRighe(righe).affiancata;
        if (righe.empty() || !motore.EseguiInterrogazione(e)) {
            ui::showError(kErroreCollegata);
            return false;
        }
        char nome[32];
        std::snprintf(nome, sizeof nome, "RSUCC%02d.DB", stadio);
        motore.CopiaRisposta(cartella, nome);
        std::optional<long long> successiva;
        for (auto r = righe.rbegin(); r != righe.rend() && !successiva; ++r)
            if (r->tipo(TipoRiga::Catena) && r->nome == kQuerySuccessiva) successiva = LeggiNumeroCatena(r->condizione);
        if (!successiva) break;
        chiave = ChiaveSuccessiva(static_cast<int>(*successiva));
    }
    // The answer of the last stage run becomes the linked answer.
    risposta = motore.TabRispTmp();
    return true;
}

std::optional<SorgenteQuery> TFunzQuerForm::RispostaCollegata(double codice) {
    const SorgenteQuery collegata{joinPath(m_ambiente.tabTempDir, kCartellaQColleg), FileCollegato(codice)};
    // An existing file is reused as it is, without any check against the catalogue query.
    if (Table::exists(collegata.directory, collegata.file)) return collegata;
    const std::optional<SorgenteQuery> tabella = TabellaCatalogo(codice);
    if (!tabella) return std::nullopt;
    RispostaQuery risposta;
    if (!OttieniUltimaRisposta(codice, *tabella, risposta)) return std::nullopt;
    makeDirectories(collegata.directory);
    Table copia(collegata.directory, collegata.file);
    // A partly written file is closed and deleted before the exception goes on, so a later call
    // computes the answer again.
    try {
        tables::TableDef definizione;
        definizione.fields = risposta.Campi();
        copia.createTable(definizione);
        copia.open(true);
        risposta.CopiaIn(copia);
    } catch (const std::exception &) {
        copia.close();
        if (copia.exists()) copia.deleteTable();
        throw;
    }
    return collegata;
}

// Each joined-table row named "XXXXXXXX.XXX" is a linked answer, with its code in the first four
// characters of its condition. The first one that cannot be parsed, found or computed (exceptions
// included) shows the error and makes the test return false.
bool TFunzQuerForm::TestQueryCollegate() {
    for (const RigaDefinizione &r : LeggiRighe()) {
        if (!r.tipo(TipoRiga::TabellaAggiunta) || r.nome != "XXXXXXXX.XXX") continue;
        const std::optional<double> codice = parseNumber(r.condizione.substr(0, 4));
        bool fatto = false;
        try {
            fatto = codice && RispostaCollegata(*codice).has_value();
        } catch (const std::exception &) {
            fatto = false;
        }
        if (!fatto) {
            ui::showError(kErroreCollegate);
            return false;
        }
    }
    return true;
}

} // namespace bpx::query
