/*
 * Window for the agents' yearly letters: it adds three commands to the yearly list window, shows
 * the ElencoRappresentanti table in a grid and prints through EseguiStampa. Generating and
 * printing freeze the grid so that its model lets go of the table while the list is rebuilt or its
 * cursor moves; a row added by hand reloads the grid afterwards.
 */
#include "agents/RappresForm.h"

#include "agents/DialoghiNuovaRiga.h"
#include "agents/FinestreStampe.h"
#include "agents/GrigliaStampe.h"
#include "agents/ProceduraStampa.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

namespace bpx {

TRappresForm::TRappresForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : FinestraElencoAnnuale(owner, dataModule, orologio, "Lettera riepilogativa Rappresentanti", "dei rappresentanti",
                            static_cast<int>(TDataModuleBrinaPX::Situazione::Rappres)),
      m_elenco(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("RappresForm");
    aggiungiComando("ButtonGeneraElenco", "&Genera Elenco", [this] { ButtonGeneraElencoClick(); });
    aggiungiComando("ButtonNuovo", "&Nuovo", [this] { ButtonNuovoClick(); });
    aggiungiComando("ButtonStampa", "&Stampa", [this] { ButtonStampaClick(); });
    completa(m_elenco.Tabella(), "DBGridLettRap");
    impostaGriglia();
}

TRappresForm::~TRappresForm() = default;

void TRappresForm::impostaGriglia() {
    // Amount columns print with two decimals; "RagSoc" is 40 characters wide.
    m_griglia->impostaColonne({{"CodiceFornitore", "Fornitore"},
                               {"RagSoc", "", 40},
                               {"ImponibileIRPEF", "", 0, true},
                               {"ImportoRitenuta", "", 0, true},
                               {"CodiceTributo", "Tributo"}});
}

void TRappresForm::ButtonGeneraElencoClick() {
    {
        // The inner scope unfreezes the grid before the columns are set again.
        const GrigliaCongelata congelata(m_griglia);
        m_elenco.GeneraElenco(anno());
    }
    impostaGriglia();
}

void TRappresForm::ButtonNuovoClick() {
    if (!m_elenco.Tabella().isOpen()) return;
    TNew1Form dialogo(this, store().GetDitta());
    // Only a dialog accepted with result 1 adds a row.
    if (dialogo.exec() != 1) return;
    InserisciRigaNuova([&] { m_elenco.NuovaRiga(dialogo.Riga()); });
    m_griglia->ricarica();
}

void TRappresForm::ButtonStampaClick() {
    tables::Table &t = m_elenco.Tabella();
    if (!t.isOpen()) return;
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = store().GetV("StLettRapLST");
    lavoro.tabella = &t;
    // The year is captured at the click, so every letter prints the year chosen then.
    lavoro.variabili = [this, anno = anno()] { return m_elenco.Variabili(anno); };
    lavoro.campi = [this] { return m_elenco.Campi(); };
    // A change of CodiceFornitore between rows starts a new letter.
    lavoro.chiave = [&t] { return t.fieldByName("CodiceFornitore").asString(); };
    lavoro.orologio = m_orologio;
    // The grid stays frozen until this method returns, on any path, including an exception from
    // printing.
    const GrigliaCongelata congelata(m_griglia);
    EseguiStampa(lavoro);
}

} // namespace bpx
