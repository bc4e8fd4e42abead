/*
 * Builds an EXTRACT select item from three choices: a date field from the list given to the
 * constructor, the year or month radio (ids 0 and 1), and an answer name. OKClick checks them,
 * fills m_testo and confirms. On a failed check it warns and cancels instead, so a caller should
 * read testo() only after a confirmed run.
 */
#include "query/RaggMesiForm.h"
#include "query/DialoghiQuery.h"

#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace bpx::query {

TRaggMesiForm::TRaggMesiForm(QWidget *parent, const std::string &ditta, const std::vector<std::string> &campiData)
    : DialogoQuery(parent) {
    setObjectName("RaggMesiForm");
    setWindowTitle(QString::fromStdString("Estrazione anni e mesi - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    auto *selezione = new QPushButton("Selezione campo data", this);
    selezione->setObjectName("ButtonSelezione");
    selezione->setAutoDefault(false);
    layout->addWidget(selezione);
    m_lista = new QListWidget(this);
    m_lista->setObjectName("ListBoxCampi");
    for (const std::string &c : campiData) m_lista->addItem(QString::fromStdString(c));
    // The first field starts out selected, so the field check fails only when the list given is
    // empty.
    if (m_lista->count() > 0) m_lista->setCurrentRow(0);
    layout->addWidget(m_lista, 1);
    auto *gruppo = new QGroupBox("Dato da estrarre:", this);
    gruppo->setObjectName("RadioGroupDato");
    auto *scelte = new QVBoxLayout(gruppo);
    m_dato = new QButtonGroup(this);
    int id = 0;
    for (const char *voce : {"Anno", "Mese"}) {
        auto *r = new QRadioButton(voce, gruppo);
        m_dato->addButton(r, id++);
        scelte->addWidget(r);
    }
    layout->addWidget(gruppo);
    layout->addWidget(new QLabel("Nome campo di risposta:", this));
    m_nome = new QLineEdit(this);
    m_nome->setObjectName("EditNome");
    layout->addWidget(m_nome);
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(selezione, &QPushButton::clicked, this, [this] { m_lista->setFocus(); });
    connect(m_dato, &QButtonGroup::idClicked, this, [this](int scelta) {
        // Choosing a radio proposes its own name only while the name box is empty, so a name typed
        // earlier is kept.
        if (m_nome->text().isEmpty()) m_nome->setText(scelta == 0 ? "Anno" : "Mese");
    });
    connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
}

bool TRaggMesiForm::OKClick() {
    const char *errore = nullptr;
    // The checks run in the order field, datum, name, and only the first failure is reported.
    if (!m_lista->currentItem()) errore = kSelezionareCampo;
    else if (m_dato->checkedId() < 0) errore = kSelezionareDato;
    else if (m_nome->text().trimmed().isEmpty()) errore = kImpostareNome;
    if (errore) {
        ui::showWarning(errore);
        Annulla();
        return false;
    }
    const std::string campo = m_lista->currentItem()->text().toStdString();
    // For field DataDoc, Mese and name "  M " the text is "(EXTRACT (MONTH from DataDoc)) AS M":
    // the name is trimmed and the field text is used as listed.
    m_testo = std::string("(EXTRACT (") + (m_dato->checkedId() == 0 ? "YEAR" : "MONTH") + " from " + campo + ")) AS " +
              m_nome->text().trimmed().toStdString();
    Conferma();
    return true;
}

} // namespace bpx::query
