// The query window: a grid of the queried table's fields where the user says what to show and a
// condition per field, the answer with its look, the record view of one answer row, and the query store
// that brings a query back the next time. The working tables (INTTMP.DB, ASPRTMP.DB, RECTMP.DB) are
// taken through the free-table rule, so a second window on the same temporary root works on numbered
// copies that go when it closes. The engine (FunzQuerForm.h) builds and runs the statement.
#pragma once
#include "query/FunzQuerForm.h"
#include "query/StoricoQuery.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemModel;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;

namespace bpx::query {

class ModelloDefinizione;
class ModelloRisposta;
class ModelloScheda;
class GrigliaQuery;

class TAraQueryForm : public QDialog {
public:
    static constexpr const char *kAggiornareStorico = TFunzQuerForm::kAggiornareStorico;
    static constexpr const char *kValidazioneSuccessive =
        "La query è stata modificata; Effettuo il controllo di validazione delle query successive ?";
    static constexpr const char *kSalvataggioSenzaValidazione =
        "La query è stata modificata; Effettuo il salvataggio senza il controllo validazione delle query successive ?";
    static constexpr const char *kBloccata = "Attenzione: operazione non possibile, la Query è bloccata!";
    static constexpr const char *kScriptCopiato = "Script SQL copiato!";
    static constexpr int kLunghezzaDato = 100;

    TAraQueryForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &tabTempDir,
                  const SorgenteQuery &tabella);
    ~TAraQueryForm() override;

    // Settings the caller may give before exec().
    void setModoStorico(bool attivo) { m_modoStorico = attivo; }
    void setChiave(const ChiaveQuery &chiave) { m_chiave = chiave; }
    void setRigaPreimpostata(int numero, const std::string &condizione) {
        m_rigaPreimpostata = numero;
        m_condizionePreimpostata = condizione;
    }
    void setEseguiApertura(bool attivo) { m_eseguiApertura = attivo; }
    void setSchedaApertura(bool attivo) { m_schedaApertura = attivo; }
    void setLavoroDir(const std::string &dir);

    // The lookup windows' Query entry: "S&trutt." in place of "&Ritorna a Query" and an added
    // "&Ritorna" beside it that runs the given action.
    QPushButton *AggiungiRitorna(const std::function<void()> &azione);

    // The value of a field of the answer's current row, as text; throws bpx::Error when the answer is
    // not open or has no such field, or has no rows.
    std::string CampoRispostaCorrente(const std::string &campo) const;

    int exec() override;
    // The opening steps (store, preset condition, run on open), done once, before the window shows.
    void Apri();

    // Operations of the window (buttons and keys).
    bool ButtonEseguiClick();
    void ButtonSelezionaTuttoClick();
    void ButtonDeselezTuttoClick();
    void ButtonRitornaQueryClick();
    void ButtonChiudiClick();
    void ButtonRecordClick();
    void CopiaSqlNelClipboard();
    void TastoDefinizione(int tasto);    // F3..F12 on the current row of the definition grid
    void TastoRisposta(int tasto);       // F3, F4, F5, F7 in the answer grid
    void ButtonElabAvanzateClick();
    void ButtonAggiungiClick();
    void ButtonEliminaClick();
    void ButtonSommaClick();
    void ButtonOrdTotClick();
    // The advanced operation of a command word of the menu, once its checks have passed.
    void EseguiComando(const std::string &comando);

    // Successive queries (store mode only).
    static constexpr const char *kSoloArchivioStorico = "Operazione possibile solo in modalità Archivio Storico";
    static constexpr const char *kEliminoSuccessiva = "Elimino la query successiva?";
    static constexpr const char *kEliminoAffiancata = "Elimino l'ultima query affiancata?";
    static constexpr const char *kSoloUltimaSuccessiva = "Attenzione: Si può eliminare soltanto l'ultima query successiva!";
    bool PassaAQuerySuccessiva();
    bool PassaAQueryPrecedente(bool chiedi);
    bool EliminaUltimaQuerySuccessiva();
    void TastoPrecedente();               // F11 / "Precedente"
    void TastoSuccessiva();               // F12 / "Successiva"
    int livello() const { return m_livello; }
    int numeroCatena() const { return m_numeroCatena; }
    // The answer's way out (AraQueryFormUscite.cpp): export, print and chart.
    void ButtonEsportaClick();
    void ButtonStampaClick();
    void ButtonGraficoClick();

