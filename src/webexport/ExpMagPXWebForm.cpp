/*
 * Builds the export window: two buttons, a read-only log and a progress bar, with its place
 * restored on construction and saved once when it closes. Verifying only checks the stored web
 * settings. Publishing runs PubblicazioneMagazzino inside the click handler, with callbacks that
 * write to the log and bar and process window events between steps. While it runs, m_pubblicazione
 * points to that stack object and both buttons are disabled. A close asked for during the run is
 * deferred: closeEvent interrupts the run, ignores the event, and the handler calls close() again
 * once Pubblica has returned.
 */
#include "webexport/ExpMagPXWebForm.h"

#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"
#include "settings/PosizioneFinestra.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "webexport/PubblicazioneMagazzino.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace bpx {

TExpMagPXWebForm::TExpMagPXWebForm(TDataModuleBrinaPX &dataModule, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dataModule(dataModule) {
    setObjectName("ExpMagPXWebForm");
    setWindowTitle(QString::fromStdString("Export OnLine Magazzino - Ditta: " + dataModule.TabX().GetDitta()));
    resize(520, 400);

    m_buttonVerifica = new QPushButton("Verifica configurazioni FTP", this);
    m_buttonVerifica->setObjectName("ButtonVerifica");
    m_buttonPubblica = new QPushButton("Pubblica dati magazzino", this);
    m_buttonPubblica->setObjectName("ButtonPubblica");
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("Memo1");
    m_memo->setReadOnly(true);
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName("ProgressBar1");
    m_progresso->setRange(0, 100);
    m_progresso->setValue(0);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addWidget(m_buttonVerifica);
    pulsanti->addWidget(m_buttonPubblica);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pulsanti);
    layout->addWidget(m_memo);
    layout->addWidget(m_progresso);

    connect(m_buttonVerifica, &QPushButton::clicked, this, [this] { ButtonVerificaClick(); });
    connect(m_buttonPubblica, &QPushButton::clicked, this, [this] { ButtonPubblicaClick(); });
    ui::closeOnEscape(this, [this] { return InPubblicazione(); });
    TTabXForm &store = dataModule.TabX();
    // The window's place is read for this user, the ExpMagPXWeb situation and the project code,
    // from the company database.
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::ExpMagPXWeb),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

TExpMagPXWebForm::~TExpMagPXWebForm() = default;

void TExpMagPXWebForm::ButtonVerificaClick() {
    // These handlers are public and can be reached while processEvents runs inside a publication;
    // returning here keeps a second run from nesting inside the first.
    if (InPubblicazione()) return;
    // Only the stored settings are checked, showing the first problem found or
    // kImpostazioniValide; nothing is sent to the server.
    const auto avviso = AvvisoImpostazioni(ImpostazioniDalloStore(m_dataModule.TabX()));
    ui::showWarning(avviso ? *avviso : std::string(kImpostazioniValide));
}

void TExpMagPXWebForm::ButtonPubblicaClick() {
    if (InPubblicazione()) return;
    PubblicazioneMagazzino::Osservatore osservatore;
    osservatore.memo = [this](const std::string &riga) { m_memo->appendPlainText(QString::fromStdString(riga)); };
    osservatore.pulisciMemo = [this] { m_memo->clear(); };
    osservatore.progresso = [this](int percento) { m_progresso->setValue(percento); };
    // Runs between articles and while the network is waited for, so window events are handled
    // inside Pubblica, including a close.
    osservatore.tieniVivo = [] {
        QCoreApplication::processEvents();
        ui::Automation::keepAlive();
    };
    // The publication lives on this stack frame; m_pubblicazione points to it only until Pubblica
    // returns, and closeEvent relies on that.
    PubblicazioneMagazzino pubblicazione(m_dataModule, osservatore);
    m_pubblicazione = &pubblicazione;
    m_buttonVerifica->setEnabled(false);
    m_buttonPubblica->setEnabled(false);
    try {
        pubblicazione.Pubblica();
    } catch (const std::exception &e) {
        // A failure of the databases or of the files ends the run; the window stays usable.
        m_memo->appendPlainText(QString::fromStdString(e.what()));
        ui::showError(e.what());
    }
    // Cleared before close(), so the closeEvent that follows takes the normal path and saves the
    // place.
    m_pubblicazione = nullptr;
    m_buttonVerifica->setEnabled(true);
    m_buttonPubblica->setEnabled(true);
    // Completes a close that was asked for during the run and deferred by closeEvent.
    if (m_chiusuraRichiesta) close();
}

void TExpMagPXWebForm::closeEvent(QCloseEvent *event) {
    if (m_pubblicazione) {
        // The run is inside this window's own handler: it is stopped, and the window closes after it.
        m_chiusuraRichiesta = true;
        // Interrompi raises the run's flag and abandons any transfer under way; Pubblica then
        // returns through the handler above, which calls close() again.
        m_pubblicazione->Interrompi();
        event->ignore();
        return;
    }
    // m_chiusa makes the place be saved only once, even if closeEvent arrives more than once.
    if (!m_chiusa) {
        m_chiusa = true;
        try {
            TTabXForm &store = m_dataModule.TabX();
            SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::ExpMagPXWeb),
                           store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        } catch (const std::exception &e) {
            // A failure to save the place is shown but does not keep the window open.
            ui::showError(e.what());
        }
    }
    event->accept();
}

} // namespace bpx
