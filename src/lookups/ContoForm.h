// The account editor: sets the sub-account of a customer or supplier. The user picks one of the
// accounts allowed by the firm's settings (DITTE.DB), types the sub-account and the description, and
// the window creates the sub-account, switches the person to another one or updates the current one.
#pragma once
#include "common/Clock.h"
#include "common/TipoPersona.h"
#include "lookups/CodiceConto.h"

#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace bpx {

class TDataModuleBrinaPX;
namespace tables {
class Table;
}

class TContoForm : public QDialog {
    Q_OBJECT
public:
    // codiceConto: the person's current account code; orologio: the day the accounts it writes are dated.
    TContoForm(QWidget *owner, const std::string &codicePersona, TipoPersona tipo, const std::string &codiceConto,
               TDataModuleBrinaPX &dataModule, const Clock &orologio);
    ~TContoForm() override;

    // The current account code: the caller's, or the one the user switched to or created.
    const std::string &CodiceConto() const { return m_codiceConto; }

    void Inizializzazione();
    void CaricaInfoPConti();
    void ButtonOkClick();

    void done(int risultato) override;
    // Closing the window (title bar, Escape) is "Annulla": modal result 2, not Qt's 0.
    void reject() override;

private:
    void costruisci();
    std::string leggiRagioneSociale();
    void preparaNuovoConto();
    void creaNuovoConto(const bpx::CodiceConto &codice);
    bool esisteNelPiano(const std::string &codice);
    void caricaEsistente(const std::string &codice);
    bool cliente() const { return m_tipo == TipoPersona::Cliente; }
    QLineEdit *campoSolaLettura(const char *nome);

    std::string m_codicePersona;
    TipoPersona m_tipo;
    std::string m_parolaTipo;   // "cliente" or "fornitore", as the messages name the person
    std::string m_codiceConto;
    TDataModuleBrinaPX &m_dataModule;
    Clock m_orologio;
    std::unique_ptr<tables::Table> m_tabPConti;
    std::unique_ptr<tables::Table> m_tabDitte;
    bool m_posizioneSalvata = false;

    QLineEdit *m_editCodice = nullptr;
    QLineEdit *m_editRagSoc = nullptr;
    QComboBox *m_comboMastroConto = nullptr;
    QLineEdit *m_editSottoconto = nullptr;
    QLineEdit *m_editDescrizione = nullptr;
    QLineEdit *m_editNatura = nullptr;
    QLineEdit *m_editTotaleAPDare = nullptr;
    QLineEdit *m_editTotaleAPAvere = nullptr;
    QLineEdit *m_editProgrDare = nullptr;
    QLineEdit *m_editProgrAvere = nullptr;
    QLineEdit *m_editSaldoAperturaDare = nullptr;
    QLineEdit *m_editSaldoAperturaAvere = nullptr;
    QLineEdit *m_editDataUltimoAgg = nullptr;
    QPushButton *m_buttonOk = nullptr;
    QPushButton *m_buttonCancel = nullptr;
};

} // namespace bpx
