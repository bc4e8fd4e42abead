// The query window's ways out of the answer: "&Esporta" (TQEsportaForm), with the toolbar buttons
// that reach them. Kept apart from the window's definition and answer handling.
#include "query/AraQueryForm.h"

#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/QEsportaForm.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace bpx::query {

void TAraQueryForm::AggiungiPulsantiUscita(QWidget *barra) {
    auto *layout = static_cast<QHBoxLayout *>(barra->layout());
    auto *esporta = new QPushButton("&Esporta", barra);
    esporta->setObjectName("ButtonEsporta");
    esporta->setAutoDefault(false);
    layout->addWidget(esporta);
    connect(esporta, &QPushButton::clicked, this, [this] { ButtonEsportaClick(); });
}

void TAraQueryForm::ButtonEsportaClick() {
    RispostaQuery &r = m_motore->TabRispTmp();
    if (!r.aperta()) return;
    std::string nome = m_tabella.file;
    if (nome.size() >= 3 && equalsIgnoringCase(nome.substr(nome.size() - 3), ".DB")) nome.resize(nome.size() - 3);
    TQEsportaForm dialogo(this, m_ambiente.ditta, m_ambiente.binDir, m_ambiente.tabTempDir, ";", upper(nome + ".TXT"));
    if (dialogo.exec() != 1) return;
    try {
        EseguiEsporta(*m_motore, dialogo.scelta());
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
    if (r.numeroRighe() > 0 && !m_scheda) m_grigliaRisp->setCurrentIndex(m_grigliaRisp->model()->index(0, m_grigliaRisp->currentIndex().column()));
}

} // namespace bpx::query