    // State, for the callers and the tests.
    TFunzQuerForm &motore() { return *m_motore; }
    tables::Table &intTmp() { return *m_intTmp; }
    tables::Table &aspRTmp() { return *m_aspRTmp; }
    tables::Table &recTmp() { return *m_recTmp; }
    StoricoQuery *storico() { return m_storico.get(); }
    const StatoCaricamento &stato() const { return m_stato; }
    bool inRisposta() const;
    bool inScheda() const { return m_scheda; }
    int lunghezzaMassimaDato() const { return m_lunghezzaMassima; }
    std::vector<std::pair<std::string, std::string>> righeScheda() const;
    bool memoEstesi() const;

protected:
    void reject() override;

private:
    void costruisci();
    void AggiungiPulsantiUscita(QWidget *barra);
    QWidget *creaPannelloDefinizione();
    QWidget *creaPannelloRisposta();
    void CreaTabelleLavoro();
    void Apertura();
    void AggiornaLegendeCatena();
    void MostraPulsantiLavoro();
    // True when every field row of the definition names a field of the queried table.
    bool DefinizioneDellaTabella(const Definizione &righe) const;
    void MostraDefinizione();
    void MostraRisposta();
    void MostraScheda(bool mostra);
    void ApplicaVisteRisposta();
    void RicalcolaLarghezzaCondizione();
    void AggiornaTotaleRecord();
    void ScriviRiga(const RigaDefinizione &riga);
    void CommitModifica();
    void CambiaMostraTutti(int da, int a);
    bool Esegui(bool copia);
    void MostraModelloRisposta(QAbstractItemModel *modello);
    void ModificaCondizione(int riga, const std::string &condizione);
    std::optional<tables::FieldType> TipoCampoRiga(const RigaDefinizione &riga);
    ChiaveQuery ChiaveCorrente() const;
    // Loads the definition stored under the key into INTTMP.DB and the grid, with the flags it gives.
    void CaricaDefinizione(const ChiaveQuery &chiave);
    void RileggiDefinizione();
    void VaiUltimaRiga();
    int RigaCorrente() const;             // row of the definition grid, -1 when none
    void RicaricaRisposta();
    void TastoRange(int riga);
    void TastoFormula(int riga);
    void TastoEstrazione(int riga);
    void CopiaRispostaSuccessiva();
    bool ValidaSuccessiva();
    void Chiudi();

    AmbienteQuery m_ambiente;
    SorgenteQuery m_tabella;
    std::unique_ptr<tables::Table> m_intTmp, m_aspRTmp, m_recTmp;
    std::unique_ptr<TFunzQuerForm> m_motore;
    std::unique_ptr<StoricoQuery> m_storico;
    StatoCaricamento m_stato;
    Definizione m_righe;     // the rows of INTTMP.DB, as the grid shows them

    bool m_modoStorico = false;
    ChiaveQuery m_chiave;
    int m_livello = 0;
    int m_numeroCatena = 0;
    int m_rigaPreimpostata = 0;
    std::string m_condizionePreimpostata;
    bool m_eseguiApertura = false;
    bool m_schedaApertura = false;
    bool m_schedaDopoEsecuzione = false;
    bool m_scheda = false;
    bool m_aperta = false;
    bool m_chiusa = false;
    int m_lunghezzaMassima = kLunghezzaDato;
    // print state kept between prints (AraQueryFormUscite.cpp)
    QFont m_fontStampa{"Arial", 8};
    int m_ultimoTipoStampa = -1;
    bool m_avanzatoCorrente = false;

    ModelloDefinizione *m_modelloDef = nullptr;
    ModelloRisposta *m_modelloRisp = nullptr;
    ModelloScheda *m_modelloScheda = nullptr;
    GrigliaQuery *m_grigliaDef = nullptr;
    GrigliaQuery *m_grigliaRisp = nullptr;
    QWidget *m_pannelloDef = nullptr;
    QWidget *m_pannelloRisp = nullptr;
    QWidget *m_panel3 = nullptr;
    QWidget *m_legendaRisposta = nullptr;
    QLabel *m_staticTotaleRecord = nullptr;
    QLabel *m_labelF11 = nullptr;
    QLabel *m_labelF12 = nullptr;
    QPushButton *m_buttonRitornaQuery = nullptr;
    QPushButton *m_buttonChiudiRisposta = nullptr;
    QPushButton *m_buttonRecord = nullptr;
    QPushButton *m_buttonRitorna = nullptr;
    QPushButton *m_buttonElabAvanzate = nullptr;
    QPushButton *m_buttonAggiungi = nullptr;
    QPushButton *m_buttonElimina = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_azionePrecedente = nullptr;
    QAction *m_azioneSuccessiva = nullptr;
};

} // namespace bpx::query
