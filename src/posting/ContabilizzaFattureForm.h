// TContabilizzaFattureForm, the batch posting window, in sales or purchase mode, for a range of invoices
// or one invoice. A thin window: the filters and settings it gathers go to the analysis (AnalisiFatture),
// the posting run and the instalment check (ControlloScadenze); it shows their list, report and count.
#pragma once
#include "posting/AnalisiFatture.h"
#include "posting/ListaFatture.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace bpx {

class TDataModuleBrinaPX;
namespace ui {
class DataGrid;
class TableModel;
} // namespace ui

// What the posting run gets from the window: the list the analysis wrote, the window's settings, the
// report (the run appends its lines) and a count to show as it goes.
struct RichiestaContabilizzazione {
    TDataModuleBrinaPX &dataModule;
    tables::Table &lista;
    const ParametriContabilizzazione &parametri;
    std::string &riepilogo;
    std::function<void(long long)> avanzamento;
};
using AvvioContabilizzazione = std::function<void(RichiestaContabilizzazione &)>;

// The posting run the windows opened by the exports start with their run button; an empty one leaves
// the button disabled.
AvvioContabilizzazione ContabilizzazioneDiSerie();

class TContabilizzaFattureForm : public QDialog {
public:
    // idFattura: one invoice (its filters are taken from it and locked). Opened modeless, the window is
    // handed the call's store and data module, which go with it (ApriFinestraNonModale).
    TContabilizzaFattureForm(TDataModuleBrinaPX &dataModule, bool acquisti, std::optional<std::string> idFattura,
                             AvvioContabilizzazione esecuzione = ContabilizzazioneDiSerie());
    ~TContabilizzaFattureForm() override;

    void Inizializzazione();
    void EditTipoContabilizzazioneClick();
    void AnalizzaFattureButtonClick();
    void ContabilizzaFattureButtonClick();
    void ButtonAnalisiScadenzeClick();
    void ButtonHelpClick();

    AnalisiFatture &Analisi() { return *m_analisi; }
    ParametriContabilizzazione Parametri() const;
    FiltroFatture Filtro() const;
    const std::string &Riepilogo() const { return m_riepilogo; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The window's controls, group by group as they stand from top to bottom, and their connections.
    void costruisci();
    QLayout *costruisciFiltri();
    QLayout *costruisciScelte();
    QLayout *costruisciBottoni();
    void costruisciElenco(QVBoxLayout &principale);
    QLayout *costruisciFondo();
    void collega();
    // The steps of Inizializzazione: the captions of the mode, the list under its grid, the filters of
    // the one invoice (locked) or the lines to choose from, the choices of the last time.
    void adattaAlModo();
    void apriLista();
    void filtriDellaFattura();
    void elencaLinee();
    void ripristinaScelte();
    void FormClose();
    void mostraRiepilogo();
    void mostraConteggio(long long n);
    void occupato(bool si);
    // After the filter's warning: the focus goes to the field that was refused.
    void TornaAlCampoErrato();
    QWidget *rigaConBottone(const char *nomeBottone, const char *didascalia, QWidget *campo);

    TDataModuleBrinaPX &m_dataModule;
    bool m_acquisti;
    std::optional<std::string> m_idFattura;
    AvvioContabilizzazione m_esecuzione;
    std::unique_ptr<AnalisiFatture> m_analisi;
    std::string m_riepilogo;
    bool m_occupato = false;
    bool m_chiusa = false;

    QComboBox *m_comboLineaFatt = nullptr;
    QPushButton *m_buttonLineaFatt = nullptr;
    QLineEdit *m_editDataIniziale = nullptr;
    QLineEdit *m_editDataFinale = nullptr;
    QLineEdit *m_editNumIniziale = nullptr;
    QLineEdit *m_editNumFinale = nullptr;
    QWidget *m_rigaNumIniziale = nullptr;
    QWidget *m_rigaNumFinale = nullptr;
    QLineEdit *m_editForIniziale = nullptr;
    QLineEdit *m_editForFinale = nullptr;
    QWidget *m_rigaForIniziale = nullptr;
    QWidget *m_rigaForFinale = nullptr;
    QGroupBox *m_radioTipoFiltro = nullptr;
    QRadioButton *m_filtro[2] = {nullptr, nullptr};
    QGroupBox *m_editTipoContabilizzazione = nullptr;
    QRadioButton *m_tipo[3] = {nullptr, nullptr, nullptr};
    QCheckBox *m_checkEscludi = nullptr;
    ui::DataGrid *m_grid = nullptr;
    ui::TableModel *m_model = nullptr;
    QPlainTextEdit *m_memoRiepilogo = nullptr;
    QLabel *m_labelFtElab = nullptr;
    QLabel *m_labelTotFtElab = nullptr;
    QPushButton *m_buttonAnalizza = nullptr;
    QPushButton *m_buttonContabilizza = nullptr;
    QPushButton *m_buttonScadenze = nullptr;
    QPushButton *m_buttonHelp = nullptr;
    QPushButton *m_buttonChiudi = nullptr;
};

} // namespace bpx
