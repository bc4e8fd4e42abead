// The chart window of the query tool ("Elaborazione grafici"): the category field (X), the value field
// (Y) and further value fields (Z) of the answer, sixteen chart types, orientation, ordering and titles.
// The chosen columns are copied into GRAFTMP.DB (category, series, value) and the chart is drawn from
// that table with Qt Charts in a window "STAMPA GRAFICO"; headless runs save it as a PNG where the
// report engine writes its PDFs.
#pragma once
#include "query/RispostaQuery.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace bpx::query {

// A chart type: its caption, its report names (horizontal, vertical) and whether it takes Z fields.
struct TipoGrafico {
    const char *nome;
    const char *orizzontale;
    const char *verticale;
    bool xyz;
};
const std::vector<TipoGrafico> &TipiGrafico();   // the five x/y types, then the eleven x/y/z ones

class TGraficoForm : public QDialog {
public:
    static constexpr const char *kDatiInsufficienti = "Dati non sufficienti per la creazione del grafico!\rVerificare e correggere";
    static constexpr const char *kSelezionareTipo = "Selezionare il tipo grafico da visualizzare!";
    static constexpr const char *kPrimaXeY = "Impostare prima i Campi relativi alle coordinate X e Y";

    TGraficoForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &tempDir,
                 RispostaQuery &risposta);
    ~TGraficoForm() override;

    void ComboXChange();
    void ComboYChange();
    void ButtonCampiAggiuntiClick();
    void ButtonOKAggiuntiClick();
    void ButtonCancelAggiuntiClick();
    // Fills GRAFTMP and draws the chart; false after a message.
    bool ButtonVisualizzaClick();

    const std::vector<std::string> &campiAggiunti() const { return m_aggiunti; }
    tables::Table *graftmp() { return m_graftmp.get(); }
    // The report file of the current choice ("QGr01N.RPT"); empty when no type is chosen.
    std::string FileReport() const;
    // The last chart window (kept until this window closes) and the last PNG written headless.
    QWidget *finestraGrafico() const { return m_finestre.empty() ? nullptr : m_finestre.back(); }
    const std::string &ultimoPng() const { return m_png; }

private:
    std::vector<int> CandidatiY() const;
    void RipristinaFinestra();
    void RiempiGraftmp();
    void Disegna();
    void AbilitaTipi(bool xyz);

    std::string m_ditta, m_binDir, m_tempDir;
    RispostaQuery &m_risposta;
    std::unique_ptr<tables::Table> m_graftmp;
    std::vector<std::string> m_aggiunti;
    std::vector<QWidget *> m_finestre;
    std::string m_png;

    QComboBox *m_x = nullptr, *m_y = nullptr;
    QListWidget *m_listaZ = nullptr, *m_scelta = nullptr;
    QLineEdit *m_titolo = nullptr, *m_asseX = nullptr, *m_asseY = nullptr, *m_asseZ = nullptr;
    QGroupBox *m_tipiXY = nullptr, *m_tipiXYZ = nullptr, *m_orientamento = nullptr, *m_ordinamento = nullptr;
    QButtonGroup *m_gruppoXY = nullptr, *m_gruppoXYZ = nullptr;
    QRadioButton *m_orizzontale = nullptr, *m_ordina = nullptr;
    QWidget *m_pannelloTitoli = nullptr, *m_pannelloScelta = nullptr;
    QPushButton *m_visualizza = nullptr, *m_chiudi = nullptr;
};

} // namespace bpx::query
