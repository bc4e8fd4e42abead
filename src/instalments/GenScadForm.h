// TGenScadForm, the due-date generation window for the invoices of one line (sales or purchases): date
// and number range, line, the list of the analysis in the grid, the memo of irregularities. Modeless:
// it lives after the call that opened it and frees itself when closed. The work is GenerazioneScadenze's;
// while it runs the window shows how far it got and stays responsive; a button pressed meanwhile acts when
// the run ends, and closing the window stops the run after the invoice in hand.
#pragma once
#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace bpx {

class TDataModuleBrinaPX;
class GenerazioneScadenze;
enum class GenereFatture;
namespace ui {
class DataGrid;
class TableModel;
}

class TGenScadForm : public QWidget {
    Q_OBJECT
public:
    // The last line used is read from the store's entry of ParametroUltimaLinea(genere), where the
    // export put it. Throws when the tables of the run cannot be opened.
    TGenScadForm(TDataModuleBrinaPX &dataModule, GenereFatture genere, QWidget *parent = nullptr);
    ~TGenScadForm() override;

    GenerazioneScadenze &Generazione() { return *m_generazione; }
    std::string LineaScelta() const;

    void ButtonAnalizzaClick();
    void ButtonGeneraClick();
    void ButtonChiudiClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void costruisci();
    int situazione() const;   // of its place in STOPOS1
    void mostraMemo();
    void inCorso(bool attivo);
    // Progress of a run: the counter and the events of the window; false once the user closed it.
    bool avanza(const QString &testo);

    TDataModuleBrinaPX &m_dataModule;
    GenereFatture m_genere;
    std::unique_ptr<GenerazioneScadenze> m_generazione;
    bool m_inCorso = false;
    bool m_chiudiRichiesto = false;
    bool m_chiusa = false;
    // A button pressed while a run goes on: its action follows when the run ends.
    void (TGenScadForm::*m_inAttesa)() = nullptr;
    QElapsedTimer m_inizioCorsa;
    QElapsedTimer m_ultimiEventi;

    QLineEdit *m_editDataIniziale = nullptr;
    QLineEdit *m_editDataFinale = nullptr;
    QLineEdit *m_editNumIniziale = nullptr;
    QLineEdit *m_editNumFinale = nullptr;
    QComboBox *m_comboLinea = nullptr;
    QCheckBox *m_checkEscludiSpese = nullptr;
    QPushButton *m_buttonAnalizza = nullptr;
    QPushButton *m_buttonGenera = nullptr;
    QPushButton *m_buttonChiudi = nullptr;
    ui::DataGrid *m_grid = nullptr;
    ui::TableModel *m_model = nullptr;
    QLabel *m_labelElaborate = nullptr;
    QLabel *m_labelVecchiaVersione = nullptr;
    QPlainTextEdit *m_memo = nullptr;
};

} // namespace bpx
