// The instalment schedule editor of one document (sales or purchase invoice, customer or supplier order):
// the header read from the company database, the stored instalments copied into the working table
// TabScadTmp and numbered 1, 2, 3 ..., generation from the payment term, rows added, changed and deleted
// by hand with the numbering kept consecutive, the firm's bank of each row (checked, or chosen with the
// search of libVortel.so), and the saving that replaces the stored rows of the document. Nothing reaches
// the schedule table before the saving. Both closing buttons end the window with the cancel result.
#pragma once
#include "instalments/DocumentoScadenze.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace bpx {

class TDataModuleBrinaPX;
struct Pagamento;
namespace tables {
class Table;
}
namespace ui {
class DataGrid;
}

class ModelloTabScadTmp;

class TScadPagForm : public QDialog {
public:
    // Builds the whole window for the document (ID in its header table, line name): kind, header, start
    // date, alternative customer, lock table, stored instalments. Database and table errors reach the
    // caller, before anything is shown.
    TScadPagForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const std::string &linea, const std::string &id);
    ~TScadPagForm() override;

    GenereDocumento genere() const { return m_documento->genere(); }
    const TestataScadenze &testata() const { return m_documento->testata(); }
    bool ClienteAlternativo() const { return m_clienteAlternativo; }
    // Which argument is too long for its column (empty when both fit); the window is then empty.
    const std::string &ArgomentoTroppoLungo() const { return m_documento->ArgomentoTroppoLungo(); }
    // The start date the generation uses (empty when it cannot be computed).
    Date Decorrenza() const { return m_decorrenza; }
    // The lock table the window holds (folder and file name).
    const tables::Table &TabellaLock() const;
    // The rows of TabScadTmp in their order.
    std::vector<RigaScadenza> RigheTabScadTmp();
    bool EditoriAbilitati() const { return m_editoriAbilitati; }

    // Where the bank search finds libVortel.so (the one beside this library unless set).
    void ImpostaLibreriaVortel(const std::string &percorso) { m_libreriaVortel = percorso; }

    void ButtonGeneraClick();
    void ButtonNuovoClick();
    void ButtonEliminaClick();
    void ButtonAzzeraClick();
    // Posts the row being edited; false (after telling the user) when it cannot be posted.
    bool ButtonMemorizzaClick();
    void ButtonAnnullaClick();
    void ButtonNsBancaClick();
    void ButtonChiudiConClick();
    void ButtonChiudiSenzaClick();

    void reject() override;   // title bar: as "Chiudi &SENZA AGGIORNAMENTO scadenz."

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The window's controls, built in the order the user moves through them.
    void costruisci();
    void CostruisciTestata(QVBoxLayout *principale);
    void CostruisciEditoriRiga(QVBoxLayout *principale);
    void CostruisciGriglia(QVBoxLayout *principale);
    void CostruisciPulsanti(QVBoxLayout *principale);
    // Filling them for the document.
    void MostraDocumento(const std::string &linea, const std::string &id);
    void MostraTestata();
    void MostraPagamento();
    void MostraDecorrenza();
    void LeggiClienteAlternativo();
    void ApriLock();
    void CaricaTabScadTmp();
    void ApplicaFormatiEuro();
    void AbilitaEditori(bool abilita);

    void CaricaEditori();          // the current row into the row editors
    void Modificato();             // a row editor was changed by the user
    void RigaCambiata();           // the grid moved the cursor
    void Rinumera();
    void AggiornaGriglia();
    bool VerificaNsBanca(QLineEdit *box, QLabel *descrizione);
    // Runs a button's action; an error is shown and the window stays open.
    template <typename F> void azione(F &&f);

    TDataModuleBrinaPX &m_dataModule;
    std::unique_ptr<DocumentoScadenze> m_documento;
    std::string m_lavoroDir;
    std::unique_ptr<Pagamento> m_pagamento;   // null when the code is not in PAGAMENT
    std::string m_tipoPagamento;              // text of the payment-type box
    Date m_decorrenza;
    bool m_clienteAlternativo = false;
    bool m_editoriAbilitati = false;
    bool m_inModifica = false;                // the row editors hold changes not yet posted
    bool m_caricamento = false;               // the editors are being filled by the window itself
    bool m_verificaInCorso = false;
    long long m_rigaEditori = 0;              // bookmark of the row the editors show
    std::string m_libreriaVortel;

    std::unique_ptr<tables::Table> m_lock;
    std::unique_ptr<tables::Table> m_tabScadTmp;
    std::string m_nomeBaseTabScadTmp;

    ModelloTabScadTmp *m_modello = nullptr;
    ui::DataGrid *m_griglia = nullptr;
    QPushButton *m_buttonPersona = nullptr;
    QLabel *m_labelAlternativo = nullptr;
    QGroupBox *m_tipoDocumento = nullptr;
    QRadioButton *m_radioFattura = nullptr;
    QRadioButton *m_radioNotaCredito = nullptr;
    QLineEdit *m_editDataDocumento = nullptr, *m_editNDocumento = nullptr, *m_editCodicePersona = nullptr,
              *m_editRagSoc = nullptr, *m_editPagamento = nullptr, *m_editDescrizionePagamento = nullptr,
              *m_editTipoPagamento = nullptr, *m_editDescrizioneTipoPagamento = nullptr,
              *m_editCodiceBanca = nullptr, *m_editBanca = nullptr, *m_editAbi = nullptr, *m_editCab = nullptr,
              *m_editNContoCorrente = nullptr, *m_editTotaleDocumento = nullptr, *m_editTotaleIva = nullptr,
              *m_editDecorrenza = nullptr, *m_editNsBancaTestata = nullptr;
    QLabel *m_labelNsBancaTestata = nullptr;

    QLineEdit *m_editNRata = nullptr, *m_editDataScadenza = nullptr, *m_editImporto = nullptr,
              *m_editNote = nullptr, *m_editNsBanca = nullptr;
    QCheckBox *m_checkEmessa = nullptr, *m_checkPagato = nullptr, *m_checkContabilizzato = nullptr;
    QLabel *m_labelNsBanca = nullptr;
    QPushButton *m_buttonNsBanca = nullptr, *m_buttonGenera = nullptr, *m_buttonNuovo = nullptr,
                *m_buttonElimina = nullptr, *m_buttonAzzera = nullptr, *m_buttonMemorizza = nullptr,
                *m_buttonAnnulla = nullptr;
};

} // namespace bpx
