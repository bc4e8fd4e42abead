// Removing a joined table. Its rows are found by its letter: the header, its join rows and the field
// rows named with the letter and a point.
#include "query/EliminaForm.h"
#include "query/DialoghiQuery.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

TEliminaForm::TEliminaForm(QWidget *parent, const std::string &ditta, tables::Table &definizione) : DialogoQuery(parent) {
    setObjectName("EliminaForm");
    setWindowTitle(QString::fromStdString("Elimina tabella collegata - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tabella da eliminare", this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName("ComboTabella");
    // Lists the Nome of each added-table header (kind 9) in definition order. scelta() returns the
    // current entry's text, which is empty when the query has no added tables.
    for (const RigaDefinizione &r : LeggiDefinizione(definizione))
        if (r.tipo(TipoRiga::TabellaAggiunta)) m_combo->addItem(QString::fromStdString(r.nome));
    layout->addWidget(m_combo);
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(ok, &QPushButton::clicked, this, &DialogoQuery::Conferma);
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
}

std::string TEliminaForm::scelta() const { return m_combo->currentText().toStdString(); }

bool EliminaTabellaCollegata(tables::Table &definizione, const std::string &intestazione) {
    // Only the first header whose Nome matches exactly is removed. When there is none, the
    // function returns false without a message.
    Definizione righe = LeggiDefinizione(definizione);
    size_t testata = righe.size();
    for (size_t i = 0; i < righe.size(); ++i)
        if (righe[i].tipo(TipoRiga::TabellaAggiunta) && righe[i].nome == intestazione) {
            testata = i;
            break;
        }
    if (testata == righe.size()) return false;
    // the letter of its join rows; a header alone falls back on the letter its name ends with
    std::string lettera = intestazione.substr(intestazione.size() - 1);
    // The letter comes from the first character of the join row right after the header. For
    // example, a join Nome of "B.Codice" gives the letter "B" and the prefix "B.".
    if (testata + 1 < righe.size() && righe[testata + 1].tipo(TipoRiga::Collegamento) && !righe[testata + 1].nome.empty())
        lettera = righe[testata + 1].nome.substr(0, 1);
    const std::string prefisso = lettera + ".";
    // A condition that begins with the prefix refers to this table's fields. That may be another
    // table's join row or a field's filter. Either one blocks the removal before the user is asked
    // anything.
    for (const RigaDefinizione &r : righe) {
        if (r.condizione.rfind(prefisso, 0) == 0) {
            ui::showWarning(TEliminaForm::kCollegata);
            return false;
        }
    }
    if (ui::messageBox(TEliminaForm::kConferma, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) != ui::Answer::Ok)
        return false;
    // The header is removed by its index first. The erase_if that follows shifts the rows, so the
    // order matters.
    righe.erase(righe.begin() + static_cast<long>(testata));
    // Drops each non-header row whose Nome starts with the letter and point: the table's join rows
    // and its field rows. Other headers stay even if their name begins the same way.
    std::erase_if(righe, [&](const RigaDefinizione &r) {
        return !r.tipo(TipoRiga::TabellaAggiunta) && r.nome.rfind(prefisso, 0) == 0;
    });
    ScriviDefinizione(definizione, righe);
    return true;
}

} // namespace bpx::query
