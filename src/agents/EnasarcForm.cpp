/*
 * Builds the Enasarco letter window on the shared yearly frame and drives its list. "Genera
 * Elenco" rebuilds FORNENA.DB for the typed year while the grid is frozen, then sets the grid's
 * columns again. "Stampa" checks the list and hands EseguiStampa a job whose callbacks read the
 * table's current row: the letter's variables, the supplier code as key, and whether that row gets
 * a letter. The working table is released through rilascia when the frame closes.
 */
#include "agents/EnasarcForm.h"

#include "agents/GrigliaStampe.h"
#include "agents/ProceduraStampa.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

namespace bpx {

// The situation number tells the frame where the window's position is saved. The list gets its
// company and temporary folders from the TabX values "LavoroDir" and "TempDir".
TEnasarcForm::TEnasarcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : FinestraElencoAnnuale(owner, dataModule, orologio, "Lettera riepilogativa ENASARCO", "del versamento ENASARCO.",
                            static_cast<int>(TDataModuleBrinaPX::Situazione::Enasarc)),
      m_elenco(dataModule.TabX(), dataModule.TabX().GetV("LavoroDir"), dataModule.TabX().GetV("TempDir")) {
    setObjectName("EnasarcForm");
    aggiungiComando("ButtonGeneraElenco", "&Genera Elenco", [this] { ButtonGeneraElencoClick(); });
    aggiungiComando("ButtonStampa", "&Stampa", [this] { ButtonStampaClick(); });
    // completa runs after both commands are added, so "Ch&iudi" comes last in the row and the grid
    // is linked to the list's table.
    completa(m_elenco.Tabella(), "DBGridFornEna");
    // The columns are set only after completa has linked the grid to the table.
    impostaGriglia();
}

TEnasarcForm::~TEnasarcForm() = default;

void TEnasarcForm::impostaGriglia() {
    m_griglia->impostaColonne({{"CodiceFornitore", "Cod.Fornitore", 5},
                               {"RagSoc", "", 33},
                               {"ImportoEnasarco", "Imp.Enasarco", 0, true},
                               {"PercEnasarco", "% Enasarco", 5}});
}

// The grid stays frozen only while the table is rebuilt. The columns are set again afterwards
// because the rebuilt table replaces the one they were set on.
void TEnasarcForm::ButtonGeneraElencoClick() {
    {
        const GrigliaCongelata congelata(m_griglia);
        m_elenco.GeneraElenco(anno());
    }
    impostaGriglia();
}

// The checks run in order: no list yet means a silent return, an empty list gives one message, and
// rows that all lack a positive amount give another.
void TEnasarcForm::ButtonStampaClick() {
    tables::Table &t = m_elenco.Tabella();
    if (!t.isOpen()) return;
    if (t.isEmpty()) {
        ui::showMessage("Nessuna Lettera da Stampare!");
        return;
    }
    if (!m_elenco.HaImporti()) {
        ui::showMessage("Nessuna Lettera con un importo >0!");
        return;
    }
    LavoroStampa lavoro;
    lavoro.finestra = this;
    lavoro.progetto = store().GetV("StFornEnaLST");
    lavoro.tabella = &t;
    // The year is captured as text when the button is clicked, so editing the field during
    // printing does not change the letters.
    lavoro.variabili = [this, anno = anno()] { return m_elenco.Variabili(anno); };
    lavoro.chiave = [&t] { return t.fieldByName("CodiceFornitore").asString(); };
    // Rows whose amount is not above 0 are skipped by the print.
    lavoro.stampaRiga = [this] { return m_elenco.ConImporto(); };
    lavoro.orologio = m_orologio;
    // congelata lives until the method returns, so the grid stays frozen for the whole print.
    const GrigliaCongelata congelata(m_griglia);
    EseguiStampa(lavoro);
}

} // namespace bpx
