// Deletion checks of the accounts of customers and suppliers: a person may go when it has no account,
// when its account is not in the chart, or when its account has no journal lines (and then the user
// may delete the account too). An account with journal lines keeps the person.
#include "settings/DataModuleBrinaPX.h"

#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabXForm.h"

namespace bpx {

namespace {

struct Lato {
    const char *tabella;          // Firebird table of the persons
    const char *domanda;          // account without journal lines: delete it?
    ui::BoxKind tipoDomanda;
    const char *avviso;           // account with journal lines
};

const Lato kClienti{"CLIENTI",
                    "Attenzione: Il cliente è associato ad un conto senza movimenti. Elimino tale conto?",
                    ui::BoxKind::Confirmation,
                    "Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti"};
const Lato kFornitori{"FORNITO",
                      "Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto?",
                      ui::BoxKind::Information,
                      "Attenzione: Il fornitore non si può eliminare perchè associato ad un conto con movimenti"};

std::string contoDellaPersona(TDataModuleBrinaPX &dm, const Lato &lato, const std::string &codice) {
    if (!dm.EntraNellaColonna(lato.tabella, "CODICE", codice)) return {};   // no such person
    firebird::Query &q = dm.QueryAux1();
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT CONTO FROM ") + lato.tabella);
    q.addLine("WHERE CODICE = :CODICE");
    q.setParam("CODICE", codice);
    q.open();
    std::string conto = q.eof() ? std::string() : trim(q.fieldByName("CONTO").asString());
    q.close();
    return conto;
}

bool verifica(TDataModuleBrinaPX &dm, const Lato &lato, const std::string &codice) {
    const std::string conto = contoDellaPersona(dm, lato, codice);
    if (conto.empty()) return true;

    const std::string lavoro = dm.TabX().GetV("LavoroDir");
    tables::Table pconti(joinPath(lavoro, "PCONTI"), "PCONTI.DB");
    pconti.open();
    if (!pconti.findKey({conto})) return true;

    tables::Table movimenti(joinPath(lavoro, "PNOTA", "PNOTAMOV"), "PNOTAMOV.DB");
    movimenti.open();
    movimenti.setIndexName("Conto");
    movimenti.setRange({conto}, {conto});
    const bool senzaMovimenti = movimenti.isEmpty();
    movimenti.close();

    if (senzaMovimenti) {
        if (ui::messageBox(lato.domanda, lato.tipoDomanda, ui::Buttons::YesNo) == ui::Answer::Yes)
            pconti.deleteRecord();
        return true;
    }
    ui::showWarning(lato.avviso);
    return false;
}

} // namespace

bool TDataModuleBrinaPX::VerificaDelPContiCli(const std::string &codice) {
    return verifica(*this, kClienti, codice);
}

bool TDataModuleBrinaPX::VerificaDelPContiFor(const std::string &codice) {
    return verifica(*this, kFornitori, codice);
}

} // namespace bpx
