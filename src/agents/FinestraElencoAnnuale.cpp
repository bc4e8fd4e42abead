/*
 * Builds and runs the frame shared by the yearly letter windows. The constructor lays out the
 * explanation, the year field and an empty command row. Subclasses then add their commands and
 * call completa, which appends "Ch&iudi", links the grid to their table, sizes the window and
 * restores its saved position. On close, the position is saved, the grid is unlinked and the
 * subclass's rilascia frees its working table, in that order and only once.
 */
#include "agents/FinestraElencoAnnuale.h"

#include "agents/FinestreStampe.h"
#include "agents/GrigliaStampe.h"
#include "platform/ui/Keys.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx {

FinestraElencoAnnuale::FinestraElencoAnnuale(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio,
                                             const std::string &titolo, const char *seconda, int situazione)
    : QWidget(owner, Qt::Window), m_dataModule(dataModule), m_orologio(orologio), m_situazione(situazione) {
    // The caption always ends with the company from TabX, e.g. "... - Ditta: <company>".
    setWindowTitle(QString::fromStdString(titolo + " - Ditta: " + dataModule.TabX().GetDitta()));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Questa procedura effettua la stampa della lettera riepilogativa annuale", this));
    layout->addWidget(new QLabel(QString::fromUtf8(seconda), this));
    auto *riga = new QHBoxLayout;
    QPushButton *bottoneAnno = Bottone(this, "ButtonAnno", "Anno di riferimento", riga);
    // The year field takes at most 4 characters.
    m_editAnno = CampoTesto(this, "EditAnno", 4);
    // The button only leads to its field: the window opens with the focus in the year, so that a year
    // typed at once is taken.
    bottoneAnno->setFocusPolicy(Qt::NoFocus);
    connect(bottoneAnno, &QPushButton::clicked, m_editAnno, [this] { m_editAnno->setFocus(); });
    riga->addWidget(m_editAnno);
    riga->addStretch();
    layout->addLayout(riga);
    // The command row starts empty; aggiungiComando fills it before completa closes it with
    // "Ch&iudi".
    m_comandi = new QHBoxLayout;
    layout->addLayout(m_comandi);
}

FinestraElencoAnnuale::~FinestraElencoAnnuale() = default;

void FinestraElencoAnnuale::aggiungiComando(const char *nome, const char *testo, std::function<void()> azione) {
    Comando(this, nome, testo, m_comandi, std::move(azione));
}

// Must be called once, after all aggiungiComando calls: the close button and the grid are added at
// the end of the existing layout.
void FinestraElencoAnnuale::completa(tables::Table &elenco, const char *nomeGriglia) {
    connect(Bottone(this, "ButtonChiudi", "Ch&iudi", m_comandi), &QPushButton::clicked, this, &QWidget::close);
    m_griglia = new GrigliaStampe(this);
    m_griglia->setObjectName(nomeGriglia);
    m_griglia->collega(&elenco);
    // The cast relies on the window's layout being the QVBoxLayout made in the constructor. The
    // stretch factor 1 gives the grid all the spare height.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_griglia, 1);
    resize(640, 480);
    setTabOrder(m_editAnno, m_griglia);
    m_editAnno->setFocus();
    ui::closeOnEscape(this);
    // This runs after resize, so a saved position applies to the already sized window.
    RipristinaPosizione(this, store().GetNumUser(), m_situazione, store().IBDatabase1(),
                        TDataModuleBrinaPX::CodiceProgetto);
}

TTabXForm &FinestraElencoAnnuale::store() const { return m_dataModule.TabX(); }

std::string FinestraElencoAnnuale::anno() const { return m_editAnno->text().toStdString(); }

// m_chiusa makes the save and the release happen once, even if a second close event arrives.
void FinestraElencoAnnuale::closeEvent(QCloseEvent *event) {
    if (!m_chiusa) {
        m_chiusa = true;
        SalvaPosizione(this, store().GetNumUser(), m_situazione, store().IBDatabase1(),
                       TDataModuleBrinaPX::CodiceProgetto);
        // The grid is unlinked before rilascia, so it no longer reads the table while that table
        // is released.
        m_griglia->scollega();
        rilascia();
    }
    QWidget::closeEvent(event);
}

} // namespace bpx
