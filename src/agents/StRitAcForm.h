// The periodic statements of the suppliers paid with withholding tax: the period of payment dates, the
// suppliers of the period to narrow the choice, the invoices of the statement, rows added by hand, and
// a statement per supplier printed on one of two layouts ("STRITAC.lst", "STRITAC1.lst"), whose
// designer the window also opens. Modeless; its position is kept under situation 3.
#pragma once
#include "agents/SituazioneRitenute.h"
#include "agents/ProceduraStampa.h"
#include "common/Clock.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QRadioButton;
class QVBoxLayout;

namespace bpx {

class TDataModuleBrinaPX;
class GrigliaStampe;
class CampoData;

class TStRitAcForm : public QWidget {
    Q_OBJECT
public:
    TStRitAcForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio);
    ~TStRitAcForm() override;

    void ButtonFornitoriClick();
    void ButtonGeneraClick();
    void ButtonNuovoClick();
    void ButtonStampaClick();
    void ButtonEditaReportClick();
    void ButtonSelezionaTuttiClick();
    void ButtonDeselezionaTuttiClick();
    // Double click or F3 on the supplier grid.
    void InvertiFornitoreCorrente();

    SituazioneRitenute &Situazione() { return m_situazione; }
    GrigliaStampe *GrigliaFornitori() const { return m_grigliaFornitori; }
    GrigliaStampe *GrigliaSituazione() const { return m_grigliaSituazione; }
    // The layout file of the report chosen.
    std::string ProgettoScelto() const;
    // The variables of the current statement row; "Anno" is the year of the period's start.
    Definizioni VariabiliCorrenti();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The steps of the building: dates, report choice and their commands; the supplier grid with the
    // selection's commands.
    QHBoxLayout *costruisciTestata();
    QVBoxLayout *costruisciFornitori();
    // The date check: the period, or nullopt after the message (error boxes when erroriInBox).
    std::optional<PeriodoPagamenti> controllaDate(bool erroriInBox);
    void impostaGrigliaSituazione();
    LavoroStampa lavoroStampa();

    TDataModuleBrinaPX &m_dataModule;
    Clock m_orologio;
    SituazioneRitenute m_situazione;
    bool m_chiusa = false;
    CampoData *m_dataIniziale = nullptr;
    CampoData *m_dataFinale = nullptr;
    QCheckBox *m_senzaData = nullptr;
    QRadioButton *m_report1 = nullptr;
    QRadioButton *m_report2 = nullptr;
    GrigliaStampe *m_grigliaFornitori = nullptr;
    GrigliaStampe *m_grigliaSituazione = nullptr;
};

} // namespace bpx
