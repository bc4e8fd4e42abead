// Accounts lookup: the one-field code dialog with normalisation, and the nature look-up on a restartable
// timer, so that scrolling through the grid does not read NATCONT.DB at every row.
#include "lookups/RPContiForm.h"

#include "common/Paths.h"
#include "lookups/ArchivioRicerca.h"
#include "lookups/NormConForm.h"
#include "lookups/RisultatoModale.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputDialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace bpx {

// The base constructor has already built the shared window and run AggiornaRecord once. That run
// cannot reach this class's RecordCambiato, because a virtual call made while the base is being
// constructed stays in the base. The call at the end of this constructor is what first fills the
// nature.
TRPContiForm::TRPContiForm(QWidget *owner, TDataModuleBrinaPX &dataModule)
    : TRicercaBaseForm(owner, dataModule, Famiglia(MembroRicerca::PConti)) {
    // NATCONT.DB is read from LavoroDir\INITAB\NATCONT; the path is resolved once, when the window
    // is built.
    m_tabNatCont = std::make_unique<tables::Table>(joinPath(dataModule.TabX().GetV("LavoroDir"), "INITAB\\NATCONT"),
                                                   "NATCONT.DB");
    // If opening fails, the table is closed and an error is shown, but the lookup stays usable.
    // TimerNaturaTimer checks isOpen, so the description simply stays empty.
    try {
        m_tabNatCont->open();
        // Selects the primary index, which is the one findKey in TimerNaturaTimer searches by
        // nature code.
        m_tabNatCont->setIndexName({});
    } catch (const Error &) {
        if (m_tabNatCont->isOpen()) m_tabNatCont->close();
        ui::showError("Errore durante la connessione all'archivio della natura  conti");
    }

    auto *riga = new QHBoxLayout(areaExtra());
    riga->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel("Natura:", areaExtra());
    label->setObjectName("LabelNatura");
    m_labelDescrizioneNatura = new QLabel(areaExtra());
    m_labelDescrizioneNatura->setObjectName("LabelDescrizioneNatura");
    m_dbEditNatura = new QLineEdit(areaExtra());
    m_dbEditNatura->setObjectName("DBEditNatura");
    m_dbEditNatura->setReadOnly(true);
    // The hidden edit only carries the record's Natura value. Its textChanged signal is what
    // drives the delayed lookup.
    m_dbEditNatura->setVisible(false);
    riga->addWidget(label);
    riga->addWidget(m_labelDescrizioneNatura, 1);

    m_timerNatura = new QTimer(this);
    m_timerNatura->setObjectName("TimerNatura");
    // Single-shot, and each textChanged calls start() again, which restarts a running timer.
    // Moving quickly through ten rows therefore reads NATCONT.DB once, 400 ms after the last
    // change.
    m_timerNatura->setSingleShot(true);
    m_timerNatura->setInterval(kRitardoNaturaMs);
    // The timeout runs through esegui, so an exception from the lookup becomes an error box rather
    // than escaping the Qt slot.
    connect(m_timerNatura, &QTimer::timeout, this, [this] { esegui([this] { TimerNaturaTimer(); }); });
    connect(m_dbEditNatura, &QLineEdit::textChanged, m_timerNatura, qOverload<>(&QTimer::start));

    AggiornaRecord();
}

TRPContiForm::~TRPContiForm() = default;

void TRPContiForm::RecordCambiato() {
    // Nothing to update until the constructor has created the hidden edit.
    if (!m_dbEditNatura) return;
    QString natura;
    // A closed or empty chart gives an empty nature, which the delayed lookup then turns into an
    // empty description.
    if (archivio().aperta() && !tabella().isEmpty())
        natura = QString::fromStdString(tabella().fieldByName("Natura").asString());
    m_dbEditNatura->setText(natura);
}

void TRPContiForm::TimerNaturaTimer() {
    // Stopping here matters when this is called directly while a timeout is pending: it keeps that
    // timeout from repeating the same lookup.
    m_timerNatura->stop();
    std::string descrizione;
    const std::string natura = m_dbEditNatura->text().toStdString();
    // The description stays empty when NATCONT.DB is not open or has no row for this nature.
    if (m_tabNatCont->isOpen() && m_tabNatCont->findKey({natura}))
        descrizione = m_tabNatCont->fieldByName("Descrizione").asString();
    m_labelDescrizioneNatura->setText(QString::fromStdString(descrizione));
}

std::string TRPContiForm::DescrizioneNatura() const { return m_labelDescrizioneNatura->text().toStdString(); }

bool TRPContiForm::timerNaturaAttivo() const { return m_timerNatura->isActive(); }

std::optional<std::string> TRPContiForm::ChiediValore(const RicercaPerChiave &ricerca, const std::string &proposta) {
    // Only the search by Codice uses the normalising dialog; every other key search gets the base
    // input box.
    if (ricerca.campo != "Codice") return TRicercaBaseForm::ChiediValore(ricerca, proposta);
    ui::TAraIn1Form dialogo(this);
    dialogo.setCaption(ricerca.titolo);
    dialogo.setLabelText(ricerca.prompt);
    dialogo.setMaxLength(LunghezzaCodiceSottoconto);
    dialogo.setText(proposta);
    // The normaliser reads LavoroDir from the store each time it normalises. Its lambda captures
    // it by reference, which is valid only while the dialog is running inside this call.
    TNormConForm normalizzatore(dataModule());
    dialogo.setNormaliser([&normalizzatore](const std::string &typed) {
        // An empty entry is passed back unchanged, without touching the chart.
        if (typed.empty()) return typed;
        try {
            return normalizzatore.NormConto(typed).Testo();
        } catch (const Error &) {
            return typed;   // the chart is unreadable: the search goes on with what was typed
        }
    });
    // Any result other than Ok counts as a cancel: no value is returned and the caller leaves the
    // cursor where it is.
    if (dialogo.exec() != comeIntero(RisultatoModale::Ok)) return std::nullopt;
    return dialogo.text();
}

} // namespace bpx
