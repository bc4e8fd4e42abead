// The lookup window shared by the five master-data lookups: a read-only grid over the master table, the
// current record's fields, record counters, a navigator, the key searches with their yellow marker
// panels, the generic search and "&Ritorna" / "Ch&iudi". The members differ only by their family table
// (ArchivioRicerca.h); the accounts window adds its own code search and the nature of the account.
#pragma once
#include "lookups/FamigliaRicerca.h"
#include "lookups/RicercaGenerica.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QWidget;

namespace bpx {

class ArchivioRicerca;
class TDataModuleBrinaPX;
namespace tables {
class Table;
}
namespace query {
class TAraQueryForm;
}
namespace ui {
class DataGrid;
class TableModel;
} // namespace ui

class TRicercaBaseForm : public QDialog {
    Q_OBJECT
public:
    TRicercaBaseForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const FamigliaRicerca &famiglia);
    ~TRicercaBaseForm() override;

    const FamigliaRicerca &famiglia() const;
    ArchivioRicerca &archivio();
    tables::Table &tabella();
    ui::DataGrid *griglia() const { return m_griglia; }
    TDataModuleBrinaPX &dataModule() const { return m_dataModule; }
    const StatoRicercaGenerica &statoRicerca() const { return m_stato; }

    // Puts the window on the record whose Codice is the text; failures leave it where it is.
    bool Posiziona(const std::string &codice);
    std::string CodiceCorrente();

    // Handlers of the buttons.
    void ButtonRicercaChiaveClick(const RicercaPerChiave &ricerca);
    bool ButtonRicGenericaClick();
    bool ButtonRicSuccessivaClick();
    bool ButtonRicGenericaMemoClick();
    bool ButtonRicSuccessivaMemoClick();
    void ButtonRitornaClick();
    void ButtonChiudiClick();
    void ButtonAggReteClick();
    void ButtonQueryClick();
    void ButtonCappottaClick();
    // Closing the window (title bar, Escape) is "Ch&iudi": modal result 2, not Qt's 0.
    void reject() override;

    // The cursor moved: the record fields (and anything that depends on them) follow.
    void AggiornaRecord();

protected:
    // Asks the value of a key search; nullopt when cancelled.
    virtual std::optional<std::string> ChiediValore(const RicercaPerChiave &ricerca, const std::string &proposta);
    // Called after the record fields were refreshed.
    virtual void RecordCambiato() {}
    // Space under the record fields for a member's own controls.
    QWidget *areaExtra() const { return m_areaExtra; }
    // Runs a handler and shows what it throws, the window staying open.
    void esegui(const std::function<void()> &azione);

    void showEvent(QShowEvent *event) override;

private:
    void costruisci();
    void creaRicercheChiave(QHBoxLayout *barra);
    void creaRicercheGeneriche(QHBoxLayout *barra);
    QWidget *creaNavigatore();
    QHBoxLayout *creaContatori();
    ui::DataGrid *creaGriglia();
    QGridLayout *creaCampiRecord();
    QHBoxLayout *creaPulsantiChiusura();
    void collocaSulloSchermo();
    void mostraMarcatore(const RicercaPerChiave *ricerca);
    void riordinaColonne(const RicercaPerChiave &ricerca);
    bool ricercaGenerica(bool memo, PassoRicerca passo);
    void naviga(void (tables::Table::*movimento)());
    std::unique_ptr<query::TAraQueryForm> CreaQuery();
    void PosizionaDaQuery(const std::string &codice);

    TDataModuleBrinaPX &m_dataModule;
    std::unique_ptr<ArchivioRicerca> m_archivio;
    StatoRicercaGenerica m_stato;

    ui::TableModel *m_modello = nullptr;
    ui::DataGrid *m_griglia = nullptr;
    std::map<std::string, QWidget *> m_campiRecord;   // field -> read-only control
    std::map<std::string, QFrame *> m_marcatori;      // search button -> yellow panel
    QPlainTextEdit *m_memoBuffer = nullptr;
    QLabel *m_labelNumeroRecord = nullptr;
    QLabel *m_labelRecord = nullptr;
    QWidget *m_areaExtra = nullptr;
};

// Creates the window of a member, its table opened (not shown).
std::unique_ptr<TRicercaBaseForm> CreaFinestraRicerca(MembroRicerca membro, TDataModuleBrinaPX &dataModule,
                                                      QWidget *owner = nullptr);

} // namespace bpx
